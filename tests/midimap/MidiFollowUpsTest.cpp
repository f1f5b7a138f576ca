// The 100 ms follow-ups: learned links announced and saved, learn hints, program changes and
// the seven actions, all reported from the timer's tick and never from the audio block.
#include "midimap/MidiFixture.h"

#include "engine/FactoryPresets.h"
#include "processor/StepNames.h"

#include <thread>

using namespace vorn::test;
using vorn::MidiMap;

namespace
{

// Channels count from 1 here but from 0 in the status byte, so cc (2, 99, 2) sends 0xb1, 99, 2.
Bytes cc (int channel, int number, int value) { return { 0xb0 | (channel - 1), number, value }; }
// Channel 1, with a velocity above 0 because a note on with velocity 0 counts as a note off.
Bytes noteOn (int number) { return { 0x90, number, 100 }; }

// Every action on a key of its own: note 36 + action.
constexpr const char* actionKeys = R"(<MIDI_MAP><NOTES>
    <LINK cc="36" action="0"/><LINK cc="37" action="1"/><LINK cc="38" action="2"/><LINK cc="39" action="3"/>
    <LINK cc="40" action="4"/><LINK cc="41" action="5"/><LINK cc="42" action="6"/></NOTES></MIDI_MAP>)";

// Joins the prepared processor with a clock moved by hand and a list of reported status lines. Use
// tickAt here and not the inherited tick, which swaps in its own status callback and leaves none
// behind.
struct MidiFollowUpsTest : ::testing::Test, MidiFixture
{
    // Milliseconds as the links see them. Only the tests move this, so waits of several seconds
    // take no real time.
    std::uint32_t now = 50000;
    juce::StringArray lines;

    MidiFollowUpsTest()
    {
        links.clock = [this] { return now; };
        // Stays installed between ticks, so a line reported during an audio block is caught as
        // well.
        processor.onStatus = [this] (const juce::String& line) { lines.add (line); };
    }

    // Returns the lines of this one tick only. The list is emptied first, so check for lines from
    // an audio block before calling it.
    juce::StringArray tickAt (std::uint32_t ms)
    {
        now = ms;
        lines.clear();
        processor.runFollowUps();
        return lines;
    }

    // Needs the actionKeys links: action 4 is sent as note 40. The audio block may only leave the
    // action pending, and its effect and status line come with the tick 100 ms later.
    juce::StringArray act (int action)
    {
        lines.clear();
        send ({ noteOn (36 + action) });
        EXPECT_TRUE (lines.isEmpty()) << "reported from the audio block";
        return tickAt (now + 100);
    }
};

} // namespace

TEST_F (MidiFollowUpsTest, ALearnedLinkIsSavedThenAnnouncedFromTheTick)
{
    struct Case { int target; std::vector<Bytes> events; const char* notice; const char* saved; };
    // The third case needs three messages for one link: controllers 99 and 98 carry the number in
    // two 7-bit halves, 2 * 128 + 44 = 300, and controller 6 brings the value.
    const Case cases[] {
        { 8, { noteOn (60) }, "MIDI  |  ESCARCHA  <  NOTE C3  ch 1", R"(<NOTES><LINK channel="1" cc="60" param="freeze"/></NOTES>)" },
        { 36, { cc (1, 7, 10) }, "MIDI  |  MIX  <  CC 7  ch 1", R"(<LINK channel="1" cc="7" param="mix"/>)" },
        { 77, { cc (2, 99, 2), cc (2, 98, 44), cc (2, 6, 0) }, "MIDI  |  WXYZ Z  <  NRPN 300  ch 2",
          R"(<NRPNS><LINK channel="2" cc="300" param="padZ"/></NRPNS>)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notice);
        // An empty tree drops the link learned in the previous case.
        links.fromTree (juce::ValueTree ("MIDI_MAP"), false);
        links.forget (c.target); // leaves an undo snapshot for the links menu
        ASSERT_TRUE (links.undoTree.isValid());

        // Filled from inside the status callback, so it holds what was on disk at the moment of
        // the announcement. Saving after announcing would leave the new link out and fail the
        // check below.
        juce::String savedWhenAnnounced;
        processor.onStatus = [&] (const juce::String& line) {
            lines.add (line);
            if (const auto xml = juce::parseXML (links.defaultFile()))
                savedWhenAnnounced = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        };
        links.startLearning (c.target);
        lines.clear();
        send (c.events);
        EXPECT_TRUE (lines.isEmpty());

        EXPECT_EQ (tickAt (now + 100), juce::StringArray (c.notice));
        EXPECT_TRUE (savedWhenAnnounced.contains (c.saved)) << savedWhenAnnounced;
        // A learned link makes the older undo snapshot void and ends the learning. The silent
        // second tick shows that a link is announced once.
        EXPECT_FALSE (links.undoTree.isValid());
        EXPECT_EQ (links.learnTarget.load(), -1);
        EXPECT_EQ (tickAt (now + 100).joinIntoString ("\n"), "");
    }
}

TEST_F (MidiFollowUpsTest, ALearnTakingLongIsExplainedOnceByWhatArrived)
{
    struct Case
    {
        const char* what;
        int channel;                   // the listen channel
        std::vector<Bytes> meanwhile;  // MIDI that arrives while nothing is learned
        const char* hint;
    };
    // Channel 0 listens to all channels. The pitch bend 0xe0 is on channel 1, so a listener on
    // channel 5 still counts as hearing nothing, while in omni the bend and the note off do arrive
    // but teach no link.
    const Case cases[] {
        { "omni, nothing arrives", 0, {},
          "MIDI LEARN  |  NO MIDI REACHES MIRREL  |  CHECK YOUR CONTROLLER SENDS TO THIS TRACK" },
        { "a listen channel, nothing arrives", 5, {},
          "MIDI LEARN  |  NOTHING ON CHANNEL 5  |  MIDI SETTINGS > LISTENS ON > OMNI HEARS ALL" },
        { "MIDI on another channel counts as none", 5, { { 0xe0, 0, 64 } },
          "MIDI LEARN  |  NOTHING ON CHANNEL 5  |  MIDI SETTINGS > LISTENS ON > OMNI HEARS ALL" },
        { "MIDI arrives that cannot be learned", 0, { { 0xe0, 0, 64 }, { 0x80, 60, 0 } },
          "MIDI LEARN  |  MIDI ARRIVES, NO KNOB YET  |  MOVE A KNOB, FADER OR BUTTON  |  ESC LETS GO" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.midiChannel = c.channel;
        links.startLearning (36);
        // Kept because tickAt moves now, and the wait is measured from the moment of arming.
        const auto start = now;
        send (c.meanwhile);
        // The hint is due at exactly 4000 ms, not one earlier, and isn't repeated at 9000.
        EXPECT_TRUE (tickAt (start + 3999).isEmpty());
        EXPECT_EQ (tickAt (start + 4000), juce::StringArray (c.hint));
        EXPECT_TRUE (tickAt (start + 9000).isEmpty());
        links.cancelLearning();
    }
}

// The key hint and the time hint are tracked apart, so having shown one doesn't hold back the
// other. Target 36 is a knob, which a note can't teach.
TEST_F (MidiFollowUpsTest, AKeyWhileLearningAKnobIsExplainedAtOnceAndOnlyOnce)
{
    links.startLearning (36);
    const auto start = now;
    send ({ noteOn (60) });
    EXPECT_EQ (tickAt (start + 100), juce::StringArray ("MIDI LEARN  |  THAT WAS A KEY  |  MOVE A KNOB OR FADER  |  ESC LETS GO"));
    send ({ noteOn (61) });
    EXPECT_TRUE (tickAt (start + 200).isEmpty());
    // The time hint still comes once, in its own tick.
    EXPECT_EQ (tickAt (start + 4100),
               juce::StringArray ("MIDI LEARN  |  MIDI ARRIVES, NO KNOB YET  |  MOVE A KNOB, FADER OR BUTTON  |  ESC LETS GO"));

    // Arming again restarts the wait; with no learn armed nothing is explained.
    links.startLearning (36);
    // The learn was armed again at start + 4100, so only 3900 ms have passed, short of the 4000
    // the hint needs.
    EXPECT_TRUE (tickAt (start + 8000).isEmpty());
    links.cancelLearning();
    EXPECT_TRUE (tickAt (start + 20000).isEmpty());
}

// Builds its own MidiFixture, because the test class above would have created its processor before
// the wrapper type could be set.
TEST (MidiFollowUpsStandalone, TheStandaloneAdviceNamesItsSettings)
{
    // As the standalone shell does before it creates the processor.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    {
        MidiFixture f;
        // The processor has read the type while being constructed. Putting it back at once keeps
        // processors made by later tests from counting as standalone.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        std::uint32_t now = 1000;
        f.links.clock = [&now] { return now; };
        f.links.startLearning (36);
        now += 4000;
        EXPECT_EQ (f.tick().joinIntoString ("\n"), "MIDI LEARN  |  NO MIDI REACHES MIRREL  |  TURN YOUR CONTROLLER ON IN AUDIO / MIDI SETTINGS");
    }
}

TEST_F (MidiFollowUpsTest, ProgramChangesPickFactoryPresets)
{
    const auto& bank = vorn::tessiva::getFactoryPresets();
    // Starts away from preset 0, so that program 0 has a change to make.
    processor.loadFactoryPreset (5);

    send ({ { 0xc0, 0 } });
    EXPECT_EQ (tickAt (now + 100), juce::StringArray ("MIDI  |  PROGRAM 0  |  INIT"));
    EXPECT_EQ (processor.factory, 0);

    send ({ { 0xc0, 3 } });
    EXPECT_EQ (tickAt (now + 100), juce::StringArray ("MIDI  |  PROGRAM 3  |  " + bank[3].name.toUpperCase()));
    EXPECT_EQ (processor.factory, 3);

    // The bank ends at index 100, so program 101 has no preset: nothing is reported and the
    // current one stays.
    send ({ { 0xc0, 101 } });
    EXPECT_TRUE (tickAt (now + 100).isEmpty());
    EXPECT_EQ (processor.factory, 3);
}

TEST_F (MidiFollowUpsTest, NextAndPreviousPresetWrapAroundTheBank)
{
    readLinks (actionKeys);
    const auto& bank = vorn::tessiva::getFactoryPresets();

    // Index 100 is the last preset: next goes from 100 to 0, and previous from 0 back to 100.
    processor.loadFactoryPreset (100);
    EXPECT_EQ (act (1), juce::StringArray ("MIDI  |  INIT"));
    EXPECT_EQ (processor.factory, 0);
    EXPECT_EQ (act (2), juce::StringArray ("MIDI  |  " + bank[100].name.toUpperCase()));
    EXPECT_EQ (processor.factory, 100);
    EXPECT_EQ (act (1), juce::StringArray ("MIDI  |  INIT"));
}

TEST_F (MidiFollowUpsTest, EscarchaAndTideAreUndoStepsOfTheirOwn)
{
    using vorn::tessiva::ui::HistoryPanel;
    using namespace vorn::tessiva;
    readLinks (actionKeys);

    EXPECT_EQ (act (3), juce::StringArray ("MIDI  |  ESCARCHA  |  THE MIRREL FREEZES ON THE THREAD"));
    EXPECT_EQ (processor.raw[row::freeze]->load(), 1.0f);
    EXPECT_EQ (HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), "ESCARCHA  ON");
    // The same key toggles, so a second press undoes the first without a note off in between.
    EXPECT_EQ (act (3), juce::StringArray ("MIDI  |  ESCARCHA LET GO  |  THE THREAD MOVES AGAIN"));
    EXPECT_EQ (processor.raw[row::freeze]->load(), 0.0f);

    EXPECT_EQ (act (4), juce::StringArray ("MIDI  |  TIDE ON"));
    EXPECT_EQ (processor.raw[row::vaivenTide]->load(), 1.0f);
    EXPECT_EQ (HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), "TIDE  ON");
    EXPECT_EQ (act (4), juce::StringArray ("MIDI  |  TIDE OFF"));
    EXPECT_EQ (HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), "TIDE  OFF");

    // One undo takes back TIDE OFF alone. Had the two tide presses been merged into one step, the
    // tide would return to its value before both, not to 1.
    processor.undoManager.undo();
    EXPECT_EQ (processor.raw[row::vaivenTide]->load(), 1.0f);
    EXPECT_EQ (processor.raw[row::freeze]->load(), 0.0f);
}

TEST_F (MidiFollowUpsTest, UndoAndRedoNameTheStepTheyTake)
{
    readLinks (actionKeys);
    const auto name = vorn::tessiva::getFactoryPresets()[5].name.toUpperCase();

    EXPECT_EQ (act (5), juce::StringArray ("MIDI  |  NOTHING TO UNDO"));
    EXPECT_EQ (act (6), juce::StringArray ("MIDI  |  NOTHING TO REDO"));

    // Loading a preset is itself an undo step named after the preset, so undo returns to preset 0
    // and redo to 5.
    processor.loadFactoryPreset (5);
    EXPECT_EQ (act (5), juce::StringArray ("MIDI  |  UNDO  |  PRESET  " + name));
    EXPECT_EQ (processor.factory, 0);
    EXPECT_EQ (act (6), juce::StringArray ("MIDI  |  REDO  |  PRESET  " + name));
    EXPECT_EQ (processor.factory, 5);
}

TEST_F (MidiFollowUpsTest, RandomAsksTheEditorAndOnlyTheLastActionOfATickRuns)
{
    readLinks (actionKeys);
    // Random reports no line of its own; it only raises the request flag checked next.
    EXPECT_TRUE (act (0).isEmpty());
    EXPECT_TRUE (processor.randomRequested);

    send ({ noteOn (37), noteOn (39) }); // NEXT PRESET, then ESCARCHA
    EXPECT_EQ (tickAt (now + 100), juce::StringArray ("MIDI  |  ESCARCHA  |  THE MIRREL FREEZES ON THE THREAD"));
    // NEXT PRESET would have moved on to preset 1, so staying at 0 shows that the later action
    // replaced it.
    EXPECT_EQ (processor.factory, 0);
}

// A tick on another thread must leave the learned link pending, not lose it, so that the next tick
// on the message thread can still announce it.
TEST_F (MidiFollowUpsTest, OffTheMessageThreadTheTickDoesNothing)
{
    links.startLearning (36);
    send ({ cc (1, 7, 1) });
    std::thread other ([this] { processor.runFollowUps(); });
    // Joined before the checks, so they see the finished call and don't race with it.
    other.join();
    EXPECT_NE (links.learnedLink.load(), 0);
    EXPECT_TRUE (lines.isEmpty());
    EXPECT_EQ (tickAt (now + 100), juce::StringArray ("MIDI  |  MIX  <  CC 7  ch 1"));
}
