#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tessiva::ui
{

// Holds the place of a part of the editor that is not built yet (the views, the credits hot
// spot): the size and place are final, it draws nothing.
class Placeholder : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    explicit Placeholder (bool takesClicks = false)
    {
        setInterceptsMouseClicks (takesClicks, false);
    }
};

} // namespace vorn::tessiva::ui
