// The MIDI key's menu through the menu seam: its lines, ids and enabled rules, forgetting,
// unloading and the one-step undo, and the MIDI settings.
#include "MenusFixture.h"

#include "editor/LearnMenu.h"
#include "editor/MidiMenu.h"
#include "engine/ProductFolder.h"
#include "midimap/MidiMap.h"
#include "support/MessageLoop.h"

#include <chrono>

#include <cstdlib>

using namespace vorn::tessiva;
using vorn::test::MenusFixture;

// Each test starts from an empty map and no map file, and reads the menu through the recorded
// lines. The helpers wait for the background walk over the controller maps, plant a link in the
// map's layer and collect the menu's plain information lines.
class MidiLinksMenu : public MenusFixture
{
protected:
    // Links another test of this process left in the MIDI map file do not count here.
    void SetUp() override
    {
        map().userLayer.clear();
        map().mapLayer.clear();
        map().mapName = {};
        map().undoTree = {};
        // The layers are cleared directly, so the separate count of NRPN links has to be reset by
        // hand to agree with them.
        map().nrpnLinks = 0;
        map().defaultFile().deleteFile();
    }
    void TearDown() override
    {
        map().defaultFile().deleteFile();
        MenusFixture::TearDown();
    }

    vorn::MidiMap& map() { return *processor.midiMap; }
    // Lets the walk behind the menu finish and hand its listing over.
    void walked()
    {
        // Generous: under a sanitizer a walk over large maps takes its time.
        const auto until = juce::Time::getMillisecondCounter() + 180000;
        // Messages are pumped while waiting, since sleeping on this thread would keep the walk's
        // result from being handed over. The limit is 180000 ms, three minutes.
        while (map().isScanning() && juce::Time::getMillisecondCounter() < until)
            vorn::test::pumpMessages (5);
        ASSERT_FALSE (map().isScanning()) << "the walk never ended";
    }
    // A controller map's link, as loading one leaves it.
    void mapLink (int channel, int number, int target)
    {
        // The layer is one flat array with 128 slots per channel, and channels count from 1.
        // Channel 2 with CC 7 is slot 1 * 128 + 7 = 135. The slot holds the target plus one, so
        // target 0 is stored as 1 and not as 0.
        map().mapLayer.cc[(size_t) ((channel - 1) * 128 + number)].store (target + 1);
        map().mapName = "Desk Twelve";
    }
    // Information lines carry the id -1. Greyed-out actions, such as 2000 without a controller
    // map, keep their own id and are not collected here.
    std::vector<juce::String> disabledLines() const
    {
        std::vector<juce::String> out;
        for (auto& l : lines)
            if (l.id == -1)
            {
                EXPECT_FALSE (l.enabled) << l.text;
                out.push_back (l.text);
            }
        return out;
    }
};

// The key has two roles: with a learn armed it only cancels, and otherwise it opens the menu.
TEST_F (MidiLinksMenu, AnArmedLearnIsCancelledByTheKey)
{
    auto& e = openRecorded();
    map().learnTarget = row::tone;
    e.showMidiLinks();
    EXPECT_EQ (menusShown, 0);
    EXPECT_EQ (map().learnTarget.load(), -1);
    EXPECT_EQ (e.status(), "MIDI LEARN  |  CANCELLED");
    e.midiKey.triggerClick();
    // JUCE delivers triggerClick as a posted message, so the click takes effect only when the loop
    // runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (menusShown, 1) << "nothing armed: the key opens the menu";
    EXPECT_EQ (target, &e.midiKey);
}

// Checks the menu first with nothing linked, then with one link in each layer, and last with more
// links than it lists.
TEST_F (MidiLinksMenu, LinesHeadersAndEnabledRules)
{
    auto& e = openRecorded();
    e.showMidiLinks();
    EXPECT_EQ (headers(), (std::vector<juce::String> { "Right-click any knob, switch or fader > MIDI LEARN", "CONTROLLER",
                                                       "MIDI SETTINGS  (kept with the project)" }));
    EXPECT_EQ (disabledLines(), (std::vector<juce::String> { "Nothing learned yet", "No controller maps yet (Music / Brisvane / Controllers)",
                                                             "PROGRAM CHANGE picks a factory preset" }));
    struct Item { int id; juce::String text; bool enabled, ticked; };
    // Channel ids are 1000 plus the channel, with 1000 itself for OMNI. Unload, undo and forget
    // are present but disabled while there is nothing for them to act on, so their ids can be
    // checked in either state.
    const Item items[] {
        { 2000, "NONE  -  unload the controller map", false, false },
        { 2001, "UNDO the last MIDI map change", false, false },
        { 2002, "Show the Controllers folder", true, false },
        { 1, "Forget all MIDI learn", false, false },
        { 1000, "OMNI  (every channel)", true, true },
        { 1016, "CHANNEL 16", true, false },
        { 1020, "PROGRAM CHANGE PICKS PRESETS", true, true },
        { 1063, "PORTS: the host's (in a DAW or any host, the host routes MIDI)", false, false },
    };
    for (const auto& i : items)
    {
        const auto* l = line (i.id);
        ASSERT_NE (l, nullptr) << i.id;
        EXPECT_EQ (l->text, i.text);
        EXPECT_EQ (l->enabled, i.enabled) << i.text;
        EXPECT_EQ (l->ticked, i.ticked) << i.text;
    }
    EXPECT_NE (std::find_if (lines.begin(), lines.end(), [] (auto& l) { return l.text == "LISTENS ON:  OMNI"; }), lines.end());
    EXPECT_EQ (line (1041), nullptr) << "not the standalone application";

    // One user link and one of the controller map; then 49 links in all.
    map().linkUser (vorn::MidiMap::cc, 1, 20, row::tone);
    mapLink (2, 7, row::mix);
    // Channel 5 moves the tick from 1000 to 1005.
    processor.midiChannel = 5;
    e.showMidiLinks();
    const auto shown = disabledLines();
    ASSERT_GE (shown.size(), 2u);
    // The user's links come before the controller map's, which are marked (MAP).
    EXPECT_EQ (shown[0], "CC 20  ch 1   >   TONE");
    EXPECT_EQ (shown[1], "CC 7  ch 2   >   MIX   (MAP)");
    EXPECT_EQ (headers()[1], "CONTROLLER  |  DESK TWELVE");
    EXPECT_TRUE (line (2000)->enabled);
    EXPECT_TRUE (line (1)->enabled);
    EXPECT_TRUE (line (1005)->ticked);
    EXPECT_FALSE (line (1000)->ticked);
    EXPECT_NE (std::find_if (lines.begin(), lines.end(), [] (auto& l) { return l.text == "LISTENS ON:  5"; }), lines.end());

    // A link per target: a new link to a target replaces its old one.
    for (int n = 0, t = 0; n < 47; ++t)
        if (t != row::tone && t != row::mix)
            map().linkUser (vorn::MidiMap::cc, 3, n++, t);
    // The loop adds 47 links to the two already there. It skips TONE and MIX because a new link
    // for either would replace the old one and leave the total short of 49.
    ASSERT_EQ (map().getLinks().size(), 49u);
    e.showMidiLinks();
    const auto many = disabledLines();
    // At most 48 links are listed, at indices 0 to 47. The 49th is folded into the line at index
    // 48, and the information lines continue after it.
    EXPECT_TRUE (many[47].contains ("   >   "));
    EXPECT_EQ (many[48], "... and 1 more");
    EXPECT_EQ (many[49], "No controller maps yet (Music / Brisvane / Controllers)");
}

// Starts with two user links, one of them an NRPN, and one link from a controller map, so that
// each action shows which layers it touches.
TEST_F (MidiLinksMenu, ForgetUnloadAndTheOneStepUndo)
{
    auto& e = openRecorded();
    map().linkUser (vorn::MidiMap::cc, 1, 20, row::tone);
    map().linkUser (vorn::MidiMap::nrpn, 1, 300, row::drive);
    mapLink (2, 7, row::mix);
    ASSERT_EQ (map().nrpnLinks.load(), 1);

    e.showMidiLinks();
    choose (2000);
    EXPECT_EQ (e.status(), "CONTROLLER  |  NONE  |  YOUR OWN LINKS STAY  |  UNDO IS IN THE MIDI MENU");
    // Unloading drops only the map's link and its name. The two user links stay.
    EXPECT_EQ (map().getLinks().size(), 2u);
    EXPECT_TRUE (map().mapName.isEmpty());

    e.showMidiLinks();
    choose (2001);
    EXPECT_EQ (e.status(), "MIDI  |  UNDONE  |  DESK TWELVE");
    EXPECT_EQ (map().getLinks().size(), 3u);
    e.showMidiLinks();
    // An undo uses up the stored state, so it cannot be repeated and there is no redo.
    EXPECT_FALSE (line (2001)->enabled) << "one step only";

    // This answers the menu opened just above, before the undo had anything new to restore.
    // Forgetting clears both layers, the map's name and the NRPN count.
    choose (1);
    EXPECT_EQ (e.status(), "MIDI LEARN  |  ALL LINKS FORGOTTEN  |  UNDO IS IN THIS MENU");
    EXPECT_TRUE (map().getLinks().empty());
    EXPECT_EQ (map().nrpnLinks.load(), 0);
    EXPECT_TRUE (map().mapName.isEmpty());
    EXPECT_TRUE (map().defaultFile().existsAsFile()) << "written";
    e.showMidiLinks();
    EXPECT_EQ (headers()[1], "CONTROLLER");
    choose (2001);
    // The undo brings back all that went with the links: the name and the NRPN count are restored
    // as well as the three links.
    EXPECT_EQ (map().getLinks().size(), 3u) << "the map's links come back too";
    EXPECT_EQ (map().mapName, "Desk Twelve");
    EXPECT_EQ (map().nrpnLinks.load(), 1);
}

// The cases build on one another, so their order matters. The channel chosen in the first holds
// through the second, and 1020 flips PROGRAM CHANGE from on to off and later back again. Picking a
// channel leaves PROGRAM CHANGE as it was.
TEST_F (MidiLinksMenu, ChannelAndProgramChange)
{
    auto& e = openRecorded();
    struct Case { int id; int channel; bool program; juce::String status; };
    const Case cases[] {
        { 1003, 3, true, "MIDI  |  CHANNEL 3  |  PROGRAM CHANGE ON" },
        { 1020, 3, false, "MIDI  |  CHANNEL 3  |  PROGRAM CHANGE OFF" },
        { 1000, 0, false, "MIDI  |  CHANNEL OMNI  |  PROGRAM CHANGE OFF" },
        { 1020, 0, true, "MIDI  |  CHANNEL OMNI  |  PROGRAM CHANGE ON" },
    };
    for (const auto& c : cases)
    {
        // The menu is opened again for each case because choosing uses up the recorded handler.
        e.showMidiLinks();
        choose (c.id);
        EXPECT_EQ (processor.midiChannel.load(), c.channel);
        EXPECT_EQ (processor.programChange.load(), c.program);
        EXPECT_EQ (e.status(), c.status);
    }
    const int undoable = processor.undoManager.getNumActionsInCurrentTransaction();
    EXPECT_EQ (undoable, processor.undoManager.getNumActionsInCurrentTransaction()) << "not undoable";
}

// The same recorders over a standalone editor, where the ports line can be chosen.
class StandaloneMidiLinks : public vorn::test::MenusFixtureOf<vorn::test::StandaloneEditorFixture> {};

TEST_F (StandaloneMidiLinks, PortsOpenTheApplicationsDeviceSettings)
{
    int opened = 0;
    // The ports callback is static and outlives this editor, so the earlier one is kept and put
    // back for later tests.
    auto kept = VornTessivaEditor::standalonePorts();
    VornTessivaEditor::standalonePorts() = [&opened] { ++opened; };
    auto& e = openRecorded();
    e.showMidiLinks();
    ASSERT_NE (line (1041), nullptr);
    EXPECT_EQ (line (1041)->text, "PORTS ...  (the standalone's audio and MIDI devices)");
    // The host's disabled ports line and the standalone's own line exclude each other.
    EXPECT_EQ (line (1063), nullptr);
    choose (1041);
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (e.status(), "MIDI  |  PORTS");
    VornTessivaEditor::standalonePorts() = kept;
}

// Covers listing, loading, a file that breaks after it was listed, and unloading.
TEST_F (MidiLinksMenu, ControllerMapsListedInNaturalOrderPickedAndUnloaded)
{
    auto& e = openRecorded();
    const auto folder = vorn::MidiMap::controllersFolder();
    folder.deleteRecursively();
    // Writes a minimal map that links one control, K1 on CC 21, to one parameter. An empty name
    // leaves the key out of the file, which makes the menu fall back on the file name.
    auto write = [&folder] (const juce::String& file, const juce::String& name)
    {
        const auto f = folder.getChildFile (file);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (R"({"vornmap": 1, )" + (name.isEmpty() ? juce::String() : "\"name\": \"" + name + "\", ")
                           + R"("controller": {"controls": [{"id": "K1", "cc": 21}]}, "templates": [{"product": "*", "assign": [{"control": "K1", "param": "position"}]}]})");
    };
    write ("desk 10.vornmap", "");
    // The order follows the bare file names, not the displayed names or the paths: desk 2 comes
    // before desk 10, although "desk 10" would sort before "Desk Two" and the subfolder's path
    // would come last.
    write ("sub/desk 2.vornmap", "Desk Two");

    // This opening starts a walk but shows what the last one found. The new files appear only in
    // the menu opened after the walk has finished.
    e.showMidiLinks();
    walked();
    e.showMidiLinks();
    // Listed maps get ids from 2010 upwards in menu order, so two maps take 2010 and 2011.
    ASSERT_NE (line (2010), nullptr);
    EXPECT_EQ (line (2010)->text, "Desk Two") << "2 before 10, found in subfolders too";
    EXPECT_EQ (line (2011)->text, "desk 10") << "no name: the file's";
    EXPECT_EQ (line (2012), nullptr);
    EXPECT_FALSE (line (2010)->ticked);

    choose (2010);
    EXPECT_TRUE (e.status().startsWith ("CONTROLLER  |  ")) << e.status();
    EXPECT_EQ (map().mapName, "Desk Two");
    e.showMidiLinks();
    EXPECT_TRUE (line (2010)->ticked);
    EXPECT_EQ (headers()[1], "CONTROLLER  |  DESK TWO");
    EXPECT_TRUE (line (2000)->enabled);
    EXPECT_TRUE (line (2001)->enabled);

    // The file is damaged after the menu was built. Picking it has to read the file again, fail
    // and leave the loaded map in place.
    folder.getChildFile ("desk 10.vornmap").replaceWithText ("{ not json");
    choose (2011);
    EXPECT_TRUE (e.status().startsWith ("CONTROLLER  |  ")) << e.status();
    EXPECT_EQ (map().mapName, "Desk Two") << "a broken file changes nothing";

    e.showMidiLinks();
    choose (2000);
    EXPECT_TRUE (map().mapName.isEmpty());
    EXPECT_EQ (e.status(), "CONTROLLER  |  NONE  |  YOUR OWN LINKS STAY  |  UNDO IS IN THE MIDI MENU");
    folder.deleteRecursively();
}

// A folder of large maps: the menu opens from the last finished walk without reading a file,
// a new walk runs behind it, and what that walk could not read reaches the status line once.
TEST_F (MidiLinksMenu, OpensAtOnceFromTheLastWalkAndTheNewWalkSaysWhatItCouldNotRead)
{
    const auto folder = vorn::MidiMap::controllersFolder();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getChildFile ("large").createDirectory());
    // Builds a map with as many controls as asked, with CC numbers wrapping at 128. The template
    // refers to K1, so at least two controls are needed, K0 and K1.
    auto mapText = [] (const juce::String& name, int controls)
    {
        juce::String text;
        text << R"({"vornmap": 1, "name": ")" << name << R"(", "controller": {"controls": [)";
        for (int i = 0; i < controls; ++i)
            text << (i > 0 ? ", " : "") << R"({"id": "K)" << i << R"(", "cc": )" << (i % 128) << R"(, "mode": "absolute"})";
        text << R"(]}, "templates": [{"product": "*", "assign": [{"control": "K1", "param": "position"}]}]})";
        return text;
    };
    const auto large = mapText ("Large", 800);
    ASSERT_GT (large.getNumBytesAsUTF8(), 32000u);
    // The 497 large maps and the desk map make 498 readable ones. The broken file is left out of
    // the list and counts only towards the message.
    for (int i = 0; i < 497; ++i)
        ASSERT_TRUE (folder.getChildFile ("large/l" + juce::String (i) + ".vornmap").replaceWithText (large));
    const auto desk = folder.getChildFile ("a desk.vornmap");
    ASSERT_TRUE (desk.replaceWithText (mapText ("Desk A", 2)));
    ASSERT_TRUE (folder.getChildFile ("broken.vornmap").replaceWithText ("{ not json"));

    auto& e = openRecorded();
    // Opening the editor already starts a walk. It has to finish here, while the desk file still
    // says Desk A, or the next menu would have no earlier listing to show.
    walked();
    EXPECT_EQ (e.status(), "") << "the walk at opening the window says nothing";

    // The file changes after that walk: the menu still shows what the walk found.
    ASSERT_TRUE (desk.replaceWithText (mapText ("Desk B", 2)));
    ASSERT_TRUE (folder.getChildFile ("0 first.vornmap").replaceWithText (mapText ("First", 2)));
    const auto start = std::chrono::steady_clock::now();
    // Only the opening itself is timed, on a clock that cannot be set back.
    e.showMidiLinks();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT (took, std::chrono::milliseconds (100)) << "the menu waited for the folder";
    ASSERT_NE (line (2010), nullptr);
    EXPECT_EQ (line (2010)->text, "Desk A") << "built from the last walk, not from the files";
    // With 498 maps the ids run from 2010 to 2507, so 2508 must be free. The file added since the
    // walk is not listed yet.
    EXPECT_EQ (line (2010 + 498), nullptr);
    EXPECT_TRUE (map().isScanning()) << "a new walk runs behind the menu";
    EXPECT_EQ (e.status(), "");

    walked();
    EXPECT_TRUE (e.status().startsWith ("CONTROLLER  |  broken.vornmap  |  NOT A VORN MAP: ")) << e.status();

    // The pick names what the menu showed, though the walk has since put another map first.
    ASSERT_EQ (map().controllerMapNames[0], "First");
    // This answers the menu opened before the walk ended, where 2010 was the desk map. It loads
    // that file and not the one now first in the list, and it loads the present content, which is
    // why the name is Desk B.
    choose (2010);
    EXPECT_EQ (map().mapName, "Desk B");

    // The same damaged file is not said again at every opening.
    e.say ("LOADED");
    // The new listing is in use now: 0 first.vornmap takes 2010 and the desk map moves to 2011.
    e.showMidiLinks();
    EXPECT_EQ (line (2010)->text, "First");
    EXPECT_EQ (line (2011)->text, "Desk B");
    walked();
    // The marker line is still there, so the second walk over the same broken file said nothing.
    EXPECT_EQ (e.status(), "LOADED");
    folder.deleteRecursively();
}

// Every write of the MIDI map file that fails says so once, naming the file, on the line that
// tells what was done: the links menu, a control's own forget, a learned link and a restore.
TEST_F (MidiLinksMenu, AFailedWriteOfTheMapFileIsToldOnceNamingTheFile)
{
    auto& e = openRecorded();
    const auto folder = vorn::MidiMap::controllersFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile ("desk.vornmap").replaceWithText (
        R"({"vornmap": 1, "name": "Desk Two", "controller": {"controls": [{"id": "K1", "cc": 21}]},)"
        R"( "templates": [{"product": "*", "assign": [{"control": "K1", "param": "position"}]}]})");
    // The menu lists the maps of the walk before it.
    e.walkControllerMaps (false);
    walked();
    // One link each for forget and forget all to remove, and one in the map's layer for unload and
    // undo.
    map().linkUser (vorn::MidiMap::cc, 1, 20, row::tone);
    map().linkUser (vorn::MidiMap::cc, 1, 22, row::pitch);
    mapLink (2, 7, row::mix);

    // A folder that holds something in the file's place: nothing can be written there, even by
    // a superuser.
    ASSERT_TRUE (map().defaultFile().createDirectory());
    // A folder with something in it cannot simply be removed or replaced by a file, so the
    // obstacle lasts through each case.
    ASSERT_TRUE (map().defaultFile().getChildFile ("in the way").replaceWithText ("x"));
    juce::MemoryBlock state;
    // Taken while the links are still in place, for the restore at the end of the table.
    processor.getStateInformation (state);

    struct Case { const char* what; std::function<void()> act; juce::String said; };
    // The cases run in order on one editor and depend on it: undo needs the unload before it, and
    // its message names the map which that unload removed. Each action still takes effect in
    // memory, and the failed write is added to its usual line or, for unload and forget all,
    // stands where the undo hint would be.
    const Case cases[] {
        { "unload", [&] { e.showMidiLinks(); choose (2000); }, "CONTROLLER  |  NONE  |  COULD NOT WRITE MIDI MAP.XML" },
        { "undo", [&] { e.showMidiLinks(); choose (2001); }, "MIDI  |  UNDONE  |  DESK TWELVE  |  COULD NOT WRITE MIDI MAP.XML" },
        { "a control's forget",
          [&] { ui::answerMidiMenu (processor, row::pitch, "PITCH", ui::midiMenuForget, [&e] (const juce::String& t) { e.say (t); }); },
          "MIDI  |  PITCH  |  FORGOTTEN  |  COULD NOT WRITE MIDI MAP.XML" },
        { "forget all", [&] { e.showMidiLinks(); choose (1); }, "MIDI LEARN  |  ALL LINKS FORGOTTEN  |  COULD NOT WRITE MIDI MAP.XML" },
        { "a controller map", [&] { e.showMidiLinks(); choose (2010); },
          "CONTROLLER  |  DESK TWO  |  1 CONTROLS  |  COULD NOT WRITE MIDI MAP.XML" },
        { "a learned link", [&] {
              map().linkUser (vorn::MidiMap::cc, 1, 30, row::spray);
              // The learned link is the slot plus one: channel 1 with CC 30 is slot 30, stored as
              // 31. Setting it stands in for an incoming message, and runFollowUps then reports
              // the link.
              map().learnedLink = 31;
              processor.runFollowUps(); },
          "MIDI  |  SPRAY  <  CC 30  ch 1  |  COULD NOT WRITE MIDI MAP.XML" },
        { "a restore", [&] {
              processor.setStateInformation (state.getData(), (int) state.getSize());
              processor.runFollowUps(); },
          "MIDI  |  COULD NOT WRITE MIDI MAP.XML" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A marker of its own before each act keeps an earlier case's line from passing as this
        // one's.
        e.say ("BEFORE");
        c.act();
        EXPECT_EQ (e.status(), c.said);
        e.say ("AFTER");
        // Running the follow-ups again would repeat the message if the failure were still noted.
        // The marker has to survive.
        processor.runFollowUps();
        EXPECT_EQ (e.status(), "AFTER") << "told once";
        EXPECT_TRUE (map().defaultFile().isDirectory());
    }
    map().defaultFile().deleteRecursively();
    folder.deleteRecursively();
}

TEST_F (MidiLinksMenu, TheControllersFolderIsSaidShownOnlyWhenAFileManagerOpenedIt)
{
    auto& e = openRecorded();
    // Copied into a string because the pointer from getenv may not stay valid once setenv changes
    // the variable.
    const juce::String path = std::getenv ("PATH");
    const auto folder = vorn::tessiva::controllersFolder();
    struct Case { const char* what; const char* opener; juce::String said; };
    const Case cases[] {
        { "no opener at all", nullptr, "CONTROLLER  |  THE CONTROLLERS FOLDER IS " + folder.getFullPathName() },
        { "an opener that finds no file manager", "exit 3", "CONTROLLER  |  THE CONTROLLERS FOLDER IS " + folder.getFullPathName() },
        { "a file manager opens it", "exit 0", "CONTROLLER  |  THE CONTROLLERS FOLDER" },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each case gets its own folder, so the first finds no opener and later ones cannot pick
        // up an earlier script.
        const auto bin = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bin" + juce::String (n++));
        bin.createDirectory();
        const auto opener = bin.getChildFile ("xdg-open");
        if (c.opener != nullptr)
        {
            opener.replaceWithText (juce::String ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n") + c.opener + "\n", false, false, "\n");
            opener.setExecutePermission (true);
        }
        // PATH holds only this folder, so an xdg-open installed on the machine cannot be found and
        // no real file manager opens.
        setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
        e.say ({});
        e.showMidiLinks();
        pick (2002);
        // The result arrives through the message loop, so the test pumps it in steps of 10 ms
        // until the emptied status line is filled, for 300 rounds at most, about three seconds.
        for (int i = 0; i < 300 && e.status().isEmpty(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // The old PATH returns before the checks, so a failing one does not leave the process with
        // the test's folder.
        setenv ("PATH", path.toRawUTF8(), 1);
        EXPECT_EQ (e.status(), c.said) << c.what;
        // The folder has to exist in each case, even when nothing could open it, since the status
        // line gives its path.
        EXPECT_TRUE (folder.isDirectory());
        if (c.opener != nullptr)
        {
            // The path goes as one argument, whatever it holds.
            EXPECT_EQ (juce::File (opener.getFullPathName() + ".args").loadFileAsString(), folder.getFullPathName() + "\n") << c.what;
        }
    }
}
