#include "editor/MidiMenu.h"

namespace vorn::tessiva::ui
{

juce::PopupMenu midiMenu (const MidiMenuFacts& facts)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (facts.description + "  |  MIDI");
    menu.addItem (1, "MIDI LEARN  -  then move a knob or fader on your controller");
    // The link named as the mapping names it, so a note or an NRPN link does not read as a CC.
    if (facts.link.isNotEmpty())
        menu.addItem (2, "FORGET MIDI  (" + facts.link + ")");
    if (facts.learnPending)
        menu.addItem (3, "CANCEL MIDI LEARN");
    return menu;
}

} // namespace vorn::tessiva::ui
