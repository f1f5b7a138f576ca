#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorn::tessiva
{

struct BusChannels
{
    int mainIn = 0;
    int mainOut = 0;
    int side = 0;
};

// Readies a block's input for the engine: clears outputs that have no input, adds the side chain
// (a mono one feeds both sides) and zeroes samples that are not finite. `side` holds the copy of
// the side-chain input and is sized in the prepare step.
void prepareBlockInput (juce::AudioBuffer<float>& buffer, const BusChannels& buses, juce::AudioBuffer<float>& side) noexcept;

} // namespace vorn::tessiva
