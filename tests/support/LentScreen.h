#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::test
{

// Without a display the framework knows no monitor, and what measures itself against one (an
// alert window, a menu that fits its columns to the screen) is lent one for the test's life.
struct LentScreen
{
    explicit LentScreen (juce::Rectangle<int> area = { 0, 0, 1920, 1080 })
    {
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        had = displays.displays;
        juce::Displays::Display screen;
        screen.totalArea = screen.userArea = area;
        screen.isMain = true;
        screen.scale = 1.0;
        screen.dpi = 96.0;
        displays.displays.clearQuick();
        displays.displays.add (screen);
    }
    ~LentScreen() { const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays = had; }

    LentScreen (const LentScreen&) = delete;
    LentScreen& operator= (const LentScreen&) = delete;

    juce::Array<juce::Displays::Display> had;
};

} // namespace vorn::test
