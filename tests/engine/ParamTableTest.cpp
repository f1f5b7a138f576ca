/*
 * Pins down the parameter table: row numbers, ids, ranges, defaults, choices, LFO targets, module
 * names and the skew of the knobs. Some tests walk all rows through getParamSpec and check rules
 * that must hold for each, others compare chosen rows with literal values. The row constants tie
 * the two together, since each serves as an index whose id is then checked. Presets, LFO targets
 * and nudge rolls elsewhere rely on the same numbers, so moving a row means changing more than the
 * table.
 */
#include "engine/ParamTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace vorn::tessiva;

TEST (ParamTable, HasSeventyFiveRowsWithUniqueIdsAndClampedLookup)
{
    // A set drops duplicates, so its size equals the number of rows only if no id occurs twice.
    std::set<juce::String> ids;
    for (int i = 0; i < kNumParams; ++i)
        ids.insert (getParamSpec (i).id);
    EXPECT_EQ ((int) ids.size(), kNumParams);

    // Indices outside the table give the nearest end row instead of failing: -3 reads row 0, and
    // 75 and 1000 both read row 74.
    EXPECT_EQ (getParamSpec (-3).id, "source");
    EXPECT_EQ (getParamSpec (75).id, "weave");
    EXPECT_EQ (getParamSpec (1000).id, "weave");
    EXPECT_EQ (&getParamSpec (74), &getParamSpec (1000)); // references stay those of the one table
}

TEST (ParamTable, RowsMatchTheirFixedIdsKindsRangesAndDefaults)
{
    struct Case { int index; const char* id; const char* name; const char* unit; ParamKind kind; float min, max, def, centre; };
    // A centre of 0 marks a linear row; otherwise it is the value at half travel. It is separate
    // from the default: TONE starts at 9000 Hz but has 2500 Hz in the middle.
    const Case cases[] {
        { row::source, "source", "SOURCE", "", ParamKind::choice, 0, 1, 0, 0 },
        { row::size, "size", "SIZE", "ms", ParamKind::real, 5, 2000, 140, 140 },
        { row::density, "density", "DENSITY", "/s", ParamKind::real, 0.5f, 120, 14, 14 },
        { row::freeze, "freeze", "ESCARCHA", "", ParamKind::toggle, 0, 1, 0, 0 },
        { row::pan, "pan", "SPREAD", "%", ParamKind::real, 0, 1, 0.5f, 0 },
        { row::keysAttack, "keysAttack", "ATTACK", "ms", ParamKind::real, 1, 4000, 30, 120 },
        { row::keysRelease, "keysRelease", "RELEASE", "ms", ParamKind::real, 10, 8000, 900, 600 },
        { row::tone, "tone", "TONE", "Hz", ParamKind::real, 200, 20000, 9000, 2500 },
        { row::spaceDecay, "spaceDecay", "DECAY", "s", ParamKind::real, 0.2f, 20, 4, 3 },
        { row::lowCut, "lowCut", "LOW CUT", "Hz", ParamKind::real, 20, 1000, 30, 150 },
        { row::output, "output", "VOLUME", "dB", ParamKind::real, -24, 12, 0, 0 },
        { row::vaivenPos, "vaivenPos", "VAIVÉN POSITION", "", ParamKind::real, 0, 1, 0, 0 },
        { row::tempo, "tempo", "TEMPO", "BPM", ParamKind::real, 40, 240, 100, 110 },
        { row::lfo1Depth, "lfo1Depth", "LFO 1 DEPTH", "%", ParamKind::real, -1, 1, 0.25f, 0 },
        { row::lfo2Target, "lfo2Target", "LFO 2 TARGET", "", ParamKind::choice, 0, 22, 2, 0 },
        { row::lfo3Rate, "lfo3Rate", "LFO 3 RATE", "", ParamKind::choice, 0, 11, 3, 0 },
        { row::thread, "thread", "THREAD", "thread", ParamKind::real, 0, 4, 0, 0 },
        { row::thread5Level, "thread5Level", "THREAD 5 LEVEL", "%", ParamKind::real, 0, 1, 0.8f, 0 },
        { row::weave, "weave", "WEAVE", "%", ParamKind::real, 0, 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto& row = getParamSpec (c.index);
        EXPECT_EQ (row.id, c.id);
        // The names hold accented letters as UTF-8 bytes, which the plain String constructor does
        // not decode.
        EXPECT_EQ (row.name, juce::String::fromUTF8 (c.name));
        EXPECT_EQ (row.unit, c.unit);
        EXPECT_EQ (row.kind, c.kind);
        EXPECT_EQ (row.min, c.min);
        EXPECT_EQ (row.max, c.max);
        EXPECT_EQ (row.def, c.def);
        EXPECT_EQ (row.centre, c.centre);
    }
}

TEST (ParamTable, ChoiceRowsSpanTheirChoicesAndDefaultToAValidOne)
{
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& row = getParamSpec (i);
        if (row.kind != ParamKind::choice)
        {
            EXPECT_TRUE (row.choices.isEmpty()) << row.id;
            continue;
        }
        // A choice is stored as its index, so the largest value is one less than the number of
        // names: 23 LFO targets give a range of 0 to 22. An empty list would fail both checks.
        EXPECT_EQ ((int) row.max, row.choices.size() - 1) << row.id;
        EXPECT_TRUE (juce::isPositiveAndBelow ((int) row.def, row.choices.size())) << row.id;
    }

    struct Case { int index; const char* defaultChoice; };
    // Compares the name behind the default, not its number. If a list were reordered, the old
    // index could still be valid but would pick another entry.
    for (const auto& c : { Case { row::steps, "OCTAVE" }, Case { row::echoTime, "3/16" }, Case { row::spaceType, "CLOUD" },
                           Case { row::vaivenTideRate, "4 BARS" }, Case { row::vaivenCrossing, "1 BAR" },
                           Case { row::lfo1Wave, "DRIFT" } })
    {
        const auto& row = getParamSpec (c.index);
        EXPECT_EQ (row.choices[(int) row.def], c.defaultChoice) << row.id;
    }
}

TEST (ParamTable, OnlySpaceAndDryAreOnByDefault)
{
    std::vector<int> on;
    for (int i = 0; i < kNumParams; ++i)
        if (getParamSpec (i).kind == ParamKind::toggle && getParamSpec (i).def >= 0.5f)
            on.push_back (i);
    // Vectors compare in order, so this also fixes that spaceOn comes before dryOn in the table.
    EXPECT_EQ (on, (std::vector<int> { row::spaceOn, row::dryOn }));
}

TEST (ParamTable, LfoRowsCarryTheirDefaultsAndTheTargetList)
{
    const auto targets = getLfoTargetNames();
    ASSERT_EQ (targets.size(), kNumLfoTargets);

    struct Lfo { int wave, rate, target; float depth; };
    // Wave, rate and target are indices into their choice lists. The three targets 0, 2 and 6 are
    // POSITION, SIZE and PITCH in the list checked by the next test.
    const Lfo lfos[] { { 6, 9, 0, 0.25f }, { 1, 8, 2, 0.30f }, { 5, 3, 6, 0.15f } };
    for (int n = 0; n < 3; ++n)
    {
        // row::lfo turns a row of LFO 1 into the matching row of another LFO, so the checks are
        // written once with LFO 1 names. The lambda has no reference return type and hands back a
        // copy of the row.
        const auto spec = [n] (row::Row lfo1Row) { return getParamSpec (row::lfo (n + 1, lfo1Row)); };
        EXPECT_EQ (spec (row::lfo1On).id, "lfo" + juce::String (n + 1) + "On");
        EXPECT_EQ (spec (row::lfo1Depth).id, "lfo" + juce::String (n + 1) + "Depth");
        EXPECT_EQ ((int) spec (row::lfo1Wave).def, lfos[n].wave);
        EXPECT_EQ ((int) spec (row::lfo1Rate).def, lfos[n].rate);
        EXPECT_EQ ((int) spec (row::lfo1Target).def, lfos[n].target);
        EXPECT_FLOAT_EQ (spec (row::lfo1Depth).def, lfos[n].depth);
        EXPECT_EQ (spec (row::lfo1Target).choices, targets);
    }
}

TEST (ParamTable, LfoTargetsNameTheirRowsInListOrder)
{
    // The order is part of the contract, because the target parameters hold positions in this
    // list: an entry put in the middle would change what later numbers mean.
    const int rows[] { row::position, row::spray, row::size, row::density, row::chaos, row::scan, row::pitch,
                       row::fine, row::scatter, row::reverse, row::pan, row::tone, row::resonance, row::drive,
                       row::bits, row::echoFeedback, row::echoMix, row::spaceSize, row::spaceMix, row::lowCut,
                       row::width, row::thread, row::weave };
    const auto names = getLfoTargetNames();
    for (int i = 0; i < kNumLfoTargets; ++i)
    {
        EXPECT_EQ (kLfoTargets[(size_t) i].row, rows[i]);
        EXPECT_EQ (names[i], kLfoTargets[(size_t) i].label);
        // Only continuous rows may be listed, so that an LFO has a range to move in.
        EXPECT_EQ (getParamSpec (rows[i]).kind, ParamKind::real) << "LFO targets are continuous rows";
    }
    EXPECT_EQ (names[15], "ECHO FEEDBACK"); // not the row's own name, "FEEDBACK"
}

TEST (ParamTable, PartOfNamesTheModuleOfEachRow)
{
    struct Case { int index; const char* part; };
    // Being next to each other in the table does not decide the module: weave is the last row yet
    // belongs to THREAD. Indices outside the table give an empty name, unlike getParamSpec, which
    // would fall back to an end row.
    const Case cases[] {
        { row::source, "" },      { row::mixLock, "" },     { row::tempo, "" },      { row::vaivenOn, "" },
        { -1, "" },               { kNumParams, "" },       { row::position, "THREAD" }, { row::freeze, "THREAD" },
        { row::thread, "THREAD" }, { row::weave, "THREAD" }, { row::pitch, "DROPS" },  { row::pan, "DROPS" },
        { row::keysOn, "KEYS" },  { row::keysRelease, "KEYS" }, { row::colorOn, "COLOR" }, { row::bits, "COLOR" },
        { row::echoOn, "ECHO" },  { row::echoMix, "ECHO" },  { row::spaceOn, "SPACE" }, { row::spaceMix, "SPACE" },
        { row::mix, "MIXER" },    { row::output, "MIXER" },  { row::lfo1On, "LFO" },   { row::lfo3Depth, "LFO" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (partOf (c.index), c.part) << c.index;
}

TEST (ParamTable, SkewedRowsPutTheirCentreAtHalfWay)
{
    int skewed = 0;
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& row = getParamSpec (i);
        if (! row.isSkewed())
            continue;
        ++skewed;
        EXPECT_NEAR (row.toNormalised (row.centre), 0.5f, 1.0e-6f) << row.id;
        // The tolerance grows with the centre, 0.025 Hz for TONE at 2500 Hz, as float precision
        // does.
        EXPECT_NEAR (row.fromNormalised (0.5f), row.centre, row.centre * 1.0e-5f) << row.id;
    }
    // Guards the loop above against skipping too much: if no row were skewed, it would pass
    // without checking anything.
    EXPECT_EQ (skewed, 8);
    // The exponent is log (0.5) / log ((2500 - 200) / (20000 - 200)), so that the centre's share
    // of the range, about 0.116, raised to it gives 0.5.
    EXPECT_NEAR (getParamSpec (row::tone).skewExponent(), 0.32198f, 1.0e-5f);
    EXPECT_FLOAT_EQ (getParamSpec (row::position).toNormalised (0.25f), 0.25f); // linear
}
