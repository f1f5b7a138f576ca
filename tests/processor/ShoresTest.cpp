// Shores as undo steps, handed to the audio thread and heard through the block.
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;
using vorn::tessiva::ui::HistoryPanel;

namespace
{

// The fixture's three settings put the ferry on B, so the next block hears index 1 of the shores
// where it is held and the knobs where it is not. Tests rely on that start: a tone of 400 heard
// means shore 1 answered, the default means the knobs did.
struct ShoresTest : ::testing::Test
{
    VornTessivaProcessor processor;
    juce::MidiBuffer midi;

    ShoresTest()
    {
        processor.prepareToPlay (48000.0, 512);
        set (row::vaivenOn, 1.0f);
        set (row::vaivenCrossing, 0.0f); // CUT
        set (row::vaivenPos, 1.0f);      // on B
    }

    // Takes a value in the row's own units. The host call expects 0 to 1, so the parameter
    // converts through its own range first; passing 1234 straight in would not mean 1234.
    void set (int row, float value)
    {
        auto* parameter = processor.params[(size_t) row];
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Starts a shore from the same values as untouched knobs, so a shore differs from them just in
    // the rows a test sets.
    static ParamValues defaults()
    {
        ParamValues values {};
        for (int i = 0; i < kNumParams; ++i)
            values[(size_t) i] = getParamSpec (i).def;
        return values;
    }

    // Output and tempo get values away from their knobs on purpose. If either row crossed by
    // mistake, the shown value would be -20 or 200 and the first test would notice.
    static VornTessivaProcessor::Shore shoreWith (float tone, float echoType = 3.0f)
    {
        VornTessivaProcessor::Shore shore { "SHORE", defaults() };
        shore.values[row::tone] = tone;
        shore.values[row::echoType] = echoType;
        shore.values[row::output] = -20.0f; // never crosses
        shore.values[row::tempo] = 200.0f;  // never crosses
        return shore;
    }

    // What the next block hears on a row.
    float heard (int row)
    {
        // The shown values are what the block leaves behind, so processBlock must run before the
        // read. One call refreshes more than the row asked for: tests call this once and then read
        // further rows straight from shown. The 256 frames stay under the 512 prepared for.
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        processor.processBlock (buffer, midi);
        return processor.shown[(size_t) row].load();
    }
};

} // namespace

TEST_F (ShoresTest, AStoredShoreIsHeardWhileRowsThatNeverCrossStayOnTheirKnobs)
{
    VornTessivaProcessor::Shores shores;
    shores[1] = shoreWith (400.0f);
    processor.putShores (shores);

    // This call runs the block that the next three checks read from, so it has to come first.
    EXPECT_NEAR (heard (row::tone), 400.0f, 0.05f);
    EXPECT_EQ (processor.shown[row::echoType].load(), 3.0f); // a choice comes out whole
    EXPECT_EQ (processor.shown[row::output].load(), 0.0f);
    EXPECT_EQ (processor.shown[row::tempo].load(), getParamSpec (row::tempo).def);

    // The parameter state itself is never touched.
    EXPECT_EQ (processor.raw[row::tone]->load(), getParamSpec (row::tone).def);

    // Shore 1 is still held here. Switching off alone must be enough to bring the knob's value
    // back in the next block.
    set (row::vaivenOn, 0.0f);
    EXPECT_EQ (heard (row::tone), getParamSpec (row::tone).def);
}

TEST_F (ShoresTest, WithoutShoresTheBlockHearsTheKnobs)
{
    // Three knobs leave their defaults first, otherwise a block that showed defaults for each row
    // would pass as well.
    set (row::vaivenRoute, 6.0f);
    set (row::size, 333.0f);
    set (row::keysAttack, 77.0f);
    heard (0);
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& spec = getParamSpec (i);
        // The tolerance grows with the row's range, because a float step does too: a range of 1000
        // allows a difference of 0.01, a range of 1 allows 0.00001.
        EXPECT_NEAR (processor.shown[(size_t) i].load(), processor.raw[(size_t) i]->load(),
                     1e-5f * (spec.max - spec.min)) << spec.id;
    }
}

TEST_F (ShoresTest, EachHandOverRaisesThePendingVersionBySevenAndShoreAIsNeverHandedOver)
{
    VornTessivaProcessor::Shores shores;
    shores[0] = shoreWith (500.0f);
    shores[2] = shoreWith (600.0f);
    // Read as a starting point rather than assumed to be zero, so the test holds whatever the
    // processor did while it was set up.
    const int before = processor.ferry.pendingVersion;
    processor.putShores (shores);
    // The rise does not depend on how many shores are held: two held shores add 7, and the empty
    // set below adds 7 more, which makes 14.
    EXPECT_EQ (processor.ferry.pendingVersion, before + 7);
    processor.putShores ({});
    EXPECT_EQ (processor.ferry.pendingVersion, before + 14);

    processor.putShores (shores);
    // Shore 0 is kept on the processor's side but marked as not present in what the ferry hands
    // over. Both halves matter: dropping it from the shores would lose it, handing it over would
    // replace the knobs on A.
    ASSERT_TRUE (processor.shores[0].has_value());
    EXPECT_FALSE (processor.ferry.pendingPresent[0]);
    set (row::vaivenPos, 0.0f); // on A: the knobs, whatever shore 0 holds
    EXPECT_EQ (heard (row::tone), getParamSpec (row::tone).def);
}

TEST_F (ShoresTest, AChangeIsANamedStepThatUndoAndRedoHandOverAgain)
{
    VornTessivaProcessor::Shores shores;
    shores[1] = shoreWith (400.0f);
    processor.changeShores (shores, "SHORE B  KEEP");
    // The description also carries a time after the label, so it is cut with labelOf before
    // comparing.
    EXPECT_EQ (HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), "SHORE B  KEEP");
    EXPECT_NEAR (heard (row::tone), 400.0f, 0.05f);

    processor.undoManager.undo();
    // Two sides are checked after the undo: the processor's own shores, and through heard() what
    // reached the block. Restoring the first without a new hand-over would leave the tone at 400.
    EXPECT_FALSE (processor.shores[1].has_value());
    EXPECT_EQ (heard (row::tone), getParamSpec (row::tone).def);

    processor.undoManager.redo();
    EXPECT_NEAR (heard (row::tone), 400.0f, 0.05f);

    // The same shores again still make a step, and undoing it changes nothing audible.
    processor.changeShores (processor.shores, "SAME");
    EXPECT_EQ (HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), "SAME");
    processor.undoManager.undo();
    EXPECT_NEAR (heard (row::tone), 400.0f, 0.05f);
}

TEST_F (ShoresTest, AnEmptiedShoreActsAsTheKnobs)
{
    set (row::vaivenRoute, 1.0f); // A, B, C; the ferry on C
    VornTessivaProcessor::Shores shores;
    // Shore B stays held with its own tone throughout. After C is emptied the default must be
    // heard, so a fall back to the neighbour, 400, would fail.
    shores[1] = shoreWith (400.0f);
    shores[2] = shoreWith (700.0f);
    processor.putShores (shores);
    EXPECT_NEAR (heard (row::tone), 700.0f, 0.05f);

    shores[2].reset();
    processor.changeShores (shores, "SHORE C  EMPTY");
    EXPECT_EQ (heard (row::tone), getParamSpec (row::tone).def);
}

TEST_F (ShoresTest, AResetBringsBackValuesAndShoresWithOneUndo)
{
    VornTessivaProcessor::Shores shores;
    // Tones run from 400 at index 1 to 1000 at index 7, so each shore can be told apart. The 400
    // expected after the undo is index 1, where the ferry stands.
    for (int k = 1; k < 8; ++k)
        shores[(size_t) k] = shoreWith (300.0f + 100.0f * (float) k);
    processor.putShores (shores);
    set (row::tone, 1234.0f);

    // The reset values keep the three settings of the fixture. With plain defaults there, the
    // ferry could leave B and the last checks would no longer say anything about the shores.
    auto values = defaults();
    values[row::vaivenOn] = 1.0f;
    values[row::vaivenCrossing] = 0.0f;
    values[row::vaivenPos] = 1.0f;
    processor.setValues (values, HistoryPanel::name ("RESET  COLOR SHORES"));
    // Comes after setValues so that it joins the step opened there. The single undo below must
    // restore both the knobs and the shores, which fails if this starts a step of its own.
    processor.addShoresReset();
    for (const auto& shore : processor.shores)
        EXPECT_FALSE (shore.has_value());
    EXPECT_EQ (heard (row::tone), getParamSpec (row::tone).def);

    processor.undoManager.undo();
    // The knob returns to 1234 while the block hears 400 from shore 1, so the two restored parts
    // are seen separately.
    EXPECT_NEAR (processor.raw[row::tone]->load(), 1234.0f, 0.05f);
    for (int k = 1; k < 8; ++k)
        ASSERT_TRUE (processor.shores[(size_t) k].has_value()) << k;
    EXPECT_NEAR (heard (row::tone), 400.0f, 0.05f);
}

TEST_F (ShoresTest, TheResetOfShoresEmptiesTheRealShoresAndOneUndoBringsThemBack)
{
    VornTessivaProcessor::Shores shores;
    shores[1] = shoreWith (400.0f);
    processor.putShores (shores);
    ASSERT_TRUE (processor.shoresHeld());

    // Goes through the general reset by name instead of addShoresReset, and the result must list
    // the name it acted on.
    const auto result = processor.applyReset ({ "SHORES" });
    EXPECT_TRUE (result.named.contains ("SHORES"));
    EXPECT_FALSE (processor.shoresHeld());
    EXPECT_EQ (heard (row::tone), getParamSpec (row::tone).def);

    processor.undoManager.undo();
    EXPECT_TRUE (processor.shoresHeld());
    EXPECT_NEAR (heard (row::tone), 400.0f, 0.05f);
}
