#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::test
{

// A mouse event on `on` at a point of its own, as the framework would deliver it.
inline juce::MouseEvent mouseAt (juce::Component& on, juce::Point<float> at,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &on, &on, now, at, now, clicks, false);
}

} // namespace vorn::test
