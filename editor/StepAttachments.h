#pragma once

// A switch and a choice box attached to their parameters like the framework's attachments, with
// a change the person makes on the control (a click, a pick from the list, a key) framed for the
// undo history: `before` runs before the value is set, `after` once it is. Changes coming from
// the parameter (undo, presets, a host) move the control without either.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vorn::tessiva::ui
{

struct StepFrame
{
    std::function<void (juce::Component&)> before, after;
};

class SwitchAttachment : private juce::Button::Listener
{
public:
    SwitchAttachment (juce::RangedAudioParameter& parameter, juce::Button& button, StepFrame frame);
    ~SwitchAttachment() override;

private:
    void setValue (float value);
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    StepFrame frame;
    bool fromParameter = false;
    juce::ParameterAttachment attachment;
};

class ChoiceAttachment : private juce::ComboBox::Listener
{
public:
    ChoiceAttachment (juce::RangedAudioParameter& parameter, juce::ComboBox& box, StepFrame frame);
    ~ChoiceAttachment() override;

private:
    void setValue (float value);
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox& box;
    juce::RangedAudioParameter& parameter;
    StepFrame frame;
    bool fromParameter = false;
    juce::ParameterAttachment attachment;
};

} // namespace vorn::tessiva::ui
