#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tessiva::ui
{

// A click that asks for a menu (the right button, or Control with the left one). The views
// leave those to the editor and never move anything for them.
inline bool isPopupClick (const juce::ModifierKeys& mods)
{
    return mods.isRightButtonDown() || (mods.isCtrlDown() && mods.isLeftButtonDown());
}

} // namespace vorn::tessiva::ui
