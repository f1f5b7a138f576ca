#pragma once

// A real processor with a view on it, and sound files written by the test.

#include "processor/VornTessivaProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace vorn::test
{

inline juce::File homeFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
}

// A mono WAV of `seconds` of a tone, with a decay shaped by `punch` (0 steady, 1 sharp).
inline void writeTone (const juce::File& file, double frequency, double seconds = 0.5, double punch = 0.0)
{
    const int frames = juce::jmax (64, (int) (seconds * 48000.0));
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 48000.0;
        const double envelope = std::exp (-punch * 30.0 * t);
        buffer.setSample (0, i, (float) (0.4 * envelope * std::sin (juce::MathConstants<double>::twoPi * frequency * t)));
    }
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

inline void setRaw (VornTessivaProcessor& p, int row, float value)
{
    auto* parameter = p.params[(size_t) row];
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float rawOf (const VornTessivaProcessor& p, int row)
{
    return p.raw[(size_t) row]->load();
}

inline std::shared_ptr<const tessiva::Sample> slotOf (VornTessivaProcessor& p, int slot)
{
    const juce::SpinLock::ScopedLockType lock (p.engine.slotLock);
    return p.engine.slots[(size_t) slot];
}

} // namespace vorn::test
