/*
 * Checks how undo steps are named and how many of them are kept. A step's name is its label, a
 * separator character and the time in milliseconds; labelOf cuts it back to the label, and falls
 * back to CHANGE when the label is empty. The last test fills the processor's undo manager with
 * oversized steps and reads the surviving names through the same labelOf.
 */
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

using vorn::tessiva::ui::HistoryPanel;

TEST (HistoryPanel, NameIsTheLabelASeparatorAndTheWallClock)
{
    const auto before = juce::Time::currentTimeMillis();
    const auto name = HistoryPanel::name ("PRESET  Slow Pearl");
    const auto after = juce::Time::currentTimeMillis();

    ASSERT_TRUE (name.startsWith ("PRESET  Slow Pearl\x1f"));
    const auto stamp = name.fromFirstOccurrenceOf ("\x1f", false, false);
    EXPECT_TRUE (stamp.containsOnly ("0123456789"));
    // The stamp is held between two clock readings taken around the call, so the test needs no
    // fixed time.
    EXPECT_GE (stamp.getLargeIntValue(), before);
    EXPECT_LE (stamp.getLargeIntValue(), after);
}

TEST (HistoryPanel, LabelOfCutsAtTheFirstSeparator)
{
    struct Case { juce::String name; const char* label; };
    // The literal holding digits is split into pieces because a hex escape takes in each hex digit
    // that follows: \x1f1 would be read as one character. A separator inside the label cuts it
    // there, so THREAD 1 loses its TAKE.
    const Case cases[] {
        { HistoryPanel::name (""), "CHANGE" },
        { "", "CHANGE" },
        { "ESCARCHA  ON", "ESCARCHA  ON" },
        { "A\x1f" "1\x1f" "2", "A" },
        { HistoryPanel::name ("THREAD 1\x1fTAKE"), "THREAD 1" },
        { HistoryPanel::name (juce::String::fromUTF8 ("VAIVÉN  KEEP")), "VAIVÉN  KEEP" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HistoryPanel::labelOf (c.name), juce::String::fromUTF8 (c.label)) << c.name;
}

namespace
{
// Each step claims 1000 units, so 40 steps already stand at 40000, past the thirty thousand, and
// must still all be kept.
struct SizedAction : juce::UndoableAction
{
    bool perform() override { return true; }
    bool undo() override { return true; }
    int getSizeInUnits() override { return 1000; }
};
} // namespace

TEST (HistoryPanel, UndoHistoryKeepsFiftyStepsPastThirtyThousandUnits)
{
    struct Case { int transactions; int kept; };
    for (const auto& c : { Case { 60, 50 }, Case { 40, 40 } })
    {
        VornTessivaProcessor processor;
        for (int i = 0; i < c.transactions; ++i)
        {
            processor.undoManager.beginNewTransaction (HistoryPanel::name ("STEP " + juce::String (i)));
            processor.undoManager.perform (new SizedAction());
        }
        const auto labels = processor.undoManager.getUndoDescriptions();
        EXPECT_EQ (labels.size(), c.kept);
        // Descriptions come newest first, so the last one is the oldest step kept: 60 - 50 gives
        // STEP 10, 40 - 40 gives STEP 0.
        EXPECT_EQ (HistoryPanel::labelOf (labels[labels.size() - 1]), "STEP " + juce::String (c.transactions - c.kept));
    }
}
