/*
 * Drives the map view through its mouse handlers, keys and timer callback, and checks the effect
 * on the processor, the engine and the messages it says. Most tests first listen to six short
 * tones, after which the view holds stones that can be pressed. Pressing a stone asks the
 * processor for a preview, the timer callback hands it to the engine once it is loaded, and with
 * REC on the same press also starts a take. Usually no audio block runs, so a command stays where
 * the view left it, or the test plays the engine's part. One test runs real blocks to take a
 * recording from press to thread.
 */
#include "views/MapView.h"

#include "processor/VornTessivaProcessor.h"
#include "support/ViewHarness.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;
using namespace vorn::test;
using ui::MapView;

namespace
{

// Keeps the message loop running in 5 ms slices, so asynchronous work can arrive during the wait.
// The condition is asked once more at the end, so it must stay true once it has become true, and
// it may be called many times.
bool waitFor (const std::function<bool()>& done, int milliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

// A MAP of six tones from dark to bright, the view at the editor's size (576 x 262).
struct MapViewTest : ::testing::Test
{
    juce::File folder = homeFile ("sounds");
    std::unique_ptr<VornTessivaProcessor> owner;
    VornTessivaProcessor* processor = nullptr;
    std::unique_ptr<MapView> view;
    // Collects the view's messages in order, so tests can check both the wording and how often it
    // spoke.
    std::vector<juce::String> said;

    // The settings go first, before the processor and the view exist, so that no folder from an
    // earlier test is taken up. The six files are only written here; listening starts when a test
    // calls listen.
    MapViewTest()
    {
        settingsFile().deleteFile(); // no remembered folder
        for (int i = 0; i < 6; ++i)
            writeTone (folder.getChildFile ("tone " + juce::String (i) + ".wav"), 150.0 * (i + 1), 0.2 + 0.1 * i, 0.2 * i);
        owner = std::make_unique<VornTessivaProcessor>();
        processor = owner.get();
        view = std::make_unique<MapView> (*processor);
        view->setSize (576, 262);
        view->say = [this] (const juce::String& s) { said.push_back (s); };
    }

    // Members are destroyed in reverse order, which would end the message list before the view
    // whose callback writes to it. Resetting the view here lets it go while the list and the
    // processor are still alive.
    ~MapViewTest() override { view.reset(); }

    // Waits until the map is idle and has counted all six files, then calls the timer callback so
    // the view takes over the stones. A failed assertion in here leaves just this helper, not the
    // test that called it.
    void listen()
    {
        processor->map.setFolder (folder, true);
        ASSERT_TRUE (waitFor ([&] { return processor->map.idle.load() && processor->map.found.load() == 6; }));
        view->timerCallback();
        ASSERT_EQ (view->stones.size(), 6u);
    }

    // Valid while the view keeps its 576 x 262 size, since the size is written in here.
    juce::Point<float> pixelOf (int stone) const
    {
        const auto& s = view->stones[(size_t) stone];
        return MapView::toPixel ({ s.x, s.y }, 576.0f, 262.0f);
    }

    juce::String nameOf (int stone) const
    {
        return juce::File (view->stones[(size_t) stone].path).getFileNameWithoutExtension().toUpperCase();
    }

    // Reads the engine's preview under its lock and returns a shared pointer, so the sample stays
    // alive after the lock is released.
    std::shared_ptr<const Sample> pending()
    {
        const juce::SpinLock::ScopedLockType lock (processor->engine.slotLock);
        return processor->engine.audition;
    }

    // These three call the handlers directly, so a press takes effect before the next line. A
    // release is sent with no button held.
    void press (juce::Point<float> p) { view->mouseDown (mouseAt (*view, p, left, p)); }
    void move (juce::Point<float> p) { view->mouseDrag (mouseAt (*view, p, left)); }
    void release (juce::Point<float> p) { view->mouseUp (mouseAt (*view, p, {})); }
};

} // namespace

TEST (MapViewGeometry, PixelsAndMapPointsMeetOnThePlane)
{
    EXPECT_EQ (MapView::plane (576, 262), juce::Rectangle<float> (14, 32, 548, 208));
    // Map y grows upward while pixel y grows downward, so the map's origin is the plane's bottom
    // left corner: y = 32 + 208 = 240.
    EXPECT_EQ (MapView::toPixel ({ 0, 0 }, 576, 262), juce::Point<float> (14, 240));
    EXPECT_EQ (MapView::toPixel ({ 1, 1 }, 576, 262), juce::Point<float> (562, 32));
    // (288 - 14) / 548 and (240 - 136) / 208 are both 0.5.
    EXPECT_EQ (MapView::toMap ({ 288, 136 }, 576, 262), juce::Point<float> (0.5f, 0.5f));
    EXPECT_EQ (MapView::toMap ({ 2, 300 }, 576, 262), juce::Point<float> (0, 0)); // clamped
    EXPECT_EQ (MapView::toMap ({ 100, 100 }, 20, 40), juce::Point<float> (0, 0)); // no plane at all
    EXPECT_EQ (MapView::chip (0, 576), juce::Rectangle<int> (338, 6, 18, 18));
    // Chips are 20 px apart and 18 wide, so the fifth starts at 338 + 4 * 20 = 418.
    EXPECT_EQ (MapView::chip (4, 576), juce::Rectangle<int> (418, 6, 18, 18));

    struct Case { float seconds, radius; };
    // The radius starts at 1.6 for no length at all and has reached its limit of 4 by 8 seconds.
    for (const auto c : { Case { 0, 1.6f }, Case { 2, 2.8f }, Case { 8, 4 }, Case { 30, 4 } })
        EXPECT_NEAR (MapView::stoneRadius (c.seconds), c.radius, 1e-5f) << c.seconds;
}

TEST_F (MapViewTest, KeysSitAtTheTopRight)
{
    view->resized();
    EXPECT_EQ (view->folderKey.getBounds(), juce::Rectangle<int> (504, 6, 64, 18));
    EXPECT_EQ (view->recKey.getBounds(), juce::Rectangle<int> (450, 6, 48, 18));
    EXPECT_EQ (view->folderKey.getProperties()["style"].toString(), "pill");
    view->setSize (10, 100);
    // A width below 16 is laid out as 16, which puts the key at -56. At the normal size the same
    // 72 px give 576 - 72 = 504.
    EXPECT_EQ (view->folderKey.getX(), 16 - 72);
}

// A chip lies above the plane, so the press must not begin a drag, a preview or a message.
TEST_F (MapViewTest, AChipOnlyChoosesTheIntoThread)
{
    listen();
    press (MapView::chip (3, 576).toFloat().getCentre());
    release (MapView::chip (3, 576).toFloat().getCentre());
    EXPECT_EQ (view->target, 3);
    EXPECT_FALSE (view->dragging);
    EXPECT_EQ (processor->auditionIndex, -1);
    EXPECT_TRUE (said.empty());
}

TEST_F (MapViewTest, DraggingHearsEachStoneOncePerVisit)
{
    listen();
    // The plane's 8 px margin counts as the plane, clamped to its edge.
    press ({ 8, 26 });
    EXPECT_TRUE (view->dragging);
    ASSERT_EQ (view->trail.size(), 1u);
    EXPECT_EQ (view->trail.back(), juce::Point<float> (0, 1));
    release ({ 8, 26 });

    const auto a = pixelOf (0), b = pixelOf (5);
    press (a);
    EXPECT_EQ (processor->auditionIndex, 0);
    // Two small moves stay on the same stone and must not start it again.
    move (a + juce::Point<float> (3, 0));
    move (a + juce::Point<float> (0, 2));
    // Picks a spot near the opposite side, so the drag really leaves the stone. The trip is made
    // if no stone happens to lie there.
    const auto away = juce::Point<float> (a.x < 288 ? 560.0f : 16.0f, a.y < 136 ? 238.0f : 34.0f);
    if (view->stoneAt (away) < 0)
    {
        move (away);
        move (a);
    }
    // Crossing the bare plane and coming back to the same stone does not count as a new visit; it
    // takes another stone in between.
    ASSERT_EQ (said.size(), 1u);
    EXPECT_EQ (said[0], "MAP  |  " + nameOf (0) + "  |  DOUBLE-CLICK: ON THREAD 1");

    move (b);
    move (a); // heard again after another one
    EXPECT_EQ (said.size(), 3u);
    EXPECT_EQ (processor->auditionIndex, 0);

    release (a);
    EXPECT_EQ (processor->auditionIndex, -1);
    EXPECT_EQ (pending(), nullptr);
    EXPECT_TRUE (processor->engine.auditionChanged);
    // Forgetting the last stone at release is what lets the next press sound the same one again.
    EXPECT_EQ (view->lastHeard, -1);
}

TEST_F (MapViewTest, AWaitingPreviewIsHandedOverByTheTimer)
{
    listen();
    press (pixelOf (2));
    // The press leaves the preview waiting while its sound loads. The timer callback is repeated
    // until nothing waits any more, and then the engine holds the sample.
    ASSERT_TRUE (waitFor ([&] { view->timerCallback(); return processor->auditionWaiting < 0; }));
    ASSERT_NE (pending(), nullptr);
    EXPECT_EQ (pending()->path, view->stones[2].path);
}

TEST_F (MapViewTest, RecordingFromTheMap)
{
    // REC without stones: a press previews nothing and starts no take.
    view->recKey.setToggleState (true, juce::sendNotificationSync); // as a click does
    ASSERT_TRUE (view->recordArmed);
    press ({ 288, 136 });
    release ({ 288, 136 });
    EXPECT_EQ (processor->armedSlot, -1);
    // No sounds have been listened to yet, so there is nothing to record and no thread may stay
    // armed.
    EXPECT_EQ (processor->engine.recordCommand.load(), take::none);

    listen();
    view->target = 2;
    press (pixelOf (1));
    EXPECT_TRUE (view->recording);
    EXPECT_EQ (processor->armedSlot, 2);
    EXPECT_FALSE (processor->recordFromInput);
    // No audio block runs in this test, so the command stays readable until the test clears it.
    EXPECT_EQ (processor->engine.recordCommand.load(), take::startHeard);
    ASSERT_EQ (said.size(), 1u);
    EXPECT_EQ (said[0], "MAP  |  " + nameOf (1) + "  |  RECORDING INTO THREAD 3");

    // The engine took the start: letting go keeps the take and leaves the preview sounding.
    processor->engine.recordCommand.store (take::none);
    processor->engine.recordState.store (take::recording);
    release (pixelOf (1));
    EXPECT_FALSE (view->recording);
    EXPECT_EQ (processor->engine.recordCommand.load(), take::stopAndKeep);
    // Unlike a release without REC, this one leaves the preview index as it was.
    EXPECT_EQ (processor->auditionIndex, 1);

    // Let go before the engine began the take: the recorder is reset, no thread stays armed.
    processor->engine.recordState.store (take::idle);
    press (pixelOf (3));
    release (pixelOf (3));
    EXPECT_EQ (processor->engine.recordCommand.load(), take::discard);
    EXPECT_EQ (processor->armedSlot, -1);

    // Double-clicking with REC on puts nothing on a thread.
    const auto before = slotOf (*processor, 2);
    view->mouseDoubleClick (mouseAt (*view, pixelOf (3), left, pixelOf (3), 2));
    EXPECT_EQ (slotOf (*processor, 2), before);
}

// Takes end to end: the audio blocks run, the release keeps the take, the timer writes it.
TEST_F (MapViewTest, EveryPressSoundsTheStoneUnderItAlsoWhereTheLastTakeEnded)
{
    listen();
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Runs whole blocks of 512 samples: 0.6 s is 56.25 blocks, rounded to 56, and 0.05 s becomes
    // 5. The buffer is cleared each time because processBlock writes its output into it, which
    // would otherwise come back as input.
    auto play = [&] (double seconds)
    {
        for (int n = 0; n < juce::roundToInt (seconds * 48000.0 / 512.0); ++n)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    };
    // The preview has to be loaded before blocks run, or the take could record silence while the
    // sound is still on its way.
    auto sounded = [&]
    {
        ASSERT_TRUE (waitFor ([&] { view->timerCallback(); return processor->auditionWaiting < 0; }));
    };
    auto peakOf = [] (const std::shared_ptr<const Sample>& s)
    {
        return s == nullptr ? 0.0f : s->buffer.getMagnitude (0, s->buffer.getNumSamples());
    };

    // The shortest tone, so each preview has ended long before the next press.
    view->target = 3;
    view->setRecord (true);
    // Holding the earlier take keeps its memory in use, so a new one cannot get the same address
    // and look like the old.
    std::shared_ptr<const Sample> last;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        press (pixelOf (0));
        sounded();
        play (0.6);
        release (pixelOf (0));
        // A few more blocks after the release let the engine act on the stop before the recording
        // is polled.
        play (0.05);
        processor->pollRecording();
        const auto taken = slotOf (*processor, 3);
        ASSERT_NE (taken, nullptr);
        EXPECT_NE (taken.get(), last.get()) << "a new take each time";
        EXPECT_GT (peakOf (taken), 0.01f) << "the take heard the stone";
        last = taken;
    }

    // REC off: the next press on that stone is heard too.
    view->setRecord (false);
    press (pixelOf (0));
    sounded();
    EXPECT_NE (pending(), nullptr);
    play (0.05);
    // The snapshot is shared with the audio code, so it is read under its lock.
    const juce::SpinLock::ScopedLockType lock (processor->engine.snapshotLock);
    EXPECT_TRUE (processor->engine.snapshot.auditioning);
}

TEST_F (MapViewTest, ADoubleClickPutsTheStoneOnTheIntoThreadAndMovesOnToAnEmptyOne)
{
    listen();
    // Starts the parameter away from 0, so the double-click has to change it and the single begin
    // and end of the gesture can be counted.
    setRaw (*processor, row::source, 1.0f);
    view->target = 2;
    ProcessorGestures counter (*processor);
    view->mouseDoubleClick (mouseAt (*view, pixelOf (4), left, pixelOf (4), 2));

    ASSERT_NE (slotOf (*processor, 2), nullptr);
    EXPECT_EQ (slotOf (*processor, 2)->path, view->stones[4].path);
    EXPECT_EQ (rawOf (*processor, row::source), 0.0f);
    const int source = processor->params[row::source]->getParameterIndex();
    EXPECT_EQ (counter.begun[source], 1);
    EXPECT_EQ (counter.ended[source], 1);
    EXPECT_EQ (said.back(), "THREAD 3  |  " + nameOf (4) + "  |  UNDO BRINGS BACK WHAT WAS THERE");
    // Targets count from 0 while the messages count from 1: target 2 was THREAD 3, and the next
    // one is the second thread.
    EXPECT_EQ (view->target, 1); // TIRSA holds the first thread

    // With every thread full the target stays.
    for (int slot = 0; slot < 5; ++slot)
        if (slotOf (*processor, slot) == nullptr)
            processor->loadThread (juce::File (view->stones[0].path), slot);
    view->target = 4;
    view->mouseDoubleClick (mouseAt (*view, pixelOf (5), left, pixelOf (5), 2));
    // A full thread is overwritten by the double-click; the lack of an empty one just stops the
    // target from moving on.
    EXPECT_EQ (slotOf (*processor, 4)->path, view->stones[5].path);
    EXPECT_EQ (view->target, 4);

    // Off every stone nothing happens.
    said.clear();
    view->stones.clear();
    view->mouseDoubleClick (mouseAt (*view, { 288, 136 }, left, { 288, 136 }, 2));
    EXPECT_TRUE (said.empty());
}

TEST_F (MapViewTest, TheTrailKeepsSixtyPointsAndFadesAfterRelease)
{
    press ({ 20, 40 });
    // The press and 90 moves come to 91 points, so the oldest must drop out to stay at 60. The
    // last move is at x = 20 + 5 * 89 = 465 and y = 40 + 89 % 7 = 45.
    for (int i = 0; i < 90; ++i)
        move ({ 20.0f + 5.0f * i, 40.0f + (float) (i % 7) });
    ASSERT_EQ (view->trail.size(), 60u);
    EXPECT_EQ (view->trail.back(), MapView::toMap ({ 20.0f + 5.0f * 89, 40.0f + 89 % 7 }, 576, 262));
    view->timerCallback();
    EXPECT_EQ (view->trail.size(), 60u); // still dragging
    release ({ 465, 45 });
    // After the release each tick removes one point: 59 are left after the first, none after the
    // sixtieth.
    for (int tick = 1; tick <= 60; ++tick)
    {
        view->timerCallback();
        ASSERT_EQ (view->trail.size(), 60u - (size_t) tick);
    }
}

TEST_F (MapViewTest, HidingStopsThePreviewForgetsAWaitingOneAndTurnsRecOff)
{
    view->setVisible (true);
    EXPECT_TRUE (view->isTimerRunning());
    // Set by hand to stand for a preview that is sounding and one still loading, with no files
    // needed.
    processor->auditionIndex = 2;
    processor->auditionWaiting = 2;
    view->setRecord (true);
    EXPECT_TRUE (view->recKey.getToggleState());

    view->setVisible (false);
    EXPECT_FALSE (view->isTimerRunning());
    EXPECT_EQ (processor->auditionIndex, -1);
    EXPECT_EQ (processor->auditionWaiting, -1);
    EXPECT_EQ (pending(), nullptr);
    EXPECT_TRUE (processor->engine.auditionChanged);
    EXPECT_FALSE (view->recordArmed);
    EXPECT_FALSE (view->recKey.getToggleState());
}

TEST_F (MapViewTest, ChoosingAFolderListensToItAndRemembersIt)
{
    juce::String title;
    juce::File start;
    std::function<void (const juce::File&)> answer;
    // Replaces the folder dialog: it keeps the title, the start folder and the callback, so the
    // test can answer when it likes.
    view->openChooser = [&] (const juce::String& t, const juce::File& s, std::function<void (const juce::File&)> done) {
        title = t;
        start = s;
        answer = std::move (done);
    };

    view->folderKey.triggerClick();
    // triggerClick delivers its click through the message loop, so the chooser opens a little
    // later.
    ASSERT_TRUE (waitFor ([&] { return answer != nullptr; }));
    EXPECT_EQ (title, "A folder of sounds for the MAP");
    EXPECT_EQ (start, juce::File::getSpecialLocation (juce::File::userMusicDirectory));

    answer ({}); // cancelled
    EXPECT_TRUE (said.empty());
    // The fixture deleted the settings, so a file here would mean that the cancelled choice had
    // been saved.
    EXPECT_FALSE (settingsFile().exists());

    // Set to a real count beforehand, so the reset to -1 is visible.
    view->stonesSeen = 6;
    answer (folder);
    EXPECT_EQ (processor->map.folder, folder.getFullPathName());
    EXPECT_EQ (settingsFile().loadFileAsString(), folder.getFullPathName());
    EXPECT_EQ (view->stonesSeen, -1);
    ASSERT_EQ (said.size(), 1u);
    EXPECT_EQ (said[0], "MAP  |  SOUNDS  |  LISTENING TO EVERY SOUND IN IT ...");

    // The next chooser starts in the chosen folder; an answer after the view is gone does nothing.
    answer = nullptr;
    view->chooseFolder();
    EXPECT_EQ (start, folder);
    // The test still holds the callback after the view is destroyed. Calling it must neither touch
    // the dead view nor change the map's folder.
    view.reset();
    answer (homeFile ("elsewhere"));
    EXPECT_EQ (processor->map.folder, folder.getFullPathName());
}

TEST_F (MapViewTest, HeaderAndStateLinesSayWhatAPressWillDo)
{
    EXPECT_EQ (view->headerText(), "MAP  |  NO FOLDER YET");
    listen();
    EXPECT_EQ (view->headerText(), "MAP  SOUNDS   6 SOUNDS");
    processor->map.idle.store (false);
    processor->map.analysed.store (120);
    processor->map.found.store (450);
    // The 6 stays while found says 450 and analysed 120, so the number of sounds comes from
    // neither of them.
    EXPECT_EQ (view->headerText(), "MAP  SOUNDS   6 SOUNDS   LISTENING 120 / 450");
    processor->map.leftOut.store (3);
    EXPECT_EQ (view->headerText(), "MAP  SOUNDS   6 SOUNDS   3 LEFT OUT   LISTENING 120 / 450");
    processor->map.leftOut.store (0);
    processor->map.idle.store (true);
    folder.deleteRecursively();
    // A folder that has vanished from disk reads like none chosen, although the map was never told
    // of the change.
    EXPECT_EQ (view->headerText(), "MAP  |  NO FOLDER YET");

    // Input takes name the armed thread, so 1 gives THREAD 2. A take of what is heard names the
    // view's target instead: armed is 4 in the third case, yet the text says THREAD 1 because the
    // target is still 0. Seconds are shown to one decimal, 3.44 as 3.4.
    struct Case { int state; bool input; int snapshotState; float seconds; int armed; bool armedRec; const char* text; };
    const Case cases[] {
        { take::waiting, true, take::waiting, 0, 1, false, "REC  WAITING FOR SOUND ON THE INPUT  INTO THREAD 2  |  STOP: THE STOP REC KEY OR ESC" },
        { take::recording, true, take::recording, 3.44f, 1, false, "REC  THE INPUT  3.4 S  INTO THREAD 2  |  STOP: THE STOP REC KEY OR ESC" },
        { take::recording, false, take::recording, 3.44f, 4, true, "REC  3.4 S  INTO THREAD 1  |  LET GO TO KEEP IT" },
        { take::idle, false, 0, 0, -1, true, "REC ON  |  PRESS AND DRAG: WHAT YOU HEAR IS RECORDED INTO THREAD 1" },
        { take::finished, false, 0, 0, -1, false, "PRESS AND DRAG: HEAR EACH SOUND  |  DOUBLE-CLICK: IT GOES ON THREAD 1  |  REC: RECORD WHAT YOU HEAR" },
    };
    for (const auto& c : cases)
    {
        view->recordArmed = c.armedRec;
        EXPECT_EQ (view->stateText (c.state, c.input, c.snapshotState, c.seconds, c.armed), c.text);
    }
}
