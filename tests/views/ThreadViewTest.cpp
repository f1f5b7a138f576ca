/*
 * Plays mouse, wheel and file-drop events into a ThreadView bound to a live processor and checks
 * the parameter rows, gesture pairs, undo steps and messages that come out. The fixture owns the
 * processor and the view and collects what the view says. The first tests pin the geometry, and
 * the later ones press, drag, scroll and drop at positions taken from it. Where gestures are
 * counted, the rows under test are set before the counter is made, so the counts belong to the
 * view. The pixel numbers hold for the one size the fixture sets, so a change of size or layout
 * calls for new ones.
 */
#include "views/ThreadView.h"

#include "processor/StepNames.h"
#include "support/ViewHarness.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vorn::tessiva;
using namespace vorn::test;
using ui::ThreadView;
using Zone = ThreadView::Zone;

namespace
{

// The view at the editor's size: inner 572 x 258, sky to y 53.6, rows 33.85 px apart from
// y 65.45, band to y 222.85, strands from x 20 to 556.
struct ThreadViewTest : ::testing::Test
{
    // Declared before the view, which is built from it, so that it is also destroyed after the
    // view.
    VornTessivaProcessor processor;
    ThreadView view { processor };
    std::vector<juce::String> said;

    ThreadViewTest()
    {
        // The size fixes every pixel number below: the strands run from x 20 to 556, 536 px, so
        // 53.6 px of travel is a tenth of POSITION.
        view.setSize (576, 262);
        view.say = [this] (const juce::String& s) { said.push_back (s); };
    }

    // Gestures are counted by the host's parameter index, not by row number, so a row has to be
    // translated before it is looked up in a counter.
    int indexOf (int row) const { return processor.params[(size_t) row]->getParameterIndex(); }
    // The difference between two calls tells how many steps an action added; pending parameter
    // changes must be flushed with copyState before each call.
    int undoSteps() const { return processor.undoManager.getUndoDescriptions().size(); }
};

} // namespace

TEST_F (ThreadViewTest, ZonesLieWhereTheLandscapeIsDrawn)
{
    // COLOR off pins the sun to its resting place, which the two sun cases need as a known centre.
    setRaw (processor, row::colorOn, 0.0f); // the sun rests at (42, 42)
    struct Case { juce::Point<float> p; bool live; Zone zone; };
    // The pairs straddle the edges. The sun ends between 20.5 and 21.5 px from its centre, the
    // names end between x 253.5 and 254.5, and the levels begin between 556.5 and 560. While live,
    // the name and the level places both answer as plain strands, as the last two cases show.
    const Case cases[] {
        { { 1, 1 }, false, Zone::outside },          { { 574.5f, 100 }, false, Zone::outside },
        { { 62.5f, 42 }, false, Zone::sun },         { { 63.5f, 42 }, false, Zone::wind }, // within 21 px of the sun
        { { 300, 30 }, false, Zone::wind },          { { 300, 120 }, false, Zone::threads },
        { { 300, 240 }, false, Zone::ground },       { { 30, 93 }, false, Zone::threadName },
        { { 253.5f, 93 }, false, Zone::threadName }, { { 254.5f, 93 }, false, Zone::threads },
        { { 560, 133 }, false, Zone::threadLevel },  { { 556.5f, 133 }, false, Zone::threads },
        { { 30, 93 }, true, Zone::threads },         { { 560, 133 }, true, Zone::threads },
    };
    for (const auto& c : cases)
    {
        // Only the live flag of the snapshot is written, so one view serves both kinds of case.
        view.snapshot.live = c.live ? 1 : 0;
        EXPECT_EQ (view.zoneAt (c.p), c.zone) << c.p.toString() << (c.live ? " live" : "");
    }
}

TEST_F (ThreadViewTest, TheSunSitsByToneAndDriveOnlyWhileColorIsOn)
{
    // TONE and DRIVE are set to mid-travel while COLOR is off, so a sun that wrongly followed them
    // would leave (42, 42) by 246 and 100 px.
    setRaw (processor, row::colorOn, 0.0f);
    setRaw (processor, row::tone, 2000.0f);
    setRaw (processor, row::drive, 0.5f);
    EXPECT_EQ (view.sunCentre(), juce::Point<float> (42, 42));

    setRaw (processor, row::colorOn, 1.0f);
    const auto c = view.sunCentre(); // tone halfway up the decades, drive halfway across
    // The sun's travel is 492 px across for TONE and 200 px down for DRIVE, so two halves give
    // (288, 142). TONE runs by ratio, not by difference, which is why 2000 lands in the middle.
    EXPECT_NEAR (c.x, 42 + 0.5f * 492, 0.01f);
    EXPECT_NEAR (c.y, 42 + 0.5f * 200, 0.1f);

    // Positions above and below the strands are held to the first and the last thread, 0 and 4, so
    // a drag that leaves the band still gives a valid value.
    EXPECT_FLOAT_EQ (view.threadAtY (0), 0.0f);
    EXPECT_FLOAT_EQ (view.threadAtY (900), 4.0f);
    // A thread's whole number lies 0.55 of the way down its row: 2.55 rows below the sky is thread
    // 2.0. The drag cases aim at such heights to get whole numbers.
    EXPECT_NEAR (view.threadAtY (53.6f + 2.55f * 33.8496f), 2.0f, 1e-3f);
}

// One table drives all the gestures. Each case sets its rows, performs a single drag, and then
// checks the values, the begin and end counts, and that no other row was touched.
TEST_F (ThreadViewTest, EachGestureMovesItsRowsWithOneBeginAndOneEndPerRow)
{
    const int alt = juce::ModifierKeys::altModifier, shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* what;
        juce::Point<float> from, to;
        int mods;
        // Rows listed in before but not in after must come out unchanged; an empty after means the
        // drag opens no gesture at all.
        std::vector<std::pair<int, float>> before, after;
    };
    // PITCH moves in whole steps, and 12 and 13 px fall on either side of a rounding edge, giving
    // 2 and 3. With Shift the same 13 px give 13/30, about 0.43, unrounded. Alt ignores 2 px of
    // travel and doubles SIZE over 45 px. A plain strand drag is absolute: (288 - 20) / 536 = 0.5.
    // With Shift it is relative and a fifth as fast: 0.5 + 53.6 / 536 / 5 = 0.52, while THREAD
    // still goes to the pointer's height. In the wind 30 px up doubles DENSITY, and on a level 30
    // px up adds 0.5.
    const Case cases[] {
        { "ground 12 px up", { 300, 240 }, { 300, 228 }, 0, { { row::pitch, 0 } }, { { row::pitch, 2 } } },
        { "ground 13 px up", { 300, 240 }, { 300, 227 }, 0, { { row::pitch, 0 } }, { { row::pitch, 3 } } },
        { "ground 13 px up, free", { 300, 240 }, { 300, 227 }, shift, { { row::pitch, 0 } }, { { row::pitch, 13.0f / 30 } } },
        { "option press", { 300, 120 }, { 300, 120 }, alt, { { row::size, 100 } }, {} },
        { "option 2 px up", { 300, 120 }, { 330, 118 }, alt, { { row::size, 100 } }, {} },
        { "option 45 px up", { 300, 120 }, { 330, 75 }, alt, { { row::size, 100 } }, { { row::size, 200 } } },
        { "shift sideways", { 300, 120 }, { 353.6f, 53.6f + 2.55f * 33.8496f }, shift,
          { { row::position, 0.5f }, { row::thread, 0 } }, { { row::position, 0.52f }, { row::thread, 2 } } },
        { "along the strands", { 100, 120 }, { 288, 53.6f + 1.55f * 33.8496f }, 0,
          { { row::position, 0 }, { row::thread, 0 } }, { { row::position, 0.5f }, { row::thread, 1 } } },
        { "wind", { 300, 40 }, { 353.6f, 10 }, 0, { { row::spray, 0.2f }, { row::density, 10 } },
          { { row::spray, 0.3f }, { row::density, 20 } } },
        { "sun press", { 42, 42 }, { 42, 42 }, 0, { { row::colorOn, 0 } }, { { row::colorOn, 1 } } },
        { "sun follows", { 42, 42 }, { 42 + 246, 142 }, 0, { { row::colorOn, 0 } },
          { { row::colorOn, 1 }, { row::tone, 2000 }, { row::drive, 0.5f } } },
        { "level 30 px up", { 565, 99.3f }, { 565, 69.3f }, 0, { { row::thread2Level, 0.2f } }, { { row::thread2Level, 0.7f } } },
        { "name", { 30, 93 }, { 200, 30 }, 0, { { row::position, 0.3f } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // COLOR is set by the sun cases themselves, because an earlier case may have left it on
        // and the sun would then sit elsewhere than at (42, 42).
        for (const auto& [r, v] : c.before)
            setRaw (processor, r, v);
        // Made after the setup writes, and anew for each case, so the counts start at nothing and
        // cover this one drag.
        ProcessorGestures counter (processor);
        drag (view, c.from, c.to, leftWith (c.mods));

        for (const auto& [r, v] : c.after)
        {
            // The tolerance is relative for large values and absolute below 1: 0.002 for a
            // POSITION, but 4 for a TONE of 2000.
            EXPECT_NEAR (rawOf (processor, r), v, 2e-3f * std::max (1.0f, std::abs (v))) << getParamSpec (r).name;
            // Exactly one begin and one end per row: a host records a drag as one edit only when
            // the moves lie inside a single pair.
            EXPECT_EQ (counter.begun[indexOf (r)], 1) << getParamSpec (r).name;
            EXPECT_EQ (counter.ended[indexOf (r)], 1) << getParamSpec (r).name;
        }
        // Catches a row that opened a gesture without being listed, such as TONE on a mere press
        // of the sun.
        EXPECT_EQ (counter.begun.size(), c.after.size()) << "only the moved rows open gestures";
        for (const auto& [r, v] : c.before)
        {
            // The init-capture copies r, since a lambda could not capture a structured binding by
            // name before C++20.
            if (std::none_of (c.after.begin(), c.after.end(), [r = r] (auto& a) { return a.first == r; }))
            {
                EXPECT_NEAR (rawOf (processor, r), v, 1e-3f * std::max (1.0f, std::abs (v))) << getParamSpec (r).name;
            }
        }
        // After the release the view must hold no open gesture and no pressed zone, or the next
        // press would start from stale state.
        EXPECT_TRUE (view.gestures.empty());
        EXPECT_EQ (view.pressZone, Zone::outside);
    }
}

TEST_F (ThreadViewTest, TheKeysTheHintsNameAreThisKeyboardsAndDoWhatTheySay)
{
    // On Linux the modifier beside the space bar is Alt, and the command key is Ctrl.
    for (auto zone : { Zone::outside, Zone::threads, Zone::wind, Zone::ground, Zone::sun, Zone::threadName, Zone::threadLevel })
        for (const char* elsewhere : { "OPTION", "CMD", "COMMAND", "\xe2\x8c\xa5", "\xe2\x8c\x98" })
            EXPECT_FALSE (ThreadView::hintFor (zone).containsIgnoreCase (juce::CharPointer_UTF8 (elsewhere))) << ThreadView::hintFor (zone);
    // Both hints are checked for the key's name as well as for what it does, and the drags below
    // prove the promise for SIZE.
    EXPECT_TRUE (ThreadView::hintFor (Zone::threads).contains ("UP / DOWN: THREAD (ALT: SIZE)"));
    EXPECT_TRUE (ThreadView::hintFor (Zone::ground).contains ("(SHIFT: FREE)"));

    // What they name: Alt up or down sizes the drops, finer with Shift as well; Shift alone leaves SIZE.
    const int alt = juce::ModifierKeys::altModifier, shift = juce::ModifierKeys::shiftModifier;
    // up is the pixels dragged upwards from (300, 120), on the strands; size is the value expected
    // from a start of 100.
    struct Case { const char* what; int mods; float up; float size; };
    // Alt doubles SIZE over 45 px. Adding Shift makes the same travel count a fifth: 225 px are
    // needed to double, and 45 px give 100 * 2^0.2, about 114.9. The 225 px drag ends at y -105,
    // above the view, and still counts in full.
    for (const Case c : { Case { "alt", alt, 45, 200 }, { "alt and shift", alt | shift, 225, 200 },
                          { "alt and shift, a little", alt | shift, 45, 100 * std::exp2 (0.2f) }, { "shift", shift, 45, 100 } })
    {
        setRaw (processor, row::size, 100);
        drag (view, { 300, 120 }, { 300, 120 - c.up }, leftWith (c.mods));
        EXPECT_NEAR (rawOf (processor, row::size), c.size, 0.2f) << c.what;
    }
    // This height is 0.2 of a row into the band, where the thread value is held at 0, so the level
    // drag below tests the sideways part alone.
    const float low = 53.6f + 0.2f * 33.8496f;
    setRaw (processor, row::position, 0.5f);
    // 268 px is half of the 536 px of strand, and Shift takes a fifth of it: 0.5 + 0.5 / 5 = 0.6.
    drag (view, { 300, low }, { 300 + 268, low }, leftWith (shift));
    EXPECT_NEAR (rawOf (processor, row::position), 0.6f, 2e-3f);
}

TEST_F (ThreadViewTest, PopupClicksMoveNothingAndANameClickOpensItsMenu)
{
    // Starts at -1 because 0 is a valid thread, so a call for the first thread would still be
    // noticed.
    int asked = -1;
    view.onThreadName = [&] (int r) { asked = r; };
    ProcessorGestures counter (processor);
    // Both drags start on the ground and climb 40 px, enough for a plain left drag to change
    // PITCH, so an empty counter shows that the popup buttons are turned away at the press.
    drag (view, { 300, 240 }, { 300, 200 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    drag (view, { 300, 240 }, { 300, 200 }, leftWith (juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (counter.begun.empty());
    EXPECT_EQ (asked, -1);

    // y 127 lies in the third row, (127 - 53.6) / 33.85 = 2.17, and the callback gets the
    // zero-based 2. A name press opens a menu and no gesture.
    drag (view, { 30, 127 }, { 30, 127 });
    EXPECT_EQ (asked, 2);
    EXPECT_TRUE (counter.begun.empty());
}

TEST_F (ThreadViewTest, DoubleClicksSetTheLevelOrFreezeTheThread)
{
    // A double click reaches the view as a complete first click, then a second press with the
    // count 2, the double-click call and the release. The view has to cope with the two presses
    // around the action it is meant to do.
    const auto doubleClick = [this] (juce::Point<float> p) {
        view.mouseDown (mouseAt (view, p, left, p));
        view.mouseUp (mouseAt (view, p, {}, p));
        view.mouseDown (mouseAt (view, p, left, p, 2));
        view.mouseDoubleClick (mouseAt (view, p, left, p, 2));
        view.mouseUp (mouseAt (view, p, {}, p, 2));
    };

    setRaw (processor, row::thread3Level, 0.1f);
    ProcessorGestures counter (processor);
    // (565, 133) is the level of the third thread. Two presses come with the double click, yet
    // only one gesture may be opened for the jump from 0.1 to 0.8.
    doubleClick ({ 565, 133 });
    EXPECT_NEAR (rawOf (processor, row::thread3Level), 0.8f, 1e-4f);
    EXPECT_EQ (counter.begun[indexOf (row::thread3Level)], 1);
    EXPECT_EQ (counter.ended[indexOf (row::thread3Level)], 1);

    setRaw (processor, row::freeze, 0.0f);
    // Strands, wind and ground each toggle FREEZE. The state carries over from one place to the
    // next, off to on to off to on, so both messages get checked.
    for (const juce::Point<float> p : { juce::Point<float> (300, 120), { 300, 30 }, { 300, 240 } })
    {
        said.clear();
        const bool wasFrozen = rawOf (processor, row::freeze) > 0.5f;
        doubleClick (p);
        EXPECT_NE (rawOf (processor, row::freeze) > 0.5f, wasFrozen);
        // Asserted rather than expected, because the next line reads the first element.
        ASSERT_EQ (said.size(), 1u);
        EXPECT_EQ (said[0], wasFrozen ? "ESCARCHA  |  THAWED  |  THE THREAD MOVES AGAIN"
                                      : "ESCARCHA  |  THE MIRREL FREEZES ON THE THREAD (DOUBLE-CLICK OR ESC TO THAW)");
    }

    said.clear();
    // COLOR is on here, so the sun stands where TONE and DRIVE put it, and the click asks
    // sunCentre for the place instead of using (42, 42).
    setRaw (processor, row::colorOn, 1.0f);
    const float freeze = rawOf (processor, row::freeze);
    doubleClick (view.sunCentre());
    // The sun is the exception: a double click on it leaves FREEZE exactly as it was and says
    // nothing.
    EXPECT_EQ (rawOf (processor, row::freeze), freeze);
    EXPECT_TRUE (said.empty());
}

TEST_F (ThreadViewTest, EveryWheelEventIsOneNamedStep)
{
    // delta is the vertical wheel movement, and after is the value expected from one event.
    struct Case { juce::Point<float> p; int row; float before, delta, after; };
    // SIZE and DENSITY move by ratio, doubling on 0.5, and SIZE halves on -0.5. PITCH moves by one
    // whole step even for a delta of 0.1, and stays at -24 when it is already there. RESONANCE and
    // the levels add a quarter of the delta: 0.5 + 0.4 / 4 = 0.6. y 167 is in the fourth row.
    const Case cases[] {
        { { 300, 120 }, row::size, 100, 0.5f, 200 },
        { { 300, 120 }, row::size, 100, -0.5f, 50 },
        { { 300, 30 }, row::density, 10, 0.5f, 20 },
        { { 300, 240 }, row::pitch, 3, 0.1f, 4 },
        { { 300, 240 }, row::pitch, 3, -0.1f, 2 },
        { { 300, 240 }, row::pitch, -24, -1.0f, -24 },
        { { 42, 42 }, row::resonance, 0.5f, 0.4f, 0.6f },
        { { 565, 167 }, row::thread4Level, 0.5f, 1.0f, 0.75f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParamSpec (c.row).name);
        setRaw (processor, c.row, c.before);
        // Opens a separate step for the setup value, so that the wheel's change cannot merge into
        // it.
        processor.beginStep ("SETUP");
        // copyState flushes pending parameter values into the state tree, where the undo manager
        // sees them; without it the setup could be counted as the wheel's step.
        processor.apvts.copyState();
        const int steps = undoSteps();
        ProcessorGestures counter (processor);

        view.mouseWheelMove (mouseAt (view, c.p), wheelBy (c.delta));
        // Flushes the wheel's own change in the same way before the steps are counted.
        processor.apvts.copyState();

        EXPECT_NEAR (rawOf (processor, c.row), c.after, 2e-3f * std::max (1.0f, std::abs (c.after)));
        EXPECT_EQ (counter.begun[indexOf (c.row)], 1);
        EXPECT_EQ (counter.ended[indexOf (c.row)], 1);
        // A value already at its limit still gets its gesture pair, checked above, but no change
        // reaches the tree, so no new undo step is asked for.
        if (c.after != c.before)
        {
            EXPECT_EQ (undoSteps(), steps + 1);
            // The step takes the name of the row in capitals, which is how the history tells wheel
            // steps apart.
            EXPECT_EQ (ui::HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), getParamSpec (c.row).name.toUpperCase());
        }
    }

    // Over a name, or a sideways scroll, changes nothing: no PITCH step from a horizontal wheel.
    setRaw (processor, row::pitch, 5);
    // Made after PITCH is set to 5, so the counter must stay empty through both events.
    ProcessorGestures counter (processor);
    view.mouseWheelMove (mouseAt (view, { 30, 93 }), wheelBy (1.0f));
    // The second argument is the sideways delta; the pointer is on the ground, where a vertical
    // delta would have moved PITCH.
    view.mouseWheelMove (mouseAt (view, { 300, 240 }), wheelBy (0.0f, 1.0f));
    EXPECT_TRUE (counter.begun.empty());
    EXPECT_EQ (rawOf (processor, row::pitch), 5.0f);
}

TEST_F (ThreadViewTest, DroppedFilesFillThePointedThreadThenTheEmptyOnes)
{
    const auto folder = homeFile ("drops");
    // The capital WAV checks that the ending is matched without regard to case.
    for (const char* name : { "first.wav", "second.WAV", "third.wav" })
        writeTone (folder.getChildFile (name), 330.0);
    folder.getChildFile ("broken.wav").replaceWithText ("not a sound");
    folder.getChildFile ("notes.txt").replaceWithText ("words");
    const auto fifo = folder.getChildFile ("pipe.wav");
    // Opening a pipe for reading blocks until something writes to it, so a view that tried to read
    // this one would hang the test. Its .wav ending gets it past a check by name alone.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto path = [&] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    // The test relies on the first slot being taken and the others empty, since that decides where
    // the later files go.
    ASSERT_NE (slotOf (processor, 0), nullptr); // TIRSA holds the first thread
    setRaw (processor, row::source, 1.0f);      // LIVE
    ProcessorGestures counter (processor);

    // Onto the third thread (y 133); the broken file and the pipe are skipped, the first
    // sound fills the pointed thread, the next ones the first empty threads.
    view.fileDragEnter ({}, 0, 0);
    EXPECT_TRUE (view.dragHover);
    // The order of the files decides the slots: first goes to the pointed index 2, second to the
    // lowest empty index 1, and third to 3, because 0 is taken. Index 4 stays empty.
    view.filesDropped ({ path ("broken.wav"), path ("pipe.wav"), path ("first.wav"), path ("notes.txt"),
                         path ("broken.wav"), path ("second.WAV"), path ("third.wav") },
                       300, 133);
    EXPECT_FALSE (view.dragHover);

    const char* expected[] { "TIRSA (FACTORY THREAD)", "second", "first", "third", nullptr };
    for (int slot = 0; slot < 5; ++slot)
    {
        const auto sound = slotOf (processor, slot);
        // Null marks the slot that must stay empty; it is tested apart because there is no name to
        // compare.
        if (expected[slot] == nullptr)
            EXPECT_EQ (sound, nullptr);
        else
            EXPECT_EQ (sound != nullptr ? sound->name : juce::String(), expected[slot]) << slot;
    }
    // The messages follow the order of loading, not of the threads, and skipped files add none.
    EXPECT_EQ (said, (std::vector<juce::String> { "THREAD 3  |  FIRST  |  UNDO BRINGS BACK WHAT WAS THERE",
                                                  "THREAD 2  |  SECOND  |  UNDO BRINGS BACK WHAT WAS THERE",
                                                  "THREAD 4  |  THIRD  |  UNDO BRINGS BACK WHAT WAS THERE" }));
    EXPECT_EQ (rawOf (processor, row::source), 0.0f); // back to SAMPLE, in one gesture
    EXPECT_EQ (counter.begun[indexOf (row::source)], 1);
    EXPECT_EQ (counter.ended[indexOf (row::source)], 1);

    // With one thread left, a second good file fills it and the rest are ignored.
    said.clear();
    // y 30 is above the strands and counts as the first thread, whose sound is replaced although
    // it is taken. Index 4 is then the only empty slot, so the third file has nowhere to go.
    view.filesDropped ({ path ("third.wav"), path ("first.wav"), path ("second.WAV") }, 300, 30);
    EXPECT_EQ (slotOf (processor, 0)->name, "third");
    EXPECT_EQ (slotOf (processor, 4)->name, "first");
    EXPECT_EQ (said.size(), 2u);

    // Every load is its own step: undo brings back what was there.
    processor.undoManager.undo();
    // One undo removes just the last load, which leaves index 4 empty again.
    EXPECT_EQ (slotOf (processor, 4), nullptr);
}

TEST_F (ThreadViewTest, OnlySoundFilesInterestTheView)
{
    struct Case { juce::StringArray files; bool wanted; };
    // One sound file among others is enough to accept the drag, while an empty list or a name
    // without an ending is not. None of these paths has to exist, as the name alone decides.
    const Case cases[] {
        { {}, false },
        { { "/a/notes.txt", "/a/picture.png" }, false },
        { { "/a/noextension" }, false },
        { { "/a/notes.txt", "/a/loop.FLAC" }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (view.isInterestedInFileDrag (c.files), c.wanted) << c.files.joinIntoString (",");
    for (const char* extension : { "wav", "aif", "AIFF", "flac", "ogg", "Mp3", "m4a", "caf" })
        EXPECT_TRUE (view.isInterestedInFileDrag ({ juce::String ("/x/y.") + extension })) << extension;
}

TEST (ThreadViewTexts, HintsAndLabelsSayWhatEachPlaceDoes)
{
    // A middle dot between double spaces, built from UTF-8 bytes because a plain char literal
    // given to juce::String is taken as ASCII.
    const juce::String dot = juce::CharPointer_UTF8 ("  \xc2\xb7  ");
    EXPECT_EQ (ThreadView::hintFor (Zone::outside), "DROP A SOUND FILE ON A THREAD: IT FILLS IT");
    EXPECT_EQ (ThreadView::hintFor (Zone::wind), "THE WIND" + dot + "SIDEWAYS: SPRAY" + dot + "UP: DENSITY");
    EXPECT_EQ (ThreadView::hintFor (Zone::threadLevel), "THAT THREAD'S LEVEL" + dot + "UP AND DOWN" + dot + "DOUBLE-CLICK: 80 %");
    EXPECT_TRUE (ThreadView::hintFor (Zone::threads).endsWith ("DOUBLE-CLICK: ESCARCHA"));
    EXPECT_TRUE (ThreadView::hintFor (Zone::sun).endsWith ("WHEEL: RESONANCE  (COLOR COMES ON)"));

    Sample sound;
    sound.name = juce::CharPointer_UTF8 ("canción");
    using Kind = ThreadView::Label::Kind;
    // armed says whether this row is the one to record into; state and seconds describe the take
    // as a whole.
    struct Case { int row; const Sample* sound; const char* remembered; bool armed; int state; float seconds; const char* text; Kind kind; };
    // Rows count from 0 and labels from 1. Recording outranks a loaded sound, but only on the
    // armed row: the last case has a take running and still shows the name. A remembered path
    // without a sound is shown as missing, by file name and not by folder. Seconds are cut to one
    // decimal, 3.42 to 3.4.
    const Case cases[] {
        { 1, &sound, "", false, 0, 0, "2  CANCI\xc3\x93N", Kind::loaded },
        { 2, nullptr, "/music/lost file.wav", false, 0, 0, "3  MISSING: LOST FILE.WAV", Kind::missing },
        { 3, nullptr, "", false, 0, 0, "4  +  DROP A SOUND OR CLICK", Kind::empty },
        { 1, &sound, "", true, take::waiting, 0, "2  REC  WAITING FOR SOUND", Kind::recording },
        { 1, nullptr, "", true, take::recording, 3.42f, "2  REC  3.4 S", Kind::recording },
        { 1, &sound, "", false, take::recording, 3.42f, "2  CANCI\xc3\x93N", Kind::loaded }, // not the armed thread
    };
    for (const auto& c : cases)
    {
        const auto label = ThreadView::labelFor (c.row, c.sound, c.remembered, c.armed, c.state, c.seconds);
        EXPECT_EQ (label.text, juce::String (juce::CharPointer_UTF8 (c.text)));
        EXPECT_EQ (label.kind, c.kind) << c.text;
    }
}
