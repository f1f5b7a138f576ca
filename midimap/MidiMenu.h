#pragma once

// A control's MIDI menu: learn a controller for it, forget its links, cancel a running learn.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class VornTessivaProcessor;

namespace vorn::tessiva::ui
{

using MenuResult = std::function<void (int)>;
using MenuShower = std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, MenuResult)>;

// How the MIDI menus are shown: asynchronously on the desktop, attached to the clicked control.
// Tests put a recorder here and call the handler with an id (0: dismissed).
MenuShower& midiMenuShower();

using Status = std::function<void (const juce::String&)>;

// The menu of one control with one MIDI target. An empty status callback keeps it quiet.
void showMidiMenu (VornTessivaProcessor& processor, int target, juce::Component* attachTo, Status status);
// The menu of a control that stands for several targets (the pad and its bars).
void showMidiMenuFor (VornTessivaProcessor& processor, std::vector<int> targets, const juce::String& label,
                      juce::Component* attachTo, Status status);

} // namespace vorn::tessiva::ui
