// The MIDI key's menu: what the controller is linked to, forgetting, the controller map's
// unload and undo, the Controllers folder, and the MIDI settings kept with the project.
#include "editor/VornTessivaEditor.h"

#include "editor/ShowFolder.h"
#include "engine/ProductFolder.h"
#include "engine/UpperCase.h"
#include "midimap/MidiMap.h"
#include "processor/VornTessivaProcessor.h"

#include <utility>

using namespace vorn::tessiva;

namespace
{
constexpr int kShownLinks = 48;
// Map items take the numbers from 2010 up, so the cap keeps them within 2010 to 2289. A new fixed
// item must stay out of that range.
constexpr int kShownMaps = 280;

// The stored total covers both layers and has to be renewed after code here clears a layer
// directly.
void recountNrpn (vorn::MidiMap& map)
{
    map.nrpnLinks.store (map.userLayer.nrpnInUse() + map.mapLayer.nrpnInUse());
}
} // namespace

// One function object for the whole process, shared by all editors and empty until something
// assigns it. Test it before calling.
std::function<void()>& VornTessivaEditor::standalonePorts()
{
    static std::function<void()> open;
    return open;
}

void VornTessivaEditor::walkControllerMaps (bool report)
{
    // A wish to report is kept until a walk delivers it. If the menu asks during a silent walk,
    // the flag survives the follow-up started with false, and that later walk reports.
    reportMapWalk = reportMapWalk || report;
    auto& map = *proc.midiMap;
    // A walk under way may have passed files changed since: one more follows it. Starting over
    // instead would never finish while the menu is opened again and again.
    if (map.isScanning())
    {
        walkMapsAgain = true;
        return;
    }

    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    map.scanControllerMaps ([safe] (const vorn::MidiMap::MapListing& listing)
    {
        if (safe == nullptr)
            return;
        // Read and cleared in one step, so a request made during the walk leads to one more walk,
        // however often the menu was opened. The outdated listing is dropped without a report.
        if (std::exchange (safe->walkMapsAgain, false))
        {
            safe->walkControllerMaps (false);
            return;
        }
        if (! std::exchange (safe->reportMapWalk, false))
            return;
        // A damaged map is named once, not at every opening over the status of what the user did.
        juce::StringArray fresh;
        for (const auto& notice : listing.notices)
            if (! safe->mapNoticesShown.contains (notice))
                fresh.add (notice);
        // Replaced, not added to: a notice that is missing from one reported walk counts as new if
        // it comes back later.
        safe->mapNoticesShown = listing.notices;
        if (fresh.isEmpty())
            return;
        // Only the first notice is spelled out; three new ones give the first and "AND 2 MORE".
        safe->say (fresh[0] + (fresh.size() > 1 ? "  |  AND " + juce::String (fresh.size() - 1) + " MORE" : juce::String()));
    });
}

void VornTessivaEditor::showMidiLinks()
{
    auto& map = *proc.midiMap;
    // While a learn is pending, this press only cancels it and no menu opens. The function may be
    // unset, so it is tested before the call.
    if (cancelMidiLearn && cancelMidiLearn())
    {
        say ("MIDI LEARN  |  CANCELLED");
        return;
    }

    juce::PopupMenu menu;
    menu.addSectionHeader ("Right-click any knob, switch or fader > MIDI LEARN");
    const auto links = map.getLinks();
    // Lists at most 48 links as disabled lines: with 60 links, the line after them says "... and
    // 12 more".
    for (size_t i = 0; i < links.size() && i < (size_t) kShownLinks; ++i)
        menu.addItem (-1, vorn::MidiMap::describeControl (links[i]) + "   >   " + proc.describeMidiTarget (links[i].target)
                              + (links[i].fromMap ? "   (MAP)" : ""), false);
    if (links.size() > (size_t) kShownLinks)
        menu.addItem (-1, "... and " + juce::String ((int) links.size() - kShownLinks) + " more", false);
    if (links.empty())
        menu.addItem (-1, "Nothing learned yet", false);

    menu.addSectionHeader (map.mapName.isEmpty() ? juce::String ("CONTROLLER") : "CONTROLLER  |  " + upperCase (map.mapName));
    // The maps of the last finished walk: a folder of large maps would hold the window up for
    // seconds if walked here. A new walk starts behind the menu for its next opening. The items
    // keep naming what they showed whatever that walk finds meanwhile.
    const auto shownMaps = map.controllerMaps;
    const auto& names = map.controllerMapNames;
    // Bounded by the maps, the names and the cap, because the two lists are indexed side by side.
    // The item number minus 2010 is the index into shownMaps.
    for (int i = 0; i < (int) shownMaps.size() && i < kShownMaps && i < names.size(); ++i)
        menu.addItem (2010 + i, names[i], true, names[i] == map.mapName);
    if (shownMaps.empty())
        menu.addItem (-1, "No controller maps yet (Music / Brisvane / Controllers)", false);
    // Asked for after the items are built, since names refers to the map object's own list and not
    // to a copy.
    walkControllerMaps (true);
    menu.addItem (2000, "NONE  -  unload the controller map", map.mapName.isNotEmpty());
    menu.addItem (2001, "UNDO the last MIDI map change", map.undoTree.isValid());
    menu.addItem (2002, "Show the Controllers folder");
    menu.addSeparator();
    menu.addItem (-1, "PROGRAM CHANGE picks a factory preset", false);
    menu.addItem (1, "Forget all MIDI learn", ! links.empty());
    menu.addSeparator();

    menu.addSectionHeader ("MIDI SETTINGS  (kept with the project)");
    // 0 stands for every channel, and 1 to 16 for a single one. The item numbers are 1000 plus
    // that value, and the handler subtracts it again.
    const int channel = proc.midiChannel.load();
    juce::PopupMenu listens;
    listens.addItem (1000, "OMNI  (every channel)", true, channel == 0);
    for (int n = 1; n <= 16; ++n)
        listens.addItem (1000 + n, "CHANNEL " + juce::String (n), true, channel == n);
    menu.addSubMenu ("LISTENS ON:  " + (channel == 0 ? juce::String ("OMNI") : juce::String (channel)), listens);
    menu.addItem (1020, "PROGRAM CHANGE PICKS PRESETS", true, proc.programChange.load());
    if (proc.wrapperType == juce::AudioProcessor::wrapperType_Standalone && standalonePorts())
        menu.addItem (1041, "PORTS ...  (the standalone's audio and MIDI devices)");
    else
        menu.addItem (1063, "PORTS: the host's (in a DAW or any host, the host routes MIDI)", false);

    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&midiKey), [safe, shownMaps] (int id)
    {
        if (safe == nullptr)
            return;
        auto& e = *safe;
        auto& m = *e.proc.midiMap;
        auto settingsNotice = [&e]
        {
            const int ch = e.proc.midiChannel.load();
            e.say ("MIDI  |  CHANNEL " + (ch == 0 ? juce::String ("OMNI") : juce::String (ch)) + "  |  PROGRAM CHANGE "
                   + (e.proc.programChange.load() ? "ON" : "OFF"));
        };

        if (id == 1)
        {
            // The snapshot must be taken before the layers are cleared, or the undo would bring
            // back an empty state. The links are gone from memory even if the save fails; the
            // message then says so instead of offering the undo.
            m.undoTree = m.toTree();
            m.userLayer.clear();
            m.mapLayer.clear();
            m.mapName = {};
            recountNrpn (m);
            e.say ("MIDI LEARN  |  ALL LINKS FORGOTTEN  |  "
                   + (m.saveDefault() ? juce::String ("UNDO IS IN THIS MENU") : m.notWritten()));
        }
        else if (id >= 1000 && id <= 1016)
        {
            // Item 1000 stores 0 for OMNI and item 1010 stores channel 10. The notice reads the
            // value back, so it runs after the store.
            e.proc.midiChannel.exchange (id - 1000);
            settingsNotice();
        }
        else if (id == 1020)
        {
            e.proc.programChange.exchange (! e.proc.programChange.load());
            settingsNotice();
        }
        else if (id == 1041)
        {
            if (auto& ports = standalonePorts())
                ports();
            e.say ("MIDI  |  PORTS");
        }
        else if (id == 2000)
        {
            e.say ("CONTROLLER  |  NONE  |  "
                   + (m.unloadControllerMap() ? juce::String ("YOUR OWN LINKS STAY  |  UNDO IS IN THE MIDI MENU") : m.notWritten()));
        }
        else if (id == 2001)
        {
            // The undo may have been used up since the menu opened.
            if (! m.undoTree.isValid())
                return;
            // The local handle keeps the tree's data alive while the member is emptied. The undo
            // is thus spent by one use, and the menu item stays disabled until another change
            // leaves a snapshot.
            const auto before = m.undoTree;
            m.undoTree = {};
            m.fromTree (before, false);
            const bool written = m.saveDefault();
            e.say ("MIDI  |  UNDONE  |  " + (m.mapName.isNotEmpty() ? upperCase (m.mapName) : juce::String ("NO CONTROLLER MAP"))
                   + (written ? juce::String() : "  |  " + m.notWritten()));
        }
        else if (id >= 2010 && id - 2010 < (int) shownMaps.size())
        {
            // Uses the list captured with the menu, so the number still points to the file that
            // was shown, even if a newer walk has replaced the map's own list.
            const auto result = m.loadControllerMapFile (shownMaps[(size_t) (id - 2010)]);
            e.say ("CONTROLLER  |  " + result.message + (result.written ? juce::String() : "  |  " + m.notWritten()));
        }
        else if (id == 2002)
        {
            const auto folder = controllersFolder();
            // Creates the folder if it isn't there yet, so that there is something to open.
            folder.createDirectory();
            // Said only when a file manager opened it; without one the line tells where it is.
            ui::showFolder (folder, [safe, path = folder.getFullPathName()] (bool opened)
            {
                if (safe != nullptr)
                    safe->say (opened ? juce::String ("CONTROLLER  |  THE CONTROLLERS FOLDER")
                                      : "CONTROLLER  |  THE CONTROLLERS FOLDER IS " + path);
            });
        }
    });
}
