#pragma once

// A control's MIDI menu: learn a controller for it, forget its links, cancel a running learn.
// The single control's menu is laid out by the editor's `midiMenu`; this side tells it what the
// MIDI map knows and acts on the answer.

#include "editor/MidiMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class VornTessivaProcessor;

namespace vorn::tessiva::ui
{

using MenuResult = std::function<void (int)>;
using MenuShower = std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, MenuResult)>;

// How showMidiMenu and showMidiMenuFor show their menus: asynchronously on the desktop, attached
// to the clicked control. Tests put a recorder here and call the handler with an id (0: dismissed).
MenuShower& midiMenuShower();

using Status = std::function<void (const juce::String&)>;

// What one target's menu shows: its name, its first link (user layer first) in describeControl's
// words, and whether a learn is armed.
MidiMenuFacts midiMenuFacts (VornTessivaProcessor& processor, int target);
// The answer to one target's menu (a MidiMenuItem); anything else does nothing.
// `label` is the target's name as the menu showed it. An empty status callback keeps it quiet.
void answerMidiMenu (VornTessivaProcessor& processor, int target, const juce::String& label, int result,
                     const Status& status);

// The menu of one control with one MIDI target, shown through `shower` (midiMenuShower() when
// empty).
void showMidiMenu (VornTessivaProcessor& processor, int target, juce::Component* attachTo, Status status,
                   const MenuShower& shower = {});
// The menu of a control that stands for several targets (the pad and its bars).
void showMidiMenuFor (VornTessivaProcessor& processor, std::vector<int> targets, const juce::String& label,
                      juce::Component* attachTo, Status status, const MenuShower& shower = {});

} // namespace vorn::tessiva::ui
