#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorn::tessiva
{

// Keeps the events of the listen channel (1..16; 0 = omni) and drops program changes when they
// are off. System messages always pass. `scratch` must have room for the block's events.
void filterMidi (juce::MidiBuffer& midi, juce::MidiBuffer& scratch, int channel, bool programChanges) noexcept;

} // namespace vorn::tessiva
