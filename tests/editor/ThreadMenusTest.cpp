// REC IN, STOP REC, the THREADS and MAP tabs, the caption, the thread menus and the LOAD menu,
// driven through the menu and chooser seams.
#include "MenusFixture.h"

#include "support/MouseEvents.h"
#include "../views/ViewFixtures.h"
#include "engine/FactoryThread.h"
#include "engine/SampleLoader.h"

using namespace vorn::tessiva;
using vorn::test::MenusFixture;

namespace
{
// A sound with a name and one short channel. An empty path makes it a sound that came from no
// file.
std::shared_ptr<const Sample> soundAt (const juce::String& name, const juce::String& path)
{
    auto s = std::make_shared<Sample>();
    s->buffer.setSize (1, 4800);
    s->name = name;
    s->path = path;
    return s;
}
} // namespace

class ThreadMenus : public MenusFixture
{
protected:
    // Slots count from 0 and names from 1: slot 0 gets SOUND1. Slots not listed keep what they
    // hold, so calls add up.
    void fill (std::initializer_list<int> slots)
    {
        for (int s : slots)
            processor.putThread (s, soundAt ("SOUND" + juce::String (s + 1), {}));
    }
    // The last order given to the engine. It stays until something replaces it, so tests put it
    // back to none where an older order could pass for a new one.
    int command() { return processor.engine.recordCommand.load(); }
};

// ---- REC IN, STOP REC, the tabs

TEST_F (ThreadMenus, RecInStopsWhateverRunsOrStartsOnTheNextEmptyThreadOrTheThreadKnob)
{
    auto& e = openRecorded();

    for (int state : { (int) take::waiting, (int) take::recording })
    {
        processor.engine.recordState = state;
        processor.engine.recordCommand = take::none;
        // Slot 3 stands for the take under way; a new take would move it to another slot.
        processor.armedSlot = 3;
        e.toggleRecordInput();
        EXPECT_EQ (command(), take::stopAndKeep);
        EXPECT_EQ (processor.armedSlot, 3) << "nothing new starts";
    }
    processor.engine.recordState = take::idle;

    // Threads 1 and 3 are taken, so the next empty one is slot 1, shown as THREAD 2.
    fill ({ 0, 2 });
    e.say ({});
    e.toggleRecordInput();
    EXPECT_EQ (processor.armedSlot, 1);
    EXPECT_EQ (command(), take::startInput);
    EXPECT_EQ (e.status(), "RECORD  |  THREAD 2  |  WAITING FOR SOUND ON THE INPUT (PRESS AGAIN TO STOP)");

    fill ({ 1, 3, 4 });
    // With the other three filled as well, no slot is empty and the knob decides: 3.6 rounds to
    // slot 4, shown as THREAD 5.
    setRaw (row::thread, 3.6f);
    e.toggleRecordInput();
    EXPECT_EQ (processor.armedSlot, 4);
    EXPECT_EQ (e.status(), "REC IN  |  ALL FIVE THREADS ARE FULL: THIS TAKE GOES ON THREAD 5 (UNDO BRINGS BACK WHAT WAS THERE)");

    // Cleared so that the stop seen below can only come from the button.
    processor.engine.recordCommand = take::none;
    e.mapView.recording = true;
    e.stopRecButton.triggerClick();
    // triggerClick() posts its click as a message, so the message loop has to run before the
    // result can be checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (command(), take::stopAndKeep);
    EXPECT_FALSE (e.mapView.recording);
    EXPECT_EQ (e.status(), "RECORD  |  STOPPED");
}

TEST_F (ThreadMenus, TabsMirrorTheViewAndLeavingTheMapDisarmsRec)
{
    auto& e = openRecorded();
    // All five threads are full, so the MAP has no empty one to aim at and takes the one on the
    // knob, slot 0.
    fill ({ 0, 1, 2, 3, 4 });
    setRaw (row::thread, 0.0f);

    e.showMap (true);
    EXPECT_TRUE (e.mapView.isVisible());
    EXPECT_FALSE (e.threadView.isVisible());
    EXPECT_TRUE (e.mapTab.getToggleState());
    EXPECT_FALSE (e.threadsTab.getToggleState());
    EXPECT_EQ (e.mapView.target, 0);
    EXPECT_EQ (mapFolderAsks, 1) << "no folder yet: the MAP asks for one";

    // Arms REC through the view; leaving the MAP must then lower both the flag and the key that
    // shows it.
    e.mapView.setRecord (true);
    e.showThreads();
    EXPECT_FALSE (e.mapView.isVisible());
    EXPECT_TRUE (e.threadView.isVisible());
    EXPECT_TRUE (e.threadsTab.getToggleState());
    EXPECT_FALSE (e.mapTab.getToggleState());
    EXPECT_FALSE (e.mapView.recordArmed);
    EXPECT_FALSE (e.mapView.recKey.getToggleState());

    // Putting a null sound empties the slot. An empty thread goes before the knob, which still
    // stands at 0.
    processor.putThread (3, nullptr);
    e.showMap (true);
    EXPECT_EQ (e.mapView.target, 3) << "the first empty thread";
}

TEST_F (ThreadMenus, CaptionReadsWhatIsHeard)
{
    auto& e = openRecorded();
    e.display.seconds = 8.0;
    struct Case { float source, thread, size, density, grid; bool audio; juce::String text; };
    // The second case differs from the first in the grid alone, which adds the ON part. In the
    // LIVE case the thread's number is not shown at all.
    const Case cases[] {
        { 0, 1, 140, 14, 0, false, "THREAD 2  8.0 S     140 MS  14.0 / S" },
        { 0, 1, 140, 14, 3, false, "THREAD 2  8.0 S     140 MS  14.0 / S  ON 1/16" },
        { 1, 3, 140, 14, 0, false, "LIVE  |  THE LAST 8 S OF THE INPUT     140 MS  14.0 / S" },
        // While audio runs the block's values are what is heard, not the knobs.
        { 0, 1, 140, 14, 0, true, "THREAD 3  8.0 S     300 MS  2.5 / S" },
    };
    for (const auto& c : cases)
    {
        setRaw (row::source, c.source);
        setRaw (row::thread, c.thread);
        setRaw (row::size, c.size);
        setRaw (row::density, c.density);
        setRaw (row::grid, c.grid);
        // These differ from the knobs on purpose: slot 2, 300 ms and 2.5 against slot 1, 140 ms
        // and 14. The caption then tells which of the two sets it was made from.
        processor.shown[row::thread] = 2.0f;
        processor.shown[row::size] = 300.0f;
        processor.shown[row::density] = 2.5f;
        processor.shown[row::source] = c.source;
        processor.shown[row::grid] = c.grid;
        // A block 100 ms old counts as running audio, one five seconds old as stopped.
        processor.lastAudioMs = c.audio ? now - 100 : now - 5000;
        EXPECT_EQ (e.threadCaption(), c.text);
    }
}

// ---- the thread menu

TEST_F (ThreadMenus, ThreadMenuItemsFollowTheSlotAndTheRecording)
{
    auto& e = openRecorded();
    processor.putThread (2, soundAt ("Night Rain", {}));
    // A file name without a sound in the slot: the thread reads as EMPTY, yet it can be cleared
    // and its file looked for again.
    processor.slotFiles[3] = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("gone.wav").getFullPathName();

    // n is what showThreadMenu() is given, counted from 0; find tells whether item 2 is in the
    // menu at all, while the other three flags are about items being enabled.
    struct Case { int n; int state; int armed; juce::String header; juce::String item3; bool rec, play, clear, find; };
    // Slot 9 is taken as the last one, THREAD 5. While slot 1 waits for its take, its own menu
    // offers STOP RECORDING, and the menu of another thread keeps the record item but greys it.
    const Case cases[] {
        { 2, take::idle, -1, "THREAD 3  NIGHT RAIN", "RECORD THE INPUT  (waits for sound; press again to stop)", true, true, true, false },
        { 3, take::idle, -1, "THREAD 4  (EMPTY)", "RECORD THE INPUT  (waits for sound; press again to stop)", true, false, true, true },
        { 9, take::idle, -1, "THREAD 5  (EMPTY)", "RECORD THE INPUT  (waits for sound; press again to stop)", true, false, false, false },
        { 1, take::waiting, 1, "THREAD 2  (EMPTY)", "STOP RECORDING", true, false, false, false },
        { 3, take::waiting, 1, "THREAD 4  (EMPTY)", "RECORD THE INPUT  (waits for sound; press again to stop)", false, false, true, true },
    };
    for (const auto& c : cases)
    {
        processor.engine.recordState = c.state;
        processor.armedSlot = c.armed;
        e.showThreadMenu (c.n);
        ASSERT_EQ (headers().size(), 1u);
        EXPECT_EQ (headers()[0], c.header);
        EXPECT_EQ (line (1)->text, "LOAD A SOUND FILE...");
        // line() finds an item by its id and gives null where the menu has none.
        EXPECT_EQ (line (2) != nullptr, c.find);
        if (c.find)
        {
            EXPECT_EQ (line (2)->text, "FIND GONE.WAV AGAIN...");
        }
        EXPECT_EQ (line (3)->text, c.item3);
        EXPECT_EQ (line (3)->enabled, c.rec);
        EXPECT_EQ (line (4)->text, "RECORD FROM THE MAP  (drag across your sounds)");
        EXPECT_EQ (line (5)->text, "TIRSA  (THE FACTORY THREAD)");
        EXPECT_EQ (line (6)->text, "PLAY THIS THREAD  (THREAD " + juce::String (juce::jmin (c.n, 4) + 1) + ")");
        EXPECT_EQ (line (6)->enabled, c.play);
        EXPECT_EQ (line (7)->text, "CLEAR  (UNDO brings it back)");
        EXPECT_EQ (line (7)->enabled, c.clear);
        EXPECT_EQ (target, nullptr) << "at the mouse";
    }
}

TEST_F (ThreadMenus, ThreadMenuResults)
{
    auto& e = openRecorded();
    processor.putThread (1, soundAt ("OLD", {}));

    e.showThreadMenu (1);
    // choose() answers the menu shown last with an item's id, so each choice needs its menu opened
    // just before it.
    choose (5);
    EXPECT_EQ (lastStep(), "THREAD 2  TIRSA");
    EXPECT_EQ (e.status(), "THREAD 2  |  TIRSA  |  UNDO BRINGS BACK WHAT WAS THERE");
    // A thread taken from the menu also leaves SOURCE on SAMPLE, which is 0.
    EXPECT_EQ (processor.raw[row::source]->load(), 0.0f);

    e.showThreadMenu (1);
    choose (6);
    // Labels count threads from 1, the parameter from 0: THREAD 2 is stored as 1.
    EXPECT_EQ (lastStep(), "THREAD  2");
    EXPECT_FLOAT_EQ (processor.raw[row::thread]->load(), 1.0f);

    e.showThreadMenu (1);
    choose (7);
    EXPECT_EQ (lastStep(), "THREAD 2  EMPTY");
    EXPECT_EQ (e.status(), "THREAD 2  |  EMPTY  |  UNDO BRINGS IT BACK");
    processor.undoManager.undo();
    EXPECT_NE (processor.engine.slots[1], nullptr) << "undo puts the sound back";

    // Cleared meanwhile: no step, no claim.
    e.showThreadMenu (1);
    // The menu is already open when the thread is emptied, so its CLEAR item is out of date by the
    // time it is chosen.
    processor.putThread (1, nullptr);
    // Counted after the slot is emptied, so that only an action added by the choice itself would
    // change it.
    const int steps = processor.undoManager.getNumActionsInCurrentTransaction();
    e.say ("BEFORE");
    choose (7);
    EXPECT_EQ (e.status(), "BEFORE");
    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), steps);

    // Item 3 starts or stops a take depending on this state, so the test sets it before each menu.
    processor.engine.recordState = take::idle;
    e.showThreadMenu (3);
    choose (3);
    EXPECT_EQ (processor.armedSlot, 3);
    EXPECT_EQ (command(), take::startInput);

    // The take runs on slot 3, armed by the choice before, so the menu of that same thread stops
    // it.
    processor.engine.recordState = take::recording;
    e.showThreadMenu (3);
    processor.engine.recordCommand = take::none;
    choose (3);
    EXPECT_EQ (command(), take::stopAndKeep);
    processor.engine.recordState = take::idle;

    e.showThreadMenu (4);
    // Item 4 does three things at once: it shows the MAP, aims it at this thread and arms REC.
    choose (4);
    EXPECT_TRUE (e.mapView.isVisible());
    EXPECT_EQ (e.mapView.target, 4);
    EXPECT_TRUE (e.mapView.recordArmed);
    EXPECT_TRUE (e.mapView.recKey.getToggleState());

    const int shown = menusShown;
    e.showThreadMenu (0);
    // A JUCE menu closed without a choice answers 0.
    choose (0);
    EXPECT_EQ (menusShown, shown + 1);
    EXPECT_EQ (choosersShown, 0) << "dismissed: nothing";
}

TEST_F (ThreadMenus, ChooserRoutingStartFolderAndResult)
{
    auto& e = openRecorded();
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    struct Route { int n; juce::String title; };
    // A negative n goes straight to the chooser and counts threads from 1: -1 is thread 1, and -7
    // lies past the end and becomes thread 5. An n of 0 or more opens the menu and counts from 0.
    for (const auto& r : { Route { -1, "A sound for thread 1" }, Route { -7, "A sound for thread 5" } })
    {
        const int shown = menusShown;
        e.showThreadMenu (r.n);
        EXPECT_EQ (menusShown, shown) << "no menu";
        EXPECT_EQ (asked.title, r.title);
        EXPECT_EQ (asked.start, music) << "nothing loaded: the Music folder";
        EXPECT_EQ (asked.patterns, "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.caf;*.m4a");
        EXPECT_FALSE (asked.save);
    }

    const auto folder = vorn::test::homeFile ("sounds");
    const auto wav = folder.getChildFile ("Deep Tone.wav");
    vorn::test::writeTone (wav, 220.0);
    // Only the folder of this path matters; x.wav itself is not written.
    processor.putThread (0, soundAt ("X", folder.getChildFile ("x.wav").getFullPathName()));
    processor.putThread (1, makeFactoryThread (48000.0));
    e.showThreadMenu (1);
    choose (1);
    EXPECT_EQ (asked.start, folder) << "thread 2 holds TIRSA: thread 1's folder";

    // Set while the chooser is open, so the switch back to SAMPLE has to come from the answer and
    // not from opening the dialog.
    setRaw (row::source, 1.0f);
    answerChooser (wav);
    EXPECT_EQ (e.status(), "THREAD 2  |  DEEP TONE  |  UNDO BRINGS BACK WHAT WAS THERE");
    EXPECT_EQ (processor.raw[row::source]->load(), 0.0f) << "a loaded file switches LIVE to SAMPLE";

    const auto bad = folder.getChildFile ("broken.wav");
    // The ending passes for a sound, the contents do not, so the failure comes from reading the
    // file.
    bad.replaceWithText ("not a sound");
    // -3 means thread 3, which is slot 2.
    e.showThreadMenu (-3);
    answerChooser (bad);
    EXPECT_EQ (e.status(), "THREAD 3  |  COULD NOT READ BROKEN.WAV");
    EXPECT_EQ (processor.engine.slots[2], nullptr);

    // The folder exists but the file in it does not, which is what brings up the FIND item.
    processor.slotFiles[3] = folder.getChildFile ("missing.wav").getFullPathName();
    e.showThreadMenu (3);
    choose (2);
    EXPECT_EQ (asked.start, folder) << "FIND looks where the file was";
    e.say ("BEFORE");
    // An empty File is what a cancelled chooser answers.
    answerChooser ({});
    EXPECT_EQ (e.status(), "BEFORE") << "cancelled: nothing";
}

// ---- the LOAD menu

TEST_F (ThreadMenus, LoadMenuItemsAndResults)
{
    auto& e = openRecorded();
    // Only slot 1 is left free, so both the NEXT EMPTY mark and the record item have to name
    // THREAD 2.
    fill ({ 0, 2, 3, 4 });

    e.showLoadMenu();
    EXPECT_EQ (target, &e.loadButton);
    ASSERT_FALSE (headers().empty());
    EXPECT_EQ (headers()[0], "THE FIVE THREADS  (or drop files on a thread)");
    EXPECT_EQ (line (1)->text, "LOAD ONTO THREAD 1   (SOUND1)");
    EXPECT_EQ (line (2)->text, "LOAD ONTO THREAD 2   (EMPTY)  < NEXT EMPTY");
    EXPECT_EQ (line (20)->text, "RECORD THE INPUT ONTO THREAD 2  (waits for sound)");
    EXPECT_TRUE (line (20)->enabled);
    // Item 21, STOP RECORDING, is in the menu only while a take waits or runs.
    EXPECT_EQ (line (21), nullptr);
    EXPECT_EQ (line (22)->text, "OPEN THE MAP  (drag across your sounds)");
    EXPECT_EQ (line (23)->text, "SOURCE: LIVE  (the input becomes one thread)");
    EXPECT_FALSE (line (23)->ticked);

    // Now no thread is empty, so the record item follows the knob: 2 is THREAD 3. It is greyed
    // because a take is already waiting.
    fill ({ 1 });
    setRaw (row::thread, 2.0f);
    processor.engine.recordState = take::waiting;
    e.showLoadMenu();
    EXPECT_EQ (line (20)->text, "RECORD THE INPUT ONTO THREAD 3  (waits for sound)");
    EXPECT_FALSE (line (20)->enabled);
    ASSERT_NE (line (21), nullptr);
    EXPECT_EQ (line (21)->text, "STOP RECORDING");
    choose (21);
    EXPECT_EQ (command(), take::stopAndKeep);
    processor.engine.recordState = take::idle;

    e.showLoadMenu();
    // The ids of the load items are the thread numbers from 1, so 4 is slot 3.
    choose (4);
    EXPECT_EQ (asked.title, "A sound for thread 4");

    e.showLoadMenu();
    choose (23);
    EXPECT_EQ (lastStep(), "SOURCE  LIVE");
    EXPECT_EQ (processor.raw[row::source]->load(), 1.0f);
    // Item 23 flips SOURCE. Its tick belongs to the menu as it was built, so the menu is opened
    // again to read the new one.
    e.showLoadMenu();
    EXPECT_TRUE (line (23)->ticked);
    choose (23);
    EXPECT_EQ (lastStep(), "SOURCE  SAMPLE");
    EXPECT_EQ (processor.raw[row::source]->load(), 0.0f);

    e.showLoadMenu();
    choose (22);
    EXPECT_TRUE (e.mapView.isVisible());
}

// A menu's step keeps its change when a press follows at once (before the parameter state's
// own timer has written the tree).
TEST_F (ThreadMenus, MenuStepsKeepTheirChangeWhenAPressFollowsAtOnce)
{
    auto& e = openRecorded();
    // copyState() writes waiting parameter values into the tree. Without it, a change from the
    // set-up could be written later and turn up as a step in the cleared history.
    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();
    auto pressAndRelease = [&]
    {
        // A press on a knob without a move: it changes nothing and must leave no step of its own,
        // nor take over the change of the menu's step.
        e.mouseDown (vorn::test::mouseAt (e.toneKnob, { 5, 5 }));
        e.mouseUp (vorn::test::mouseAt (e.toneKnob, { 5, 5 }));
    };
    auto history = [&]
    {
        juce::StringArray names;
        // The newest step comes first; labelOf() gives back the words shown for a step.
        for (const auto& d : processor.undoManager.getUndoDescriptions())
            names.add (ui::HistoryPanel::labelOf (d));
        return names.joinIntoString (" | ");
    };

    e.showLoadMenu();
    choose (23);
    pressAndRelease();
    EXPECT_EQ (history(), "SOURCE  LIVE");
    // Undo and redo have to move the value itself: a step with the right name but no change in it
    // would fail here.
    processor.undoManager.undo();
    EXPECT_EQ (processor.raw[row::source]->load(), 0.0f);
    processor.undoManager.redo();
    EXPECT_EQ (processor.raw[row::source]->load(), 1.0f);

    // A load while SOURCE is LIVE: the sound and the switch to SAMPLE are one step.
    const auto wav = vorn::test::homeFile ("sounds").getChildFile ("Deep Tone.wav");
    vorn::test::writeTone (wav, 220.0);
    // Holding the old sound keeps it alive, so comparing pointers after the undo really tells
    // whether the same one came back.
    const auto before = processor.engine.slots[0];
    e.showLoadMenu();
    choose (1);
    answerChooser (wav);
    pressAndRelease();
    // The switch to SAMPLE has no entry of its own: it is part of the load.
    EXPECT_EQ (history(), "THREAD 1  DEEP TONE | SOURCE  LIVE");
    processor.undoManager.undo();
    EXPECT_EQ (processor.engine.slots[0].get(), before.get()) << "the sound goes too";
    EXPECT_EQ (processor.raw[row::source]->load(), 1.0f) << "and LIVE comes back";

    // PLAY THIS THREAD, the same.
    processor.beginStep (ui::HistoryPanel::name ("SETUP"));
    // The knob's start at 3 gets a step of its own and is written at once, so the step of PLAY
    // holds only the move from 3 to 0 and its undo stops at 3.
    setRaw (row::thread, 3.0f);
    processor.apvts.copyState();
    e.showThreadMenu (0);
    choose (6);
    pressAndRelease();
    // Only the beginning is compared, since the steps of the earlier parts follow.
    EXPECT_TRUE (history().startsWith ("THREAD  1 | SETUP")) << history();
    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (processor.raw[row::thread]->load(), 3.0f);
}
