// The editor's 33 ms tick on an injected clock: the hint line, REC IN, the heard marks, the
// header keys, LIVE's disabled faders, and the standalone window's fit.
#include "EditorFixture.h"

#include "editor/Fit.h"
#include "processor/StepNames.h"

#include <cstdlib>

using namespace vorn::tessiva;

// Time stands still unless a test moves `now`, and nothing is refreshed until a test calls `tick`.
// The tests write into the engine's snapshot and the processor's fields, then look at what one
// tick makes of them.
class EditorTimer : public vorn::test::EditorFixture
{
protected:
    VornTessivaEditor& openOnClock()
    {
        auto& e = open();
        e.clock = [this] { return now; };
        return e;
    }

    // Every row at its start, the engine forming drops, no input heard yet.
    void startState()
    {
        ParamValues v {};
        for (int r = 0; r < kNumParams; ++r)
            v[(size_t) r] = getParamSpec (r).def;
        // The starting values go in as a named undo step through the processor, in one call,
        // rather than row by row.
        processor.setValues (v, ui::HistoryPanel::name ("START"));
        processor.inputHeard = false;
        processor.slotFiles = {};
        snapshot() = {};
        // A cleared snapshot is marked as forming again, because an engine that is not forming
        // with KEYS off brings up the stopped-song hint.
        snapshot().forming = true;
        // The pad's targets stay as the last case left them. With HOLD and DRIVE off and the panel
        // shut they have no say in the hint.
        processor.padEngine->setHold (false);
        processor.padEngine->setDrive (false);
    }

    // Writes all four targets, so that none from an earlier case stays behind. `t0` is the X
    // target, as the cases with X on TONE show.
    void padTargets (const char* first, const char* second)
    {
        auto& pad = *processor.padEngine;
        pad.set ("corners", false);
        pad.set ("t0", first);
        pad.set ("t1", second);
        pad.set ("t2", "");
        pad.set ("t3", "");
    }

    void padMoves (const char* first, const char* second)
    {
        padTargets (first, second);
        // HOLD makes the pad count as moving its targets even while its panel is closed.
        processor.padEngine->setHold (true);
    }

    Engine::Snapshot& snapshot() { return processor.engine.snapshot; }

    // Milliseconds, unsigned. The start is well above zero because a test subtracts 100 from it,
    // which would wrap round from a smaller number.
    std::uint32_t now = 100000;
};

// The order of the rules is part of what is tested. LIVE without input is reported before MIX 0,
// and an LFO on a silent module before the pad on one.
TEST_F (EditorTimer, TheHintLineTakesTheFirstRuleThatMatches)
{
    auto& e = openOnClock();
    struct Case { const char* what; std::function<void()> set; const char* hint; };
    // THREAD is rounded to find the sound it stands on: 0.4 looks at file 0 and 1.6 at file 2.
    // Targets 11 and 16 are TONE and ECHO SEND in the LFO's own list, not row numbers. With the
    // pad on SPRAY and DRIVE the hint names DRIVE, the one of the two whose module is off. An open
    // pad panel counts like HOLD.
    const Case cases[] {
        { "nothing wrong", [] {}, "" },
        { "live, nothing in, even at MIX 0", [&] { setRaw (row::source, 1); setRaw (row::mix, 0); },
          "LIVE, NO SOUND IN YET  |  PLAY INTO ITS TRACK, OR SOURCE: SAMPLE" },
        { "missing sound on thread 1", [&] { processor.slotFiles[0] = "/gone.wav"; setRaw (row::thread, 0.4f); },
          "THIS THREAD IS MISSING  |  CLICK ITS NAME > FIND IT AGAIN" },
        { "missing sound on the rounded thread", [&] { processor.slotFiles[2] = "/gone.wav"; setRaw (row::thread, 1.6f); },
          "THIS THREAD IS MISSING  |  CLICK ITS NAME > FIND IT AGAIN" },
        { "live and heard skips the missing rule",
          [&] { processor.slotFiles[0] = "/gone.wav"; setRaw (row::source, 1); processor.inputHeard = true; setRaw (row::mix, 0); },
          "MIX 0  |  ONLY THE DRY IS HEARD" },
        { "MIX 0, DRY off", [&] { setRaw (row::mix, 0); setRaw (row::dryOn, 0); }, "MIX 0, DRY OFF  |  NOTHING IS HEARD" },
        { "KEYS on, no note", [&] { setRaw (row::keysOn, 1); },
          "KEYS ON  |  PLAY A NOTE (OR KEYS OFF: THE MIRREL FORMS ON ITS OWN)" },
        { "KEYS on, a note playing", [&] { setRaw (row::keysOn, 1); snapshot().keyVoices = 2; }, "" },
        { "KEYS off in a stopped song", [&] { snapshot().forming = false; },
          "KEYS OFF  |  THE MIRREL FORMS WHILE THE SONG PLAYS" },
        { "frozen", [&] { snapshot().freeze = 0.6f; }, "ESCARCHA  |  THE THREAD IS FROZEN; PRESS IT (OR ESC) TO THAW" },
        { "VAIVEN with no shores", [&] { setRaw (row::vaivenOn, 1); },
          "VAIV\xc3\x89N ON, NO SHORES YET  |  CLICK B TO TAKE A PRESET" },
        { "VAIVEN with a shore", [&] { setRaw (row::vaivenOn, 1); processor.shoresHeld = [] { return true; }; }, "" },
        { "LFO 2 on TONE with COLOR off", [&] { setRaw (row::lfo2On, 1); setRaw (row::lfo2Target, 11); },
          "LFO 2 MOVES TONE  |  COLOR IS OFF, SO NOTHING IS HEARD" },
        { "LFO 2 on TONE with COLOR on", [&] { setRaw (row::lfo2On, 1); setRaw (row::lfo2Target, 11); setRaw (row::colorOn, 1); }, "" },
        { "LFO 3 on ECHO SEND with ECHO off", [&] { setRaw (row::lfo3On, 1); setRaw (row::lfo3Target, 16); },
          "LFO 3 MOVES ECHO SEND  |  ECHO IS OFF, SO NOTHING IS HEARD" },
        { "LFO 1 on POSITION: no module switch to test", [&] { setRaw (row::lfo1On, 1); setRaw (row::lfo1Target, 0); }, "" },
        { "the pad held on DRIVE with COLOR off", [&] { padMoves ("spray", "drive"); },
          "VORN PAD MOVES DRIVE  |  COLOR IS OFF, SO NOTHING IS HEARD" },
        { "the pad on DRIVE while COLOR is on", [&] { padMoves ("spray", "drive"); setRaw (row::colorOn, 1); }, "" },
        { "the pad panel open with X on TONE, COLOR off", [&] { padTargets ("tone", ""); e.toggleVornPad(); },
          "VORN PAD MOVES TONE  |  COLOR IS OFF, SO NOTHING IS HEARD" },
        { "the pad panel open with X on TONE, COLOR on", [&] { padTargets ("tone", ""); e.toggleVornPad(); setRaw (row::colorOn, 1); }, "" },
        { "the pad panel open but the pad off", [&] { padTargets ("tone", ""); e.toggleVornPad(); processor.padEngine->set ("on", false); }, "" },
        { "the pad on TONE, its panel closed, neither HOLD nor DRIVE", [&] { padTargets ("tone", ""); }, "" },
        { "an LFO's hint comes before the pad's",
          [&] { padMoves ("drive", ""); setRaw (row::lfo1On, 1); setRaw (row::lfo1Target, 16); },
          "LFO 1 MOVES ECHO SEND  |  ECHO IS OFF, SO NOTHING IS HEARD" },
    };
    for (const auto& c : cases)
    {
        startState();
        // One case installs this callback, and `startState` does not take it away, so it is
        // cleared here before each case.
        processor.shoresHeld = nullptr;
        c.set();
        e.tick();
        EXPECT_EQ (e.hintText, juce::String::fromUTF8 (c.hint)) << c.what;
        // The call is a toggle, so it may run only when the case left the panel open; otherwise it
        // would open one. A panel left open would make the pad's targets count in the next case.
        if (e.padPanel != nullptr)
            e.toggleVornPad();
        // `startState` does not touch the pad's own switch, and one case turns it off.
        processor.padEngine->set ("on", true);
    }
}

// The button shows the take's progress only for a take from the input that is waiting or
// recording. Its lit state and the visibility of STOP REC follow the same condition, so one flag
// in the table covers both.
TEST_F (EditorTimer, RecInCountsTheTakeAndStopRecShowsWhileItRuns)
{
    auto& e = openOnClock();
    struct Case { int state; bool fromInput; float seconds; const char* text; bool stop; };
    // Seconds are shown with one decimal, so 3.24 reads "3.2 S".
    const Case cases[] {
        { take::idle, true, 0.0f, "REC IN", false },
        { take::waiting, true, 0.0f, "WAIT", true },
        { take::recording, true, 0.0f, "0.0 S", true },
        { take::recording, true, 3.24f, "3.2 S", true },
        { take::recording, false, 3.24f, "REC IN", false },   // a take of the MAP shows neither
        { take::finished, true, 5.0f, "REC IN", false },
    };
    for (const auto& c : cases)
    {
        processor.engine.recordState = c.state;
        processor.recordFromInput = c.fromInput;
        // The state is written to the engine and to its snapshot alike, so the two never disagree
        // while the tick reads them.
        snapshot().recordState = c.state;
        snapshot().recordSeconds = c.seconds;
        e.tick();
        EXPECT_EQ (e.recInButton.getButtonText(), c.text) << c.state;
        EXPECT_EQ (e.recInButton.getToggleState(), c.stop) << c.state;
        EXPECT_EQ (e.stopRecButton.isVisible(), c.stop) << c.state;
    }
}

TEST_F (EditorTimer, HeardMarksFollowTheSoundWhileTheAudioRuns)
{
    auto& e = openOnClock();
    // Makes the heard value of each row equal to its set value, so that later marks come only from
    // the rows this test changes.
    for (int r = 0; r < kNumParams; ++r)
        processor.shown[(size_t) r] = processor.raw[(size_t) r]->load();
    // Audio that ran 100 ms ago still counts as running, which the marks need.
    processor.lastAudioMs = now - 100;
    e.tick();
    EXPECT_FALSE (e.toneKnob.getProperties().contains ("heard")) << "shown and set agree";

    auto* tone = processor.params[row::tone];
    processor.shown[row::tone] = 1200.0f;
    processor.shown[row::colorOn] = 1.0f;
    processor.shown[row::echoType] = 2.0f;
    e.tick();
    // Stops the test here if there is no mark, since the next lines read its value.
    ASSERT_TRUE (e.toneKnob.getProperties().contains ("heard"));
    // The mark is a position along the knob's travel from 0 to 1, not the value 1200 itself.
    const double mark = e.toneKnob.getProperties()["heard"];
    EXPECT_NEAR (mark, tone->convertTo0to1 (1200.0f), 1e-6);
    EXPECT_TRUE ((bool) e.colorSwitch.getProperties()["heard"]);
    EXPECT_TRUE ((bool) e.echoTypeBox.getProperties()["heard"]);
    // The set value of the row has not changed. Only the text follows what is heard, and it must
    // go back when the mark does.
    EXPECT_EQ (e.echoTypeBox.getText(), getParamSpec (row::echoType).choices[2]) << "the box shows what is heard";

    // A move below 0.0015 of the travel keeps the mark as it was; a larger one moves it.
    processor.shown[row::tone] = tone->convertFrom0to1 ((float) mark + 0.001f);
    e.tick();
    // An exact comparison is right here: the stored mark must not be rewritten for a step of
    // 0.001.
    EXPECT_EQ ((double) e.toneKnob.getProperties()["heard"], mark);
    processor.shown[row::tone] = tone->convertFrom0to1 ((float) mark + 0.01f);
    e.tick();
    EXPECT_NEAR ((double) e.toneKnob.getProperties()["heard"], mark + 0.01, 1e-4);

    // The audio stopped 400 ms ago: every mark goes within one tick.
    now += 400;
    // `lastAudioMs` has not moved, so it now lies 100 + 400 = 500 ms behind the clock.
    e.tick();
    EXPECT_FALSE (e.toneKnob.getProperties().contains ("heard"));
    EXPECT_FALSE (e.colorSwitch.getProperties().contains ("heard"));
    // A choice box may keep the property with a false value or lose it, since a missing property
    // also reads as false. Knobs and switches must lose it.
    EXPECT_FALSE ((bool) e.echoTypeBox.getProperties()["heard"]);
    EXPECT_EQ (e.echoTypeBox.getText(), getParamSpec (row::echoType).choices[(int) processor.raw[row::echoType]->load()]);
}

TEST_F (EditorTimer, HeaderKeysAndLiveFadersFollowTheirState)
{
    auto& e = openOnClock();
    bool learning = false;
    // The editor asks this callback at each tick, so changing the local flag is enough to start or
    // end the learn.
    e.midiLearnPending = [&] { return learning; };
    e.say ("MIDI LEARN  |  TONE  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
    learning = true;
    // Long enough for a status message to run out. The learn alone keeps it alive, as the next
    // tick shows by clearing it with the clock unmoved.
    now += 6000;
    e.tick();
    EXPECT_TRUE (e.midiKey.getToggleState());
    EXPECT_TRUE (e.status().isNotEmpty()) << "kept while the learn waits";
    learning = false;
    e.tick();
    EXPECT_FALSE (e.midiKey.getToggleState());
    EXPECT_TRUE (e.status().isEmpty());

    EXPECT_FALSE (e.padKey.getToggleState());
    processor.padEngine->setHold (true);
    e.tick();
    EXPECT_TRUE (e.padKey.getToggleState()) << "the pad holds its targets";
    // HOLD is still set here, yet the key goes dark: the pad's own switch comes first.
    processor.padEngine->set ("on", false);
    e.tick();
    EXPECT_FALSE (e.padKey.getToggleState());

    processor.presetName = "RAIN ON GLASS";
    e.tick();
    EXPECT_EQ (e.presetButton.getButtonText(), "RAIN ON GLASS");

    setRaw (row::source, 1.0f);
    // On LIVE the thread faders and WEAVE are disabled by the tick, not by the change of the row,
    // and the same path enables them again below.
    e.tick();
    for (auto& fader : e.levelFaders)
        EXPECT_FALSE (fader.isEnabled());
    EXPECT_FALSE (e.weaveKnob.isEnabled());
    EXPECT_TRUE (e.panelLights[4]);
    setRaw (row::source, 0.0f);
    e.tick();
    for (auto& fader : e.levelFaders)
        EXPECT_TRUE (fader.isEnabled());
    EXPECT_TRUE (e.weaveKnob.isEnabled());

    e.toggleRandomDock();
    // No tick is needed for this key; opening the dock lights it directly.
    EXPECT_TRUE (e.randomKey.getToggleState());

    // In a plug-in host the window's constrainer is never touched.
    EXPECT_NE (e.getConstrainer()->getFixedAspectRatio(), 0.0);
}

class StandaloneTimer : public vorn::test::StandaloneEditorFixture {};

TEST_F (StandaloneTimer, TheStandaloneWindowMayTakeAnyShape)
{
    auto& e = open();
    // The limits are read after one tick. A fixed ratio of 0 means no fixed ratio in JUCE, so the
    // window can take the shape of the screen, while a minimum width of 500 remains.
    e.tick();
    const auto* limits = e.getConstrainer();
    EXPECT_EQ (limits->getFixedAspectRatio(), 0.0);
    EXPECT_EQ (limits->getMaximumWidth(), 16384);
    EXPECT_EQ (limits->getMaximumHeight(), 16384);
    EXPECT_EQ (limits->getMinimumWidth(), 500);
}

TEST (WindowFit, TheWindowKeepsInsideTheFreeAreaBelowItsTitleBar)
{
    // One display with a top bar of 25 px: its free area is what the fit works in.
    const std::vector<vorn::fit::Screen> screens { { { 0, 0, 1440, 900 }, { 0, 25, 1440, 850 } },
                                                   { { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1040 } } };
    // The content is taller than the screen, yet its display is found and the free area, not the
    // full one, comes back.
    const auto free = vorn::fit::freeArea (screens, juce::Rectangle<int> (100, 50, 1000, 1200), { 0, 0 });
    EXPECT_EQ (free, juce::Rectangle<int> (0, 25, 1440, 850));

    struct Case { juce::Rectangle<int> content, area, fitted; };
    // The title bar takes 32 px, so the content may start at 25 + 32 = 57 and must end by 25 + 850
    // = 875. A height of 1200 is cut to 875 - 57 = 818. A window 800 wide at x = 1000 moves left
    // to 1440 - 800 = 640, and one 600 high at y = 300 moves up to 875 - 600 = 275. An area only
    // 32 px high leaves no room under the bar, so the content comes back unchanged.
    const Case cases[] {
        { { 100, 50, 1000, 1200 }, free, { 100, 57, 1000, 818 } },     // taller than the screen
        { { 1000, 100, 800, 600 }, free, { 640, 100, 800, 600 } },     // over the right edge
        { { 200, 0, 800, 600 }, free, { 200, 57, 800, 600 } },         // under the top bar
        { { 200, 300, 800, 600 }, free, { 200, 275, 800, 600 } },      // over the bottom
        { { 200, 300, 800, 600 }, {}, { 200, 300, 800, 600 } },        // no display known
        { { 200, 300, 800, 600 }, { 0, 0, 800, 32 }, { 200, 300, 800, 600 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vorn::fit::fitUnderTitleBar (c.content, c.area), c.fitted) << c.content.toString();

    // On the second display the window already fits: it ends at x = 2500 of 3360 and y = 964 of
    // 1040, so it stays put.
    const auto other = vorn::fit::freeArea (screens, juce::Rectangle<int> (1500, 100, 1000, 864), { 0, 0 });
    EXPECT_EQ (vorn::fit::fitUnderTitleBar ({ 1500, 100, 1000, 864 }, other), juce::Rectangle<int> (1500, 100, 1000, 864));
}

TEST (WindowFit, TheWindowCheckLines)
{
    // The editor ends at 10 + 980 = 990 and 40 + 846 = 886, within 1000 by 900. In the next line
    // it is 20 px wider and ends at 1010, which is outside.
    EXPECT_EQ (vorn::fit::fitLine ({ 0, 0, 1000, 900 }, { 10, 40, 980, 846 }),
               "VORN FIT  window 0 0 1000 900  editor 10 40 980 846  inside yes");
    EXPECT_EQ (vorn::fit::fitLine ({ 0, 0, 1000, 900 }, { 10, 40, 1000, 846 }),
               "VORN FIT  window 0 0 1000 900  editor 10 40 1000 846  inside NO");
    // The flags are, in order, native, close, minimise, zoom and edge resizing, all printed as yes
    // or no. They are plain bools, so swapping two of them would still compile.
    EXPECT_EQ (vorn::fit::windowLine (true, true, true, false, true, { 100, 57, 1000, 818 }),
               "VORN WINDOW  native yes  close yes  minimise yes  zoom no  edges resize yes  bounds 100 57 1000 818");

    // The environment belongs to the whole test process. It is cleared first, so that the caller's
    // setting does not decide the result, and again at the end, so that later tests do not inherit
    // it.
    unsetenv ("VORN_WINDOW_CHECK");
    EXPECT_FALSE (vorn::fit::windowCheckOn());
    setenv ("VORN_WINDOW_CHECK", "", 1);
    EXPECT_FALSE (vorn::fit::windowCheckOn());
    setenv ("VORN_WINDOW_CHECK", "1", 1);
    EXPECT_TRUE (vorn::fit::windowCheckOn());
    unsetenv ("VORN_WINDOW_CHECK");
}
