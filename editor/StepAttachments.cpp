/*
 * Keeps a button or combo box and its parameter in step, in both directions. A parameter change
 * reaches setValue, which moves the control with fromParameter raised, so the listener call this
 * causes returns at once. A change made on the control finds the flag down and is written as one
 * complete gesture between the two frame callbacks.
 */
#include "editor/StepAttachments.h"

namespace vorn::tessiva::ui
{

namespace
{
void framed (const std::function<void (juce::Component&)>& f, juce::Component& c)
{
    if (f)
        f (c);
}
} // namespace

SwitchAttachment::SwitchAttachment (juce::RangedAudioParameter& parameter, juce::Button& b, StepFrame f)
    : button (b), frame (std::move (f)), attachment (parameter, [this] (float v) { setValue (v); }, nullptr)
{
    attachment.sendInitialUpdate();
    button.addListener (this);
}

SwitchAttachment::~SwitchAttachment()
{
    button.removeListener (this);
}

void SwitchAttachment::setValue (float value)
{
    // The notification must be synchronous: a later one would arrive with the flag already lowered
    // and count as a click.
    const juce::ScopedValueSetter<bool> from (fromParameter, true);
    button.setToggleState (value >= 0.5f, juce::sendNotificationSync);
}

void SwitchAttachment::buttonClicked (juce::Button*)
{
    if (fromParameter)
        return;
    framed (frame.before, button);
    attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
    framed (frame.after, button);
}

ChoiceAttachment::ChoiceAttachment (juce::RangedAudioParameter& p, juce::ComboBox& b, StepFrame f)
    : box (b), parameter (p), frame (std::move (f)), attachment (p, [this] (float v) { setValue (v); }, nullptr)
{
    attachment.sendInitialUpdate();
    box.addListener (this);
}

ChoiceAttachment::~ChoiceAttachment()
{
    box.removeListener (this);
}

void ChoiceAttachment::setValue (float value)
{
    const auto normalised = parameter.convertTo0to1 (value);
    const int index = juce::roundToInt (normalised * (float) (box.getNumItems() - 1));
    // After a pick, the parameter's own callback ends here, as the box already shows that index.
    if (index == box.getSelectedItemIndex())
        return;
    const juce::ScopedValueSetter<bool> from (fromParameter, true);
    box.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void ChoiceAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (fromParameter)
        return;
    const int items = box.getNumItems();
    // Items spread evenly over 0 to 1, so index 2 of 5 gives 0.5; a single item would divide by
    // zero and takes 0.
    const float normalised = items > 1 ? (float) box.getSelectedItemIndex() / (float) (items - 1) : 0.0f;
    framed (frame.before, box);
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (normalised));
    framed (frame.after, box);
}

} // namespace vorn::tessiva::ui
