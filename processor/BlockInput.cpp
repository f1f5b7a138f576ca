/*
 * Works in place on the host's buffer, where inputs and outputs share channels, so the order
 * counts: the side chain is saved, outputs without an input are cleared, and only then is it mixed
 * in. The last pass follows the mix because two finite samples can still add up to infinity.
 */
#include "processor/BlockInput.h"

#include <cmath>

namespace vorn::tessiva
{

void prepareBlockInput (juce::AudioBuffer<float>& buffer, const BusChannels& buses, juce::AudioBuffer<float>& side) noexcept
{
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    const int outputs = juce::jmin (channels, buses.mainOut);

    // A block longer than the scratch copy goes without its side chain.
    const bool sideTaken = buses.side > 0 && samples <= side.getNumSamples() && side.getNumChannels() >= 2
                           && buses.mainIn + buses.side <= channels;
    if (sideTaken)
    {
        side.copyFrom (0, 0, buffer, buses.mainIn, 0, samples);
        // One side channel gives mainIn again, two give mainIn + 1.
        side.copyFrom (1, 0, buffer, buses.mainIn + juce::jmin (buses.side, 2) - 1, 0, samples);
    }

    for (int c = buses.mainIn; c < outputs; ++c)
        buffer.clear (c, 0, samples);

    if (sideTaken)
    {
        for (int c = 0; c < juce::jmin (outputs, 2); ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const auto* in = side.getReadPointer (c);
            for (int i = 0; i < samples; ++i)
                if (std::isfinite (in[i]))
                    out[i] += in[i];
        }
    }

    for (int c = 0; c < outputs; ++c)
    {
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < samples; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}

} // namespace vorn::tessiva
