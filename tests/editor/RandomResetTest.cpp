// RANDOM and RESET as the editor runs them: the docks, the roll with its ORIGINAL memory, the
// reset of ticked parts, each one undo step.
#include "EditorFixture.h"

#include "processor/StepNames.h"
#include "support/MessageLoop.h"

using namespace vorn::tessiva;
using ui::HistoryPanel;

namespace
{
// Labels the newest undo step the way the history panel would. With nothing to undo it gives an
// empty string, so a test expecting a name fails on a plain comparison.
juce::String lastStep (VornTessivaProcessor& p)
{
    return p.undoManager.canUndo() ? HistoryPanel::labelOf (p.undoManager.getUndoDescription()) : juce::String();
}

// Two sounds are the same when every row is, within what a float loses going through the
// row's normalised range and back (the state tree holds the row's value, the parameter its
// normalised place: a rolled SIZE of 108.83463 comes back from undo as 108.83467).
::testing::AssertionResult sameSound (const ParamValues& a, const ParamValues& b)
{
    // Stops at the first row that differs and names it, so the failure text shows one row even
    // when several have moved.
    for (int r = 0; r < kNumParams; ++r)
    {
        const auto& spec = getParamSpec (r);
        // The allowance grows with the row's span: 108.83463 against 108.83467 is 0.00004 apart,
        // which passes only on a row spanning about 40 or more. A row running from 0 to 1 may
        // differ by no more than 0.000001.
        if (std::abs (a[(size_t) r] - b[(size_t) r]) > 1.0e-6f * (spec.max - spec.min))
            return ::testing::AssertionFailure() << spec.name << " is " << a[(size_t) r] << ", not " << b[(size_t) r];
    }
    return ::testing::AssertionSuccess();
}

// An undoable stand-in for the shores: RESET empties them inside its own step.
struct FakeShores
{
    bool held = true;

    // undo() sets held to true without remembering what it was, so this action belongs only in a
    // step that begins with the shores held.
    struct Empty : juce::UndoableAction
    {
        explicit Empty (FakeShores& s) : shores (s) {}
        bool perform() override { shores.held = false; return true; }
        bool undo() override { shores.held = true; return true; }
        FakeShores& shores;
    };

    // Both hooks keep a pointer to this object, and so does each Empty in the undo history, so the
    // fake has to outlive any reset, undo or redo that reaches it.
    void attach (VornTessivaProcessor& p)
    {
        p.shoresHeld = [this] { return held; };
        // The UndoManager takes ownership of the new action. No transaction is begun here, so the
        // action joins the one RESET has open; beginning another would split the shores from the
        // values and take two undos.
        p.emptyShoresInStep = [this, &p] { p.undoManager.perform (new Empty (*this)); };
    }
};
} // namespace

class RandomInEditor : public vorn::test::EditorFixture {};

TEST_F (RandomInEditor, TheDockOpensWithItsChipsAndPicksAndGrowsOverTheLowerZones)
{
    auto& e = open();
    // Drops any stored dock state, so the dock has to open with its built-in one, which is checked
    // below as "60|THREAD DROPS": a number, a bar, then the ticked parts separated by spaces.
    e.settings->removeValue ("random");
    e.toggleRandomDock();
    ASSERT_NE (e.randomDock, nullptr);
    auto& dock = *e.randomDock;
    juce::StringArray chips, quicks;
    for (auto& c : dock.chipKeys)
        chips.add (c->part);
    for (auto& [key, parts] : dock.quickKeys)
        quicks.add (key->getButtonText());
    EXPECT_EQ (chips.joinIntoString (" "), "THREAD DROPS KEYS COLOR ECHO SPACE MIXER LFO");
    EXPECT_EQ (quicks.joinIntoString ("|"), "THE MIRREL|THE LIGHT|THE MODULES|ALL");
    EXPECT_EQ (dock.getState(), "60|THREAD DROPS");
    EXPECT_EQ (dock.getBounds(), juce::Rectangle<int> (24, 664, 600, 176));
    EXPECT_EQ (dock.getParentComponent(), &e.content);
    EXPECT_TRUE (e.randomKey.getToggleState());
    // Index 2 is KEYS only because of the chip order checked above; moving a chip means changing
    // this index too.
    EXPECT_EQ (dock.chipKeys[2]->getTooltip(), "KEYS: MODE, ATTACK, RELEASE (RANDOM never turns KEYS on or off)");
    EXPECT_EQ (dock.quickKeys[3].first->getTooltip(), "Tick everything");
    // Nothing has been rolled yet, so there is no earlier sound to go back to.
    EXPECT_FALSE (dock.originalKey.isVisible());
}

TEST_F (RandomInEditor, ARollIsOneNamedStepThatLeavesTheGuardedRowsAlone)
{
    auto& e = open();
    setRaw (row::source, 1.0f);
    setRaw (row::mix, 0.7f);
    // copyState() flushes parameter changes that have not yet reached the state tree. Doing it
    // before the history is cleared keeps these two edits out of the undo steps counted at the
    // end.
    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();
    const auto before = processor.plainValues();

    e.toggleRandomDock();
    e.randomDock->pick (e.randomDock->quickKeys[3].second);   // ALL
    // The full amount gives the roll its widest reach, which makes it the hardest case for the
    // rows that must not move.
    e.randomDock->amount.setValue (100.0);
    e.randomDock->roll();

    EXPECT_EQ (lastStep (processor), "RANDOM  THREAD DROPS KEYS COLOR ECHO SPACE MIXER LFO");
    EXPECT_EQ (e.randomDock->status, "RANDOM  THREAD DROPS KEYS COLOR ECHO SPACE MIXER LFO");
    // The text holds an accented letter, so its bytes have to be read as UTF-8 before they can
    // match the tooltip.
    EXPECT_TRUE (e.randomDock->actionKey.getTooltip().endsWith (juce::String::fromUTF8 (
        "SOURCE, KEYS ON / OFF, MIX, DRY, VOLUME, ESCARCHA, TEMPO and VAIVÉN never change")));
    const auto after = processor.plainValues();
    for (int r : { (int) row::source, (int) row::mix, (int) row::dryOn, (int) row::output, (int) row::freeze,
                   (int) row::keysOn, (int) row::tempo, (int) row::vaivenOn, (int) row::weave })
        EXPECT_EQ (after[(size_t) r], before[(size_t) r]) << getParamSpec (r).name;
    EXPECT_NE (after, before);
    EXPECT_TRUE (e.randomDock->originalKey.isVisible());
    // The processor's own record of the roll is compared with the values read back from the
    // parameters. The allowance is 0.001 up to a magnitude of 1 and a thousandth of the value
    // above that, so 8000 may be off by 8.
    for (int r = 0; r < kNumParams; ++r)
        EXPECT_NEAR (processor.rolled[(size_t) r], after[(size_t) r], 1e-3f * std::max (1.0f, std::abs (after[(size_t) r])));
    ASSERT_TRUE (processor.original.has_value());
    EXPECT_EQ (*processor.original, before);

    processor.undoManager.undo();
    EXPECT_EQ (processor.plainValues(), before);
    // This can only be false if the roll added a single transaction, because the history was
    // emptied just before it.
    EXPECT_FALSE (processor.undoManager.canUndo()) << "one roll, one step";
}

TEST_F (RandomInEditor, OriginalAndBackToRandomSwapTheSoundAndItsName)
{
    auto& e = open();
    processor.loadFactoryPreset (5);
    const auto presetName = processor.presetName;
    const auto first = processor.plainValues();

    e.toggleRandomDock();
    auto& dock = *e.randomDock;
    dock.roll();
    // Renaming between the rolls gives the rolled side a name of its own, so the checks below can
    // tell whether the name travels with the values.
    processor.presetName = "AFTER ROLL 1";
    dock.roll();
    const auto second = processor.plainValues();
    EXPECT_EQ (*processor.original, first) << "ORIGINAL stays the sound before the first roll";

    // Roll, change a knob, ORIGINAL, BACK TO RANDOM: the roll comes back with the change.
    setRaw (row::chaos, 0.91f);
    // Taken after the knob change, so it is this sound, and not the bare second roll, that BACK TO
    // RANDOM has to restore.
    auto tweaked = processor.plainValues();
    // Calling onClick directly runs the handler at once, with no message loop to pump. The same
    // key does both jobs: what it does next depends on which of the two sounds is showing.
    dock.originalKey.onClick();
    EXPECT_TRUE (sameSound (processor.plainValues(), first));
    EXPECT_EQ (processor.presetName, presetName);
    EXPECT_EQ (lastStep (processor), "ORIGINAL");
    EXPECT_EQ (dock.status, "ORIGINAL: WHAT YOU HAD BEFORE YOU ROLLED");
    EXPECT_EQ (dock.originalKey.getButtonText(), "BACK TO RANDOM");

    // One undo puts back both the values and the name.
    processor.undoManager.undo();
    EXPECT_TRUE (sameSound (processor.plainValues(), tweaked));
    EXPECT_EQ (processor.presetName, "AFTER ROLL 1");
    processor.undoManager.redo();
    EXPECT_EQ (processor.presetName, presetName);

    // ORIGINAL, change a knob, BACK TO RANDOM, ORIGINAL: the original comes back without it.
    setRaw (row::spray, 0.77f);
    dock.originalKey.onClick();
    EXPECT_TRUE (sameSound (processor.plainValues(), tweaked));
    EXPECT_EQ (processor.presetName, "AFTER ROLL 1");
    EXPECT_EQ (lastStep (processor), "BACK TO RANDOM");
    EXPECT_EQ (dock.status, "BACK TO THE ROLL");
    dock.originalKey.onClick();
    EXPECT_TRUE (sameSound (processor.plainValues(), first));

    // ORIGINAL, then a roll: the values showing become the new ORIGINAL.
    setRaw (row::size, 333.0f);
    const auto showing = processor.plainValues();
    // Earlier, a second roll on top of a roll kept the old ORIGINAL. Here ORIGINAL is showing when
    // the roll comes, so the memory is replaced by what was showing, including the SIZE of 333.
    dock.roll();
    EXPECT_EQ (*processor.original, showing);
    EXPECT_FALSE (processor.showingOriginal);
    EXPECT_NE (second, processor.plainValues());
}

TEST_F (RandomInEditor, APresetLoadHidesOriginalWithinATickAndMidiRollsInTheSameTick)
{
    auto& e = open();
    // The dock is closed, so the stored setting decides which parts the requested roll will use
    // and therefore the step name expected below.
    e.settings->setValue ("random", "60|THREAD DROPS");
    // MIDI's RANDOM with the dock closed: it opens and rolls once, in this one tick.
    processor.randomRequested = true;
    e.tick();
    // The tick takes the request down again; a flag left standing would roll once more on the
    // following tick.
    EXPECT_FALSE (processor.randomRequested);
    ASSERT_NE (e.randomDock, nullptr);
    EXPECT_EQ (lastStep (processor), "RANDOM  THREAD DROPS");
    EXPECT_TRUE (e.randomDock->originalKey.isVisible());

    // Loading a preset replaces the sound the roll belonged to, so going back to ORIGINAL is no
    // longer offered. The key is checked only after the next tick, which is when the editor
    // catches up.
    processor.loadFactoryPreset (3);
    e.tick();
    EXPECT_FALSE (e.randomDock->originalKey.isVisible());

    // With nothing ticked the request only opens the dock.
    e.randomDock->pick ({});
    // Closing the dock stores its empty selection, so the request below reopens it with nothing
    // ticked.
    e.toggleRandomDock();
    // Both the count and the name are kept because either alone could miss something: an action
    // slipped into the current transaction leaves the name as it was, and a new step could hold
    // the same number of actions.
    const int steps = processor.undoManager.getNumActionsInCurrentTransaction();
    const auto name = processor.undoManager.getUndoDescription();
    processor.randomRequested = true;
    e.tick();
    ASSERT_NE (e.randomDock, nullptr);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), name);
    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), steps);
}

TEST_F (RandomInEditor, TheDocksKeepTheirStateAndShutEachOther)
{
    auto& e = open();
    e.toggleRandomDock();
    e.randomDock->setState ("33|ECHO LFO");
    // One call does two things: it shuts RANDOM, writing its state to the settings, and then opens
    // RESET.
    e.toggleResetPanel();
    EXPECT_EQ (e.randomDock, nullptr) << "RESET closes RANDOM first";
    EXPECT_FALSE (e.randomKey.getToggleState());
    EXPECT_TRUE (e.resetKey.getToggleState());
    EXPECT_EQ (e.settings->getValue ("random"), "33|ECHO LFO");
    ASSERT_NE (e.resetDock, nullptr);
    // The same rectangle as the RANDOM dock, which is why the two can't be open together.
    EXPECT_EQ (e.resetDock->getBounds(), juce::Rectangle<int> (24, 664, 600, 176));
    e.resetDock->setState ("60|SHORES");

    e.toggleRandomDock();
    EXPECT_EQ (e.resetDock, nullptr);
    EXPECT_EQ (e.settings->getValue ("reset"), "60|SHORES");
    EXPECT_EQ (e.randomDock->getState(), "33|ECHO LFO");

    // A dock left open when the editor goes keeps its ticks too.
    e.randomDock->setState ("12|KEYS");
    // Destroys the editor with its dock still open, so the state has to be saved on the way out.
    // The reference e is dead from here on, and the test goes on with again.
    editor.reset();
    auto& again = open();
    again.toggleRandomDock();
    EXPECT_EQ (again.randomDock->getState(), "12|KEYS");
}

TEST_F (RandomInEditor, TheHeaderKeysOpenAndCloseTheirDocks)
{
    auto& e = open();
    e.randomKey.triggerClick();
    // triggerClick() only posts the click, so the message loop has to run before the dock can be
    // looked at.
    vorn::test::pumpMessages (20);
    EXPECT_NE (e.randomDock, nullptr);
    e.resetKey.triggerClick();
    vorn::test::pumpMessages (20);
    EXPECT_EQ (e.randomDock, nullptr);
    EXPECT_NE (e.resetDock, nullptr);
    e.resetKey.triggerClick();
    vorn::test::pumpMessages (20);
    EXPECT_EQ (e.resetDock, nullptr);
    EXPECT_FALSE (e.resetKey.getToggleState());
}

TEST_F (RandomInEditor, EscClosesTheDockOnceItsHandlerHasReturned)
{
    auto& e = open();
    e.toggleRandomDock();
    // The handler reports the key as used but leaves the dock standing; the actual closing waits
    // for the message loop, since deleting the dock here would pull it out from under its own
    // running code.
    EXPECT_TRUE (e.randomDock->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_NE (e.randomDock, nullptr) << "never destroyed from inside its own key handler";
    vorn::test::pumpMessages (20);
    EXPECT_EQ (e.randomDock, nullptr);

    // A close request that finds the dock already gone does nothing.
    e.toggleResetPanel();
    // This queues a close, and the toggle after it shuts the dock first. When the queued request
    // runs it must neither touch the deleted dock nor toggle a new one open.
    e.resetDock->closeKey.onClick();
    e.toggleResetPanel();
    vorn::test::pumpMessages (20);
    EXPECT_EQ (e.resetDock, nullptr);
    EXPECT_FALSE (e.resetKey.getToggleState());
}

class ResetInEditor : public vorn::test::EditorFixture {};

TEST_F (ResetInEditor, EachPartPutsBackOnlyItsOwnRows)
{
    auto& e = open();
    e.toggleResetPanel();
    juce::StringArray quicks;
    for (auto& [key, parts] : e.resetDock->quickKeys)
        quicks.add (key->getButtonText() + "=" + parts.joinIntoString (" "));
    EXPECT_EQ (quicks.joinIntoString ("|"), "SOUND ONLY=THREAD DROPS KEYS COLOR ECHO SPACE LFO|ALL BUT THE SHORES=THREAD "
                                            "DROPS KEYS COLOR ECHO SPACE MIXER LFO|EVERYTHING=THREAD DROPS KEYS COLOR "
                                            "ECHO SPACE MIXER LFO SHORES");
    EXPECT_EQ (e.resetDock->quickKeys[2].first->getTooltip(), "Tick everything");
    EXPECT_FALSE (e.resetDock->amount.isVisible());
    EXPECT_EQ (e.resetDock->texts.hint, "EVERYTHING ELSE STAYS. UNDO TAKES IT BACK.");
    EXPECT_EQ (e.resetDock->actionKey.getTooltip(), "RESET (RETURN): what is ticked goes back to the start, as one undo step");

    struct Case { const char* part; std::vector<int> rows; };
    // Written out as plain row numbers, so the expectation does not lean on the code being tested.
    // Rows 0 and 41 to 52 are in no list and must therefore survive every reset; inserting a row
    // in the table shifts these numbers.
    const Case cases[] {
        { "THREAD", { 1, 2, 3, 4, 5, 6, 7, 8, 68, 69, 70, 71, 72, 73, 74 } },
        { "DROPS", { 9, 10, 11, 12, 13, 14, 15 } },
        { "KEYS", { 16, 17, 18, 19 } },
        { "COLOR", { 20, 21, 22, 23, 24 } },
        { "ECHO", { 25, 26, 27, 28, 29, 30 } },
        { "SPACE", { 31, 32, 33, 34, 35 } },
        { "MIXER", { 36, 37, 38, 39, 40 } },
        { "LFO", { 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.part);
        // Every row away from its start.
        ParamValues moved {};
        for (int r = 0; r < kNumParams; ++r)
        {
            const auto& spec = getParamSpec (r);
            // Takes the far end of the row unless the start is already there: a row from 0 to 1
            // that starts at 1 goes to 0, and one that starts at 0.3 goes to 1.
            moved[(size_t) r] = spec.def == spec.max ? spec.min : spec.max;
        }
        processor.setValues (moved, HistoryPanel::name ("MOVED"));
        // Read back rather than copied from moved, because a value can shift slightly on its way
        // through the normalised range.
        const auto before = processor.plainValues();

        e.resetDock->pick ({ c.part });
        e.resetDock->roll();
        const auto after = processor.plainValues();
        for (int r = 0; r < kNumParams; ++r)
        {
            const bool own = std::find (c.rows.begin(), c.rows.end(), r) != c.rows.end();
            // Checks both directions at once: the part's own rows are at their start, and all the
            // others are exactly as they were.
            EXPECT_FLOAT_EQ (after[(size_t) r], own ? getParamSpec (r).def : before[(size_t) r]) << getParamSpec (r).name;
        }
        EXPECT_EQ (lastStep (processor), juce::String ("RESET  ") + c.part);
        EXPECT_EQ (e.resetDock->status, juce::String ("RESET  ") + c.part + "  (UNDO takes it back)");
        processor.undoManager.undo();
        EXPECT_EQ (processor.plainValues(), before);
    }
}

TEST_F (ResetInEditor, ShoresGoInTheSameStepAndNothingToDoMakesNoStep)
{
    auto& e = open();
    FakeShores shores;
    shores.attach (processor);
    e.toggleResetPanel();
    auto& dock = *e.resetDock;

    // Gives DROPS something to put back, so the step carries values as well as the shores.
    setRaw (row::pitch, 7.0f);
    dock.pick ({ "DROPS", "SHORES" });
    dock.roll();
    EXPECT_EQ (lastStep (processor), "RESET  DROPS SHORES");
    EXPECT_EQ (dock.status, "RESET  DROPS SHORES  (UNDO takes it back)");
    EXPECT_FALSE (shores.held);
    processor.undoManager.undo();
    EXPECT_TRUE (shores.held) << "one undo brings back the shores";
    EXPECT_EQ (processor.raw[row::pitch]->load(), 7.0f) << "and the values";

    // No shore set: SHORES is left out of the name and the line.
    shores.held = false;
    // The undo above brought the pitch back to 7, so DROPS still has work to do although SHORES no
    // longer has.
    dock.roll();
    EXPECT_EQ (lastStep (processor), "RESET  DROPS");
    EXPECT_EQ (dock.status, "RESET  DROPS  (UNDO takes it back)");

    // Already at the start: no step, and the line says so rather than promising an undo.
    const auto name = processor.undoManager.getUndoDescription();
    // The previous reset left DROPS at its start, so this one finds no row to change.
    dock.roll();
    EXPECT_EQ (processor.undoManager.getUndoDescription(), name);
    EXPECT_EQ (dock.status, "ALREADY AT THE START");

    // With only SHORES ticked and none held, no part is left to act on, which gets a different
    // line from parts that are already at their start.
    dock.pick ({ "SHORES" });
    dock.roll();
    EXPECT_EQ (dock.status, "NOTHING TO RESET");
    EXPECT_EQ (processor.undoManager.getUndoDescription(), name);

    // Calls the editor directly with an empty list, so the answer for no ticks is checked without
    // going through the dock's keys.
    e.resetParts ({});
    EXPECT_EQ (dock.status, "NOTHING TICKED");

    // RESET leaves the RANDOM memory alone.
    processor.original = processor.plainValues();
    dock.pick ({ "COLOR" });
    setRaw (row::tone, 700.0f);
    dock.roll();
    EXPECT_TRUE (processor.original.has_value());
}

TEST_F (ResetInEditor, ThreadThawsAndKeepsTheSourceAndMixerPutsBackItsLevels)
{
    auto& e = open();
    // Rows that should be reset and rows that should be kept are all set first, so one roll of the
    // RESET dock shows where THREAD and MIXER end. SOURCE, TEMPO and MIX LOCK belong to neither.
    setRaw (row::freeze, 1.0f);
    setRaw (row::source, 1.0f);
    setRaw (row::tempo, 140.0f);
    setRaw (row::mixLock, 1.0f);
    setRaw (row::mix, 0.2f);
    setRaw (row::dryOn, 0.0f);
    setRaw (row::output, -6.0f);
    e.toggleResetPanel();
    e.resetDock->pick ({ "THREAD", "MIXER" });
    e.resetDock->roll();
    EXPECT_EQ (processor.raw[row::freeze]->load(), 0.0f);
    EXPECT_EQ (processor.raw[row::source]->load(), 1.0f);
    EXPECT_EQ (processor.raw[row::tempo]->load(), 140.0f);
    EXPECT_EQ (processor.raw[row::mixLock]->load(), 1.0f);
    EXPECT_EQ (processor.raw[row::mix]->load(), getParamSpec (row::mix).def);
    EXPECT_EQ (processor.raw[row::dryOn]->load(), getParamSpec (row::dryOn).def);
    EXPECT_EQ (processor.raw[row::output]->load(), getParamSpec (row::output).def);
}
