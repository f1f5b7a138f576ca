#include "pad/Unrecorded.h"

namespace vorn::pad
{

void moveUnrecorded (juce::AudioProcessorValueTreeState& state, juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    settleUnrecorded (state, parameter);
}

void settleUnrecorded (juce::AudioProcessorValueTreeState& state, juce::RangedAudioParameter& parameter)
{
    // The same value, worked out the same way, that the parameter state compares with its tree.
    auto child = state.state.getChildWithProperty ("id", parameter.paramID);
    if (child.isValid())
        child.setProperty ("value", parameter.convertFrom0to1 (parameter.getValue()), nullptr);
}

} // namespace vorn::pad
