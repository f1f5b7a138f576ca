#include "engine/FactoryPresets.h"
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;

// Every factory preset, played for a second on the factory sound (with live noise for the presets
// that play the input, and a chord for those that play from the keys), must sound: finite output,
// not silent, not clipping.
TEST (PresetRender, EveryFactoryPresetSoundsCleanly)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto& bank = getFactoryPresets();

    for (int index = 0; index < (int) bank.size(); ++index)
    {
        const auto& preset = bank[(size_t) index];
        SCOPED_TRACE (juce::String (index) + " " + preset.name);

        // As in the standalone application, where the main stream plays without a host transport.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        VornTessivaProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.prepareToPlay (rate, block);
        processor.loadFactoryPreset (index);
        const bool live = preset.values[row::source] >= 0.5f;
        const bool keys = preset.values[row::keysOn] >= 0.5f;

        juce::Random noise (index + 1);
        double sumSquares = 0.0;
        float peak = 0.0f;
        bool finite = true;
        long frames = 0;

        for (int start = 0; start < (int) rate; start += block)
        {
            juce::AudioBuffer<float> buffer (2, block);
            buffer.clear();
            if (live)
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, 0.3f * (noise.nextFloat() * 2.0f - 1.0f));

            juce::MidiBuffer midi;
            if (keys && start == 0)
                for (int note : { 48, 55, 60, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

            processor.processBlock (buffer, midi);

            if (start < (int) rate / 4)
                continue; // let the first drops form
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    const float s = buffer.getSample (c, i);
                    finite = finite && std::isfinite (s);
                    peak = std::max (peak, std::abs (s));
                    sumSquares += (double) s * s;
                }
            frames += block;
        }

        const double rms = std::sqrt (sumSquares / (2.0 * (double) frames));
        EXPECT_TRUE (finite);
        EXPECT_GT (rms, 0.001) << "silent";
        EXPECT_LE (peak, 1.0f) << "clipping";
    }
}
