/*
 * Checks the parameters a host sees through VornTessivaProcessor against the rows of getParamSpec,
 * and how edits to them reach the host and the undo history. Plain values are read from the
 * processor's raw atomics, while ranges, texts and normalised positions are read from the
 * parameter objects; both are indexed by row. Edits go in through setValues or toggleFreeze. What
 * comes out is seen in two places: a HostSpy listening to the processor, and the step names held
 * by the undo manager.
 */
#include "processor/StepNames.h"
#include "processor/ValueText.h"
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;
using vorn::tessiva::ui::HistoryPanel;

namespace
{

// Records the gestures and changes a host would see.
struct HostSpy : juce::AudioProcessorListener
{
    // Kept in call order, so one comparison covers both which rows changed and how their gestures
    // were nested.
    std::vector<juce::String> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        // The new value is dropped; an entry holds only the host index, as in "set 4", and the
        // values are checked through raw instead.
        events.push_back ("set " + juce::String (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + juce::String (index));
    }
};

// Gives plain values rather than 0..1 positions, so the result can be edited row by row and handed
// straight back to setValues.
ParamValues currentValues (VornTessivaProcessor& p)
{
    ParamValues values {};
    for (int i = 0; i < kNumParams; ++i)
        values[(size_t) i] = p.raw[(size_t) i]->load();
    return values;
}

// Lists the newest step first, which is the order JUCE walks its undo stack. labelOf recovers the
// label that HistoryPanel::name was given, so tests can compare with bare words such as "ROLL".
juce::StringArray undoLabels (juce::UndoManager& undo)
{
    juce::StringArray labels;
    for (const auto& name : undo.getUndoDescriptions())
        labels.add (HistoryPanel::labelOf (name));
    return labels;
}

} // namespace

TEST (HostParameters, LayoutHoldsTheTableRowsThenThePadAxes)
{
    VornTessivaProcessor processor;
    const auto& all = processor.getParameters();
    // The table rows take indices 0 to kNumParams - 1 and the axes the four after them. A row
    // added to the table changes this total, so the number has to move with it.
    ASSERT_EQ (all.size(), 79);

    for (int i = 0; i < kNumParams; ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), getParamSpec (i).id);
        EXPECT_EQ (parameter->getName (100), getParamSpec (i).name);
        // JUCE's Audio Unit wrapper orders parameters by this hint first, so giving an existing
        // row another hint would move it there.
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (processor.params[(size_t) i], parameter);
        EXPECT_FLOAT_EQ (processor.raw[(size_t) i]->load(), getParamSpec (i).def) << parameter->getParameterID();
    }

    struct Axis { const char* id; const char* name; float def; };
    // The axes have no row in the table, so their ids, names and defaults are spelled out here.
    const Axis axes[] { { "padX", "WXYZ X", 0.5f }, { "padY", "WXYZ Y", 0.5f }, { "padZ", "WXYZ Z", 0.0f }, { "padW", "WXYZ W", 0.0f } };
    for (int a = 0; a < 4; ++a)
    {
        auto* axis = dynamic_cast<juce::AudioParameterFloat*> (all[kNumParams + a]);
        ASSERT_NE (axis, nullptr);
        EXPECT_EQ (axis->getParameterID(), axes[a].id);
        EXPECT_EQ (axis->getName (100), axes[a].name);
        EXPECT_FLOAT_EQ (axis->get(), axes[a].def);
        EXPECT_EQ (axis->range.start, 0.0f);
        EXPECT_EQ (axis->range.end, 1.0f);
    }
}

TEST (HostParameters, KindsRangesAndSkewsFollowTheTable)
{
    VornTessivaProcessor processor;
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& row = getParamSpec (i);
        auto* parameter = processor.params[(size_t) i];
        SCOPED_TRACE (row.id);
        switch (row.kind)
        {
            case ParamKind::toggle:  EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr); break;
            case ParamKind::choice:  EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (parameter)->choices, row.choices); break;
            case ParamKind::integer: break;
            case ParamKind::real:
            {
                auto* real = dynamic_cast<juce::AudioParameterFloat*> (parameter);
                ASSERT_NE (real, nullptr);
                EXPECT_EQ (real->range.start, row.min);
                EXPECT_EQ (real->range.end, row.max);
                EXPECT_EQ (real->getLabel(), row.unit);
                // Any skew maps the two ends to 0 and 1, so only a point inside the range can tell
                // a wrong curve from the right one.
                const float probe = row.min + 0.3f * (row.max - row.min);
                EXPECT_NEAR (real->convertTo0to1 (probe), row.toNormalised (probe), 1.0e-5f);
                break;
            }
        }
    }
    EXPECT_NEAR (processor.params[row::size]->convertTo0to1 (140.0f), 0.5f, 1.0e-6f); // SIZE's centre
    EXPECT_NEAR (processor.params[row::position]->convertTo0to1 (0.35f), 0.35f, 1.0e-6f); // POSITION is linear
}

TEST (HostParameters, ValueTextsFollowEachUnit)
{
    struct Case { int row; float value; const char* text; };
    // THREAD shows its value plus one, so 2.5 reads 3.5. Rounding comes before the sign is chosen:
    // -0.3 ct, -0.04 dB and -0.03 st all read as a plain zero, never as a negative one. Decimals
    // shrink as values grow: 9000 Hz gives "9.00 kHz" but 20000 Hz gives "20.0 kHz".
    const Case cases[] {
        { row::thread, 0.0f, "1" },            { row::thread, 2.01f, "3" },           { row::thread, 2.5f, "3.5" },
        { row::thread, 4.0f, "5" },            { row::tone, 200.0f, "200 Hz" },       { row::tone, 9000.0f, "9.00 kHz" },
        { row::tone, 20000.0f, "20.0 kHz" },   { row::lowCut, 30.0f, "30 Hz" },       { row::fine, 0.0f, "0 ct" },
        { row::fine, 25.0f, "+25 ct" },        { row::fine, -12.0f, "-12 ct" },       { row::fine, -0.3f, "0 ct" },
        { row::output, 0.0f, "0.0 dB" },       { row::output, 3.0f, "+3.0 dB" },      { row::output, -6.5f, "-6.5 dB" },
        { row::output, -0.04f, "0.0 dB" },     { row::scan, 0.0f, "x 0.00" },         { row::scan, -2.0f, "x -2.00" },
        { row::scan, 0.5f, "x 0.50" },         { row::pitch, 12.0f, "+12 st" },       { row::pitch, -3.5f, "-3.5 st" },
        { row::pitch, 0.0f, "0 st" },          { row::pitch, -0.03f, "0 st" },        { row::density, 0.5f, "0.5 / s" },
        { row::density, 14.0f, "14 / s" },     { row::tempo, 100.0f, "100.0 BPM" },   { row::size, 140.0f, "140 ms" },
        { row::spaceDecay, 4.0f, "4.00 s" },   { row::spaceDecay, 12.5f, "12.5 s" },  { row::position, 0.35f, "35%" },
        { row::position, 0.125f, "12%" },      { row::width, 2.0f, "200%" },          { row::lfo1Depth, -0.25f, "-25%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (valueText (getParamSpec (c.row), c.value), c.text) << getParamSpec (c.row).id << " at " << c.value;

    VornTessivaProcessor processor;
    EXPECT_EQ (processor.params[row::tone]->getCurrentValueAsText(), "9.00 kHz"); // the parameters use these texts
    EXPECT_EQ (processor.params[row::output]->getCurrentValueAsText(), "0.0 dB");
}

TEST (HostParameters, SetValuesChangesOnlyDifferingRowsInOneNamedStep)
{
    VornTessivaProcessor processor;
    const auto before = currentValues (processor);
    HostSpy spy;
    processor.addListener (&spy);

    auto wanted = before;
    wanted[row::position] = 0.9f;
    wanted[row::size] = 800.0f;
    wanted[row::output] = -6.0f;
    processor.setValues (wanted, HistoryPanel::name ("ROLL"));
    // Removed here so that the undo further down adds no events, and because the spy, declared
    // after the processor, is destroyed before it and must not stay registered.
    processor.removeListener (&spy);

    // Three changed rows make nine events. Each row's gesture is closed before the next one opens,
    // the rows come in rising index order, and untouched rows send nothing.
    EXPECT_EQ (spy.events, (std::vector<juce::String> { "begin 1", "set 1", "end 1", "begin 4", "set 4", "end 4",
                                                         "begin 40", "set 40", "end 40" }));
    EXPECT_NEAR (processor.raw[row::size]->load(), 800.0f, 0.01f);
    EXPECT_EQ (undoLabels (processor.undoManager), juce::StringArray { "ROLL" });

    // A single undo has to restore all three rows, which shows that they were recorded as one
    // transaction.
    processor.undoManager.undo();
    const auto after = currentValues (processor);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_NEAR (after[(size_t) i], before[(size_t) i], 1.0e-4f) << getParamSpec (i).id;
}

TEST (HostParameters, SetValuesWithTheCurrentValuesMakesNoStep)
{
    VornTessivaProcessor processor;
    HostSpy spy;
    processor.addListener (&spy);
    processor.setValues (currentValues (processor), HistoryPanel::name ("SAME"));
    processor.removeListener (&spy);

    EXPECT_TRUE (spy.events.empty());
    // In JUCE, naming a transaction creates no step by itself; one appears only when an action is
    // performed, and here no row differs.
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST (HostParameters, SetValuesHoldsOutsideValuesToTheRowAndSkipsNonNumbers)
{
    VornTessivaProcessor processor;
    auto wanted = currentValues (processor);
    wanted[row::size] = 99999.0f;
    wanted[row::pitch] = std::numeric_limits<float>::quiet_NaN();
    // An infinity counts as a non-number: OUTPUT stays at its 0 dB instead of being held to the
    // bottom of its range. Only finite values such as 99999 are clamped, here to 2000.
    wanted[row::output] = -std::numeric_limits<float>::infinity();
    processor.setValues (wanted, HistoryPanel::name ("EDGES"));

    EXPECT_FLOAT_EQ (processor.raw[row::size]->load(), 2000.0f);
    EXPECT_FLOAT_EQ (processor.raw[row::pitch]->load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.raw[row::output]->load(), 0.0f);
}

TEST (HostParameters, ToggleFreezeTwiceLeavesTwoNamedSteps)
{
    VornTessivaProcessor processor;
    processor.toggleFreeze();
    EXPECT_FLOAT_EQ (processor.raw[row::freeze]->load(), 1.0f);
    processor.toggleFreeze();
    EXPECT_FLOAT_EQ (processor.raw[row::freeze]->load(), 0.0f);

    // The second toggle, which switched the freeze off, is the newest step and comes first.
    // Undoing it therefore turns the freeze on again before the second undo turns it off.
    EXPECT_EQ (undoLabels (processor.undoManager), (juce::StringArray { "ESCARCHA  OFF", "ESCARCHA  ON" }));

    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (processor.raw[row::freeze]->load(), 1.0f);
    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (processor.raw[row::freeze]->load(), 0.0f);
}
