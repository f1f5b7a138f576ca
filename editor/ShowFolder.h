#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vorn::tessiva::ui
{

// Asks the desktop's file manager (through xdg-open) to show a folder. `done` is called later on
// the message thread with whether a file manager took it: the opener's exit status is awaited on
// a thread of its own, since a file manager it starts itself may stay in the foreground.
void showFolder (const juce::File& folder, std::function<void (bool opened)> done);

} // namespace vorn::tessiva::ui
