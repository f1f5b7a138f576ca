// The pad engine's tick on a scripted clock: axes moving targets, touches and their gestures,
// the corner blend, DRIVE free and with the song, a replaced state and the foreground.
#include "pad/PadFixture.h"

#include <thread>

using namespace vorn::tessiva;
using vorn::test::GestureCounter;
using vorn::test::PadFixture;

namespace
{
// The targets of X, Y, Z and W in that order under the default settings. A touch opens a gesture
// on all four, even when only one axis moves.
const char* const threadTargets[] { "position", "size", "spray", "density" };
}

// The axis rests at 0.5, so this is a move of about 0.0000005. It must be treated as noise: no
// repaint count, no target change and no gesture.
TEST_F (PadFixture, AMoveBelowTheThresholdMovesNothing)
{
    GestureCounter gestures (pad.targetable);
    const int changesBefore = pad.changes;
    const float position = value (row::position);

    setAxis (0, 0.5000005f);
    tick();
    EXPECT_EQ (pad.changes, changesBefore);
    EXPECT_EQ (value (row::position), position);
    EXPECT_FALSE (pad.touching);
    EXPECT_EQ (gestures.totalBegins(), 0);
}

// Follows one touch from its first move to its release. Hosts need a matching begin and end for
// each target, so both are counted.
TEST_F (PadFixture, AnAxisMovesItsTargetWithinOneTickAndTheTouchEndsOnceAfterARest)
{
    GestureCounter gestures (pad.targetable);
    const int changesBefore = pad.changes;

    setAxis (1, 0.8f);
    tick();
    EXPECT_NEAR (value (row::size), 0.8f, 1.0e-6f);
    EXPECT_GT (pad.changes, changesBefore);
    EXPECT_TRUE (pad.touching);
    for (const char* id : threadTargets)
    {
        EXPECT_EQ (gestures.begins (id), 1) << id;
        EXPECT_EQ (gestures.ends (id), 0) << id;
    }

    struct Step { double after; int ends; };
    // The steps add up to 200, 400, 401 and 1401 ms after the move. The touch is still open at
    // exactly 400 ms and closes just beyond it. The last step shows that a further second ends
    // nothing twice.
    const Step steps[] { { 200.0, 0 }, { 200.0, 0 } /* 400 ms: not yet */, { 1.0, 1 }, { 1000.0, 1 } };
    for (const auto& step : steps)
    {
        later (step.after);
        for (const char* id : threadTargets)
            EXPECT_EQ (gestures.ends (id), step.ends) << id;
    }
    EXPECT_FALSE (pad.touching);
    EXPECT_TRUE (pad.touched.empty());
    EXPECT_EQ (gestures.totalBegins(), 4);
}

// A touch stays open as long as moves keep coming, and its gestures are counted by target, not by
// axis.
TEST_F (PadFixture, MovesKeepOneTouchOpenAndAxesSharingATargetLetTheLastWin)
{
    GestureCounter gestures (pad.targetable);
    pad.set ("t3", "size"); // W moves SIZE as Y does

    for (int step = 1; step <= 10; ++step)
    {
        setAxis (1, 0.5f + 0.03f * (float) step);
        // 300 ms is under the 400 ms rest, and each move starts the wait again. The ten moves
        // therefore span 3 seconds within one gesture.
        world->advance (300.0);
        tick();
    }
    EXPECT_EQ (gestures.begins ("size"), 1);
    EXPECT_EQ (gestures.ends ("size"), 0) << "300 ms between moves is no rest";
    EXPECT_EQ (gestures.begins ("density"), 0) << "W no longer moves DENSITY";

    // Both axes now drive SIZE in the same tick. They are applied in axis order, so W's 0.9
    // overwrites Y's 0.2.
    setAxis (1, 0.2f);
    setAxis (3, 0.9f);
    tick();
    EXPECT_NEAR (value (row::size), 0.9f, 1.0e-6f);
}

// The change count must still rise so that the display can follow the dot, while targets, gestures
// and DRIVE stay still.
TEST_F (PadFixture, WithThePadOffAxisMovesAreShownButMoveNothing)
{
    GestureCounter gestures (pad.targetable);
    pad.set ("on", false);
    pad.setDrive (true);
    const int changesBefore = pad.changes;
    const float position = value (row::position);

    setAxis (0, 0.9f);
    later (16.0);
    EXPECT_GT (pad.changes, changesBefore);
    EXPECT_EQ (value (row::position), position);
    EXPECT_EQ (gestures.totalBegins(), 0);

    // 320 ms would be a visible part of a turn if DRIVE were running.
    for (int i = 0; i < 20; ++i)
        later (16.0);
    EXPECT_FLOAT_EQ (axis (0), 0.9f) << "DRIVE does not run";
    EXPECT_EQ (pad.phase, 0.0);
}

TEST_F (PadFixture, CornersBlendTowardsTheirGoalsFromWhereTheTouchFoundThem)
{
    pad.applyTemplate (factory ("THAW"), false); // size up, density down, spray down, spaceMix up
    // Corner order is top-left, top-right, bottom-left, bottom-right, and the goals and weights
    // below use the same order.
    const int rows[] { row::size, row::density, row::spray, row::spaceMix };
    const float goals[] { 1.0f, 0.0f, 0.0f, 1.0f };

    // This first move opens the touch, and that is when the start values are captured. The blends
    // below are measured from them.
    setAxis (0, 0.3f);
    setAxis (1, 0.3f);
    tick();
    ASSERT_TRUE (pad.touching);
    // The engine lists touched targets by its own index, so each is matched to its corner by
    // parameter pointer.
    std::array<float, 4> start {};
    for (const auto& k : pad.touched)
        for (int i = 0; i < 4; ++i)
            if (pad.targetable[(size_t) k.target] == processor.params[(size_t) rows[i]])
                start[(size_t) i] = k.start;

    struct Case { float x, y; std::array<float, 4> weights; };
    // Each weight is the product of the distances from the opposite edges: top-left is (1 - x) *
    // y, which gives 1 at (0, 1) and 0.25 in the middle.
    const Case cases[] {
        { 0.0f, 1.0f, { 1.0f, 0.0f, 0.0f, 0.0f } },        // top-left: SIZE all the way, the rest as found
        { 0.5f, 0.5f, { 0.25f, 0.25f, 0.25f, 0.25f } },    // the middle: a quarter of the way each
        { 1.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 1.0f } },        // bottom-right: SPACE SEND only
    };
    // The cases don't depend on their order. Each tick blends from the captured start and not from
    // the last value, so nothing builds up as the dot travels.
    for (const auto& c : cases)
    {
        setAxis (0, c.x);
        setAxis (1, c.y);
        tick();
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (value (rows[i]), start[i] + c.weights[i] * (goals[i] - start[i]), 1.0e-5f)
                << "at " << c.x << ", " << c.y << " corner " << i;
    }

    const float spray = value (row::spray);
    setAxis (2, 0.7f); // Z alone moves nothing in CORNERS
    tick();
    EXPECT_EQ (value (row::spray), spray);
}

// With one target on two corners, both pulls have to be added from the same start. Applying them
// one after the other would let the second act on the first one's result.
TEST_F (PadFixture, TwoCornersOnOneTargetPullItBetweenTheirGoals)
{
    vorn::pad::Template tug;
    tug.name = "TUG";
    tug.corners = true;
    tug.c = { "tone", "tone", "", "" };
    tug.d = { false, true, false, false }; // top-left pulls up, top-right down
    pad.applyTemplate (tug, false);

    struct Case { float start; float x; float expected; };
    // Worked for the last case: 0.2 + 0.75 * (1 - 0.2) + 0.25 * (0 - 0.2) = 0.2 + 0.6 - 0.05 =
    // 0.75. With y at 1 the two weights add up to 1, so the start cancels out.
    const Case cases[] { { 0.5f, 0.5f, 0.5f }, { 0.2f, 0.5f, 0.5f }, { 0.2f, 0.25f, 0.75f } };
    for (const auto& c : cases)
    {
        // Without closing the touch, the next case would go on blending from the previous case's
        // start value.
        pad.endTouch();
        setValue (row::tone, c.start);
        setAxis (0, 0.1f);
        setAxis (1, 0.0f); // bottom: neither corner pulls yet
        tick();
        // Confirms that opening the touch on the bottom edge left the value alone, so the start is
        // the one the case names.
        EXPECT_NEAR (value (row::tone), c.start, 1.0e-5f);
        setAxis (0, c.x);
        setAxis (1, 1.0f);
        tick();
        // Pulled up by 1 - x and down by x from the same start, it lands at 1 - x.
        EXPECT_NEAR (value (row::tone), c.expected, 1.0e-5f) << "from " << c.start << " at x " << c.x;
    }
}

TEST_F (PadFixture, DriveCirclesOnItsOwnClock)
{
    pad.set ("shape", 0);
    pad.set ("rate", 2);   // a turn of 4 beats: 2 s at 120 BPM
    pad.setDrive (true);   // centre (0.5, 0.5), size 0.7

    struct Step { double after; float x, y; };
    // At 2 seconds a turn, 250 ms is an eighth: both axes are then at 0.5 + 0.35 * 0.7071, about
    // 0.747. The steps add up to one whole turn, ending where it began.
    const Step steps[] { { 0.0, 0.85f, 0.5f }, { 250.0, 0.5f + 0.35f * 0.70710678f, 0.5f + 0.35f * 0.70710678f },
                         { 250.0, 0.5f, 0.85f }, { 500.0, 0.15f, 0.5f }, { 1000.0, 0.85f, 0.5f } };
    double elapsed = 0.0;
    for (const auto& step : steps)
    {
        // The clock moves in ticks of 10 ms, as a running timer would.
        for (double t = 0.0; t < step.after; t += 10.0)
            later (10.0);
        // The loop above runs no ticks for a step of 0 ms, yet the dot needs one to appear at its
        // starting point.
        if (step.after == 0.0)
            tick();
        elapsed += step.after;
        EXPECT_NEAR (axis (0), step.x, 1.0e-5f) << elapsed << " ms";
        EXPECT_NEAR (axis (1), step.y, 1.0e-5f) << elapsed << " ms";
    }
    // The dot travels about 0.011 in a 10 ms tick (2 * pi * 0.35 over 200 ticks), so 0.02 allows
    // for one tick of lag.
    EXPECT_NEAR (value (row::size), axis (1), 0.02f) << "the targets follow the dot a tick behind";
    EXPECT_TRUE (pad.touching) << "DRIVE keeps its touch open";

    // Ends the touch at once, with no tick and no 400 ms rest.
    pad.setDrive (false);
    EXPECT_FALSE (pad.touching);
}

// While the song plays, the dot's place comes from the song position alone, so jumps in the song
// move it directly. The free phase is kept aside for when the song stops.
TEST_F (PadFixture, DriveFollowsTheSongWhileItPlaysAndRunsOnWhenItStops)
{
    pad.set ("rate", 2);
    pad.setDrive (true);
    // 250 ms at 120 BPM is half a beat, and half a beat of a 4-beat turn is 0.125.
    later (250.0); // a free-running eighth of a turn first
    const double freePhase = pad.phase;
    ASSERT_NEAR (freePhase, 0.125, 1.0e-9);

    pad.songPlaying = true;
    struct Case { double ppq; float x, y; };
    // Position over 4 beats gives the turn: 1 is a quarter (top), 3 is three quarters (bottom) and
    // -2 is half a turn back (left).
    const Case cases[] { { 1.0, 0.5f, 0.85f }, { 3.0, 0.5f, 0.15f } /* relocated */, { -2.0, 0.15f, 0.5f } /* a count-in */ };
    for (const auto& c : cases)
    {
        pad.songPpq = c.ppq;
        later (16.0);
        EXPECT_NEAR (axis (0), c.x, 1.0e-5f) << c.ppq;
        EXPECT_NEAR (axis (1), c.y, 1.0e-5f) << c.ppq;
    }
    EXPECT_EQ (pad.phase, freePhase) << "the song does not move the free phase";

    pad.songPlaying = false;
    // At 60 BPM, 250 ms is a quarter beat, or 0.0625 of a turn. The phase goes on from the kept
    // 0.125 to 0.1875.
    pad.songBpm = 60.0;
    later (250.0);
    EXPECT_NEAR (pad.phase, freePhase + 0.25 * 1.0 / 4.0, 1.0e-9);
}

// A tick that comes very late must not throw the dot far along its path, so the elapsed time is
// capped.
TEST_F (PadFixture, ALongStallAdvancesDriveByAQuarterSecondAtMost)
{
    pad.setDrive (true);
    // Of the 5 seconds only 0.25 count: 0.5 beats at 120 BPM, or 0.125 of a turn. The next 100 ms
    // are below the cap and add their full 0.05.
    later (5000.0);
    EXPECT_NEAR (pad.phase, 0.25 * 2.0 / 4.0, 1.0e-9);
    later (100.0);
    EXPECT_NEAR (pad.phase, 0.125 + 0.1 * 2.0 / 4.0, 1.0e-9);
}

TEST_F (PadFixture, HoldingThePadPausesDriveAndKeepsTheTouchOpen)
{
    pad.setDrive (true);
    later (16.0);
    later (16.0); // the dot moved in the tick before; this one moves the targets
    ASSERT_TRUE (pad.touching);
    pad.held = true;
    const double phase = pad.phase;
    // 1.6 seconds without a move is four times the rest that would otherwise end the touch.
    for (int i = 0; i < 100; ++i)
        later (16.0);
    EXPECT_EQ (pad.phase, phase);
    EXPECT_TRUE (pad.touching);
}

// DRIFT is built from legs between goals around a centre, and the centre is wherever the dot was
// when DRIVE was switched on. Size 1.0 gives a reach of 0.5 each way.
TEST_F (PadFixture, DriftStartsAtTheCentreAndWandersWithinItsReach)
{
    pad.set ("shape", 5);
    pad.set ("size", 1.0);
    setAxis (0, 0.9f);
    setAxis (1, 0.1f);
    tick();
    pad.setDrive (true);
    tick();
    // The first tick must leave the dot in place, so that switching DRIFT on makes no jump.
    EXPECT_NEAR (axis (0), 0.9f, 1.0e-6f);
    EXPECT_NEAR (axis (1), 0.1f, 1.0e-6f);
    EXPECT_EQ (pad.driftFrom, juce::Point<float> (0.9f, 0.1f));

    int legs = 0, lastLeg = pad.driftStep;
    // 32 seconds in 16 ms ticks, enough to cross many legs.
    for (int i = 0; i < 2000; ++i)
    {
        later (16.0);
        ASSERT_TRUE (juce::isPositiveAndNotGreaterThan (axis (0), 1.0f) && juce::isPositiveAndNotGreaterThan (axis (1), 1.0f));
        // Measured on the goal, which lies within half the size of the centre. With a centre of
        // 0.9 that reach alone would pass 1, so the dot is checked separately against the pad's
        // edges.
        ASSERT_LE (std::abs (pad.driftTo.x - 0.9f), 0.5f + 1.0e-6f);
        ASSERT_LE (std::abs (pad.driftTo.y - 0.1f), 0.5f + 1.0e-6f);
        if (pad.driftStep != lastLeg)
        {
            ++legs;
            lastLeg = pad.driftStep;
        }
    }
    EXPECT_GT (legs, 20);

    // Before the song's start a leg glides like any other, never from a stale point.
    pad.songPlaying = true;
    // Just below zero, where counting legs by rounding down would give -1. The check below
    // requires the engine to hold some other leg number there.
    pad.songPpq = -0.5;
    pad.setDrive (false);
    setAxis (0, 0.5f);
    setAxis (1, 0.5f);
    tick();
    // Switching off and on again takes the new centre, so the leg must start from (0.5, 0.5) and
    // not from the earlier 0.9 and 0.1.
    pad.setDrive (true);
    later (16.0);
    EXPECT_NE (pad.driftStep, -1);
    EXPECT_NEAR (axis (0), 0.5f, 0.5f);
    EXPECT_EQ (pad.driftFrom, juce::Point<float> (0.5f, 0.5f));
}

// Loading a state changes axes and targets together. If the tick took the restored axes for moves,
// it would overwrite the restored targets.
TEST_F (PadFixture, AReplacedStateEndsTheTouchAndMovesNoTarget)
{
    GestureCounter gestures (pad.targetable);
    setAxis (1, 0.8f);
    tick();
    ASSERT_TRUE (pad.touching);

    auto restored = processor.apvts.copyState();
    for (auto child : restored)
    {
        // The tree holds values in each parameter's own units, which is why size is 300 here and
        // is converted back for the check.
        if (child["id"] == "padX") child.setProperty ("value", 0.2f, nullptr);
        if (child["id"] == "padY") child.setProperty ("value", 0.3f, nullptr);
        if (child["id"] == "size") child.setProperty ("value", 300.0f, nullptr);
    }
    restored.removeChild (restored.getChildWithName ("PAD"), nullptr);
    processor.apvts.replaceState (restored);
    // Read before the tick, so it is known to come from the restored state and can show that the
    // tick didn't alter it.
    const float size = value (row::size);
    EXPECT_NEAR (processor.params[row::size]->convertFrom0to1 (size), 300.0f, 0.01f);

    tick();
    EXPECT_FALSE (pad.touching);
    EXPECT_TRUE (pad.touched.empty());
    for (const char* id : threadTargets)
        EXPECT_EQ (gestures.ends (id), 1) << id << ": no host is left inside a gesture";
    EXPECT_EQ (value (row::size), size) << "the restored Y is not a move";
    // DRIVE's centre follows the restored axes, so starting it later circles around the loaded
    // position.
    EXPECT_FLOAT_EQ (pad.centreX, 0.2f);
    EXPECT_FLOAT_EQ (pad.centreY, 0.3f);
    EXPECT_EQ (pad.templateName(), "THE THREAD") << "a state without pad settings starts as THE THREAD";

    // An ordinary move afterwards shows that the engine compares against the restored axes and
    // still has its targets.
    setAxis (1, 0.6f);
    tick();
    EXPECT_NEAR (value (row::size), 0.6f, 1.0e-6f) << "the engine follows the new state";
}

TEST_F (PadFixture, TheBackgroundClosesMenusAndLowersFloatingWindowsOnce)
{
    juce::Component floating, plain, hidden;
    // Held by pointer so that it can be destroyed while the engine still remembers it as lowered.
    auto doomed = std::make_unique<juce::Component>();
    for (auto* c : { &floating, &plain, doomed.get() })
        c->setVisible (true);
    floating.setAlwaysOnTop (true);
    hidden.setAlwaysOnTop (true);
    doomed->setAlwaysOnTop (true);
    // Four cases: floating and visible, visible but not floating, floating but hidden, and one
    // that disappears while in the background.
    world->windows = { &floating, &plain, &hidden, doomed.get() };

    world->foreground = false;
    // Two ticks in the background, because the work belongs to the change of state and must not be
    // repeated on each tick.
    tick();
    tick();
    EXPECT_EQ (world->dismissals, 1);
    EXPECT_FALSE (floating.isAlwaysOnTop());
    EXPECT_FALSE (plain.isAlwaysOnTop());
    EXPECT_TRUE (hidden.isAlwaysOnTop()) << "a hidden window is left alone";
    // Only the floating window and the doomed one were lowered. The plain one isn't recorded, or
    // the return would wrongly raise it.
    EXPECT_EQ (pad.loweredWindows.size(), 2u);

    world->windows = { &floating, &plain, &hidden };
    // The window leaves the scripted list before it is destroyed, but the engine's record of
    // lowered windows still has it. The return must cope with that.
    doomed.reset();
    world->foreground = true;
    tick();
    EXPECT_TRUE (floating.isAlwaysOnTop());
    EXPECT_FALSE (plain.isAlwaysOnTop());

    // Someone else lowers the window after the return. The engine must have dropped its record by
    // now, or this tick would raise it again.
    floating.setAlwaysOnTop (false);
    tick();
    EXPECT_FALSE (floating.isAlwaysOnTop()) << "restored once per return";

    world->foreground = false;
    tick();
    EXPECT_EQ (world->dismissals, 2) << "each visit to the background closes menus once";
}

// Quiet must not silence the whole pad. The panel marks its own axis as already seen, and a move
// on another axis in the same tick still has to reach its target.
TEST_F (PadFixture, WhileThePanelWritesQuietlyMovesFromElsewhereStillCount)
{
    pad.quiet = true;
    // The panel's own write, with its bookkeeping: the engine sees no move.
    setAxis (0, 0.3f);
    // The tick finds moves by comparing each axis with its last value. Making them equal hides
    // this write; Y is left unequal and counts as a move.
    pad.last[0] = axis (0);
    // Meanwhile a MIDI link or the host moves Y.
    setAxis (1, 0.7f);
    const float position = value (row::position);
    tick();
    pad.quiet = false;

    EXPECT_EQ (value (row::position), position);
    EXPECT_NEAR (value (row::size), 0.7f, 1.0e-6f);
}

// Writes come from a second thread while this one ticks. Values in between may be missed, but the
// last one must arrive.
TEST_F (PadFixture, AxisMovesFromTheAudioThreadReachTheTargets)
{
    std::atomic<bool> done { false };
    std::thread audio ([this, &done] {
        for (int i = 0; i < 5000; ++i)
            setAxis (1, (float) (i % 100) / 100.0f);
        // The flag is set only after this write, so the loop below can't finish before the final
        // value is in place.
        setAxis (1, 0.25f);
        done = true;
    });
    while (! done)
        later (1.0);
    audio.join();
    // The flag may have been set after the last tick read the axis, so one more tick picks up the
    // final value.
    later (1.0);
    EXPECT_NEAR (value (row::size), 0.25f, 1.0e-6f);
}
