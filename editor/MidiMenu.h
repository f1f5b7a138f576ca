#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tessiva::ui
{

// What a control's MIDI menu shows, as the MIDI mapping tells it: the target's name, the
// controller of its first link in the mapping's own words ("CC 7  ch 1", "NOTE C3  ch 10";
// empty when none) and whether a learn is waiting for any target.
struct MidiMenuFacts
{
    juce::String description;
    juce::String link;
    bool learnPending = false;
};

// The menu's items, as its handler hears them; forget only with a link, cancel only while a
// learn waits.
enum MidiMenuItem
{
    midiMenuLearn = 1,
    midiMenuForget = 2,
    midiMenuCancel = 3
};

// What follows "MIDI LEARN" in every menu that offers it.
inline const char* const midiLearnHint = "  -  then move a knob or fader on your controller";

juce::PopupMenu midiMenu (const MidiMenuFacts& facts);

} // namespace vorn::tessiva::ui
