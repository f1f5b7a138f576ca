#include "editor/MidiMenu.h"

namespace vorn::tessiva::ui
{

juce::PopupMenu midiMenu (const MidiMenuFacts& facts)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (facts.description + "  |  MIDI");
    menu.addItem (midiMenuLearn, juce::String ("MIDI LEARN") + midiLearnHint);
    // The link named as the mapping names it, so a note or an NRPN link does not read as a CC.
    if (facts.link.isNotEmpty())
        menu.addItem (midiMenuForget, "FORGET MIDI  (" + facts.link + ")");
    if (facts.learnPending)
        menu.addItem (midiMenuCancel, "CANCEL MIDI LEARN");
    return menu;
}

} // namespace vorn::tessiva::ui
