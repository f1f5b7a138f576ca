/*
 * Drives the editor's message line with a clock the test holds. say() sets the text and stamps it
 * with that clock; tick() takes it away once more than five seconds have passed and no MIDI learn
 * is pending. Notices from the processor and from a strip are followed to the same line and stamp.
 */
#include "EditorFixture.h"
#include "support/ViewHarness.h"

class StatusLine : public vorn::test::EditorFixture
{
protected:
    VornTessivaEditor& openWithClock()
    {
        auto& e = open();
        // The lambda reads now through this, so moving the member is enough for the editor's next
        // look at the time.
        e.clock = [this] { return now; };
        return e;
    }

    std::uint32_t now = 100000;
};

TEST_F (StatusLine, AMessageStaysFiveSecondsFromItsOwnTime)
{
    auto& e = openWithClock();
    e.say ("PRESET  |  CLOUD 3");
    EXPECT_EQ (e.status(), "PRESET  |  CLOUD 3");
    EXPECT_EQ (e.statusMs, now);

    now += 3000;
    e.tick();
    e.say ("RECORD  |  THREAD 2  |  WAITING FOR SOUND ON THE INPUT (PRESS AGAIN TO STOP)");
    now += 4000;   // seven seconds after the first, four after the second
    e.tick();
    EXPECT_TRUE (e.status().startsWith ("RECORD"));
    now += 1000;   // exactly five seconds: still there
    e.tick();
    EXPECT_TRUE (e.status().isNotEmpty());
    now += 1;
    e.tick();
    EXPECT_TRUE (e.status().isEmpty());
}

TEST_F (StatusLine, AMessageWaitsForAPendingMidiLearn)
{
    auto& e = openWithClock();
    bool learning = true;
    e.midiLearnPending = [&] { return learning; };
    e.say ("MIDI LEARN  |  TONE  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
    now += 60000;
    e.tick();
    EXPECT_TRUE (e.status().isNotEmpty());
    learning = false;
    // No time passes here: the message is long overdue and goes on the first tick after the learn
    // ends.
    e.tick();
    EXPECT_TRUE (e.status().isEmpty());
}

TEST_F (StatusLine, TheProcessorsNoticesLandThere)
{
    auto& e = openWithClock();
    processor.onStatus ("MIDI  |  TONE  |  FORGOTTEN");
    EXPECT_EQ (e.status(), "MIDI  |  TONE  |  FORGOTTEN");
    EXPECT_EQ (e.statusMs, now);
}

TEST_F (StatusLine, TheTimerKeepsThePresetNameAndTheScopesCurrent)
{
    auto& e = openWithClock();
    processor.presetName = "MIST 2";
    processor.lfoValues[1].store (0.5f);
    e.tick();
    EXPECT_EQ (e.presetButton.getButtonText(), "MIST 2");
    // head + 59 wraps to the slot just before head, where the newest value is: head 0 gives 59,
    // head 1 gives 0.
    EXPECT_EQ (e.lfoScopes[1].ring[(size_t) ((e.lfoScopes[1].head + 59) % 60)], 0.5f);
}

TEST_F (StatusLine, TheStripsNoticesLandThere)
{
    auto& e = openWithClock();
    auto& strip = e.vaivenStrip;
    ASSERT_EQ (strip.getHeight(), 52);   // the LINE face: tile A spans x 2 .. 37
    vorn::test::drag (strip, { 19, 15 }, { 19, 15 });
    EXPECT_EQ (e.status(), "SHORE A  |  ALWAYS THE KNOBS  |  TURN A KNOB AND SHORE A CHANGES");
    EXPECT_EQ (e.statusMs, now);
}
