#pragma once

// Motion that no gesture of the person began (DRIVE, controller and automation moves) sounds and
// reaches the host like any change, but is no undo action: the parameter state's tree takes the
// value at once and without the undo manager, so its next write of changed values finds nothing
// of it to record, while a control the person moves meanwhile is still recorded.

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorn::pad
{

// Sets the parameter (normalised, the host notified) as motion. Message thread.
void moveUnrecorded (juce::AudioProcessorValueTreeState& state, juce::RangedAudioParameter& parameter, float normalised);

// Puts the parameter's present value into the tree without an undo action. Message thread.
void settleUnrecorded (juce::AudioProcessorValueTreeState& state, juce::RangedAudioParameter& parameter);

} // namespace vorn::pad
