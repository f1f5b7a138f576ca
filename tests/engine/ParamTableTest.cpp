#include "engine/ParamTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace vorn::tessiva;

TEST (ParamTable, HasSeventyFiveRowsWithUniqueIdsAndClampedLookup)
{
    std::set<juce::String> ids;
    for (int i = 0; i < kNumParams; ++i)
        ids.insert (getParamSpec (i).id);
    EXPECT_EQ ((int) ids.size(), kNumParams);

    EXPECT_EQ (getParamSpec (-3).id, "source");
    EXPECT_EQ (getParamSpec (75).id, "weave");
    EXPECT_EQ (getParamSpec (1000).id, "weave");
    EXPECT_EQ (&getParamSpec (74), &getParamSpec (1000)); // references stay those of the one table
}

TEST (ParamTable, RowsMatchTheirFixedIdsKindsRangesAndDefaults)
{
    struct Case { int index; const char* id; const char* name; const char* unit; ParamKind kind; float min, max, def, centre; };
    const Case cases[] {
        { 0, "source", "SOURCE", "", ParamKind::choice, 0, 1, 0, 0 },
        { 4, "size", "SIZE", "ms", ParamKind::real, 5, 2000, 140, 140 },
        { 5, "density", "DENSITY", "/s", ParamKind::real, 0.5f, 120, 14, 14 },
        { 8, "freeze", "ESCARCHA", "", ParamKind::toggle, 0, 1, 0, 0 },
        { 15, "pan", "SPREAD", "%", ParamKind::real, 0, 1, 0.5f, 0 },
        { 18, "keysAttack", "ATTACK", "ms", ParamKind::real, 1, 4000, 30, 120 },
        { 19, "keysRelease", "RELEASE", "ms", ParamKind::real, 10, 8000, 900, 600 },
        { 21, "tone", "TONE", "Hz", ParamKind::real, 200, 20000, 9000, 2500 },
        { 34, "spaceDecay", "DECAY", "s", ParamKind::real, 0.2f, 20, 4, 3 },
        { 38, "lowCut", "LOW CUT", "Hz", ParamKind::real, 20, 1000, 30, 150 },
        { 40, "output", "VOLUME", "dB", ParamKind::real, -24, 12, 0, 0 },
        { 43, "vaivenPos", "VAIVÉN POSITION", "", ParamKind::real, 0, 1, 0, 0 },
        { 52, "tempo", "TEMPO", "BPM", ParamKind::real, 40, 240, 100, 110 },
        { 57, "lfo1Depth", "LFO 1 DEPTH", "%", ParamKind::real, -1, 1, 0.25f, 0 },
        { 61, "lfo2Target", "LFO 2 TARGET", "", ParamKind::choice, 0, 22, 2, 0 },
        { 65, "lfo3Rate", "LFO 3 RATE", "", ParamKind::choice, 0, 11, 3, 0 },
        { 68, "thread", "THREAD", "thread", ParamKind::real, 0, 4, 0, 0 },
        { 73, "thread5Level", "THREAD 5 LEVEL", "%", ParamKind::real, 0, 1, 0.8f, 0 },
        { 74, "weave", "WEAVE", "%", ParamKind::real, 0, 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto& row = getParamSpec (c.index);
        EXPECT_EQ (row.id, c.id);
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
        EXPECT_EQ ((int) row.max, row.choices.size() - 1) << row.id;
        EXPECT_TRUE (juce::isPositiveAndBelow ((int) row.def, row.choices.size())) << row.id;
    }

    struct Case { int index; const char* defaultChoice; };
    for (const auto& c : { Case { 12, "OCTAVE" }, Case { 27, "3/16" }, Case { 32, "CLOUD" },
                           Case { 46, "4 BARS" }, Case { 48, "1 BAR" }, Case { 54, "DRIFT" } })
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
    EXPECT_EQ (on, (std::vector<int> { 31, 37 }));
}

TEST (ParamTable, LfoRowsCarryTheirDefaultsAndTheTargetList)
{
    const auto targets = getLfoTargetNames();
    ASSERT_EQ (targets.size(), kNumLfoTargets);

    struct Lfo { int wave, rate, target; float depth; };
    const Lfo lfos[] { { 6, 9, 0, 0.25f }, { 1, 8, 2, 0.30f }, { 5, 3, 6, 0.15f } };
    for (int n = 0; n < 3; ++n)
    {
        const int first = 53 + n * 5;
        EXPECT_EQ (getParamSpec (first).id, "lfo" + juce::String (n + 1) + "On");
        EXPECT_EQ ((int) getParamSpec (first + 1).def, lfos[n].wave);
        EXPECT_EQ ((int) getParamSpec (first + 2).def, lfos[n].rate);
        EXPECT_EQ ((int) getParamSpec (first + 3).def, lfos[n].target);
        EXPECT_FLOAT_EQ (getParamSpec (first + 4).def, lfos[n].depth);
        EXPECT_EQ (getParamSpec (first + 3).choices, targets);
    }
}

TEST (ParamTable, LfoTargetsNameTheirRowsInListOrder)
{
    const int rows[] { 1, 3, 4, 5, 6, 2, 9, 10, 11, 13, 15, 21, 22, 23, 24, 28, 30, 33, 35, 38, 39, 68, 74 };
    const auto names = getLfoTargetNames();
    for (int i = 0; i < kNumLfoTargets; ++i)
    {
        EXPECT_EQ (kLfoTargets[(size_t) i].row, rows[i]);
        EXPECT_EQ (names[i], kLfoTargets[(size_t) i].label);
        EXPECT_EQ (getParamSpec (rows[i]).kind, ParamKind::real) << "LFO targets are continuous rows";
    }
    EXPECT_EQ (names[15], "ECHO FEEDBACK"); // not the row's own name, "FEEDBACK"
}

TEST (ParamTable, PartOfNamesTheModuleOfEachRow)
{
    struct Case { int index; const char* part; };
    const Case cases[] { { 0, "" }, { 41, "" }, { 52, "" }, { -1, "" }, { 75, "" }, { 8, "THREAD" }, { 68, "THREAD" },
                         { 74, "THREAD" }, { 9, "DROPS" }, { 15, "DROPS" }, { 16, "KEYS" }, { 19, "KEYS" },
                         { 20, "COLOR" }, { 24, "COLOR" }, { 25, "ECHO" }, { 30, "ECHO" }, { 31, "SPACE" },
                         { 35, "SPACE" }, { 36, "MIXER" }, { 40, "MIXER" }, { 53, "LFO" }, { 67, "LFO" } };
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
        EXPECT_NEAR (row.fromNormalised (0.5f), row.centre, row.centre * 1.0e-5f) << row.id;
    }
    EXPECT_EQ (skewed, 8);
    EXPECT_NEAR (getParamSpec (21).skewExponent(), 0.32198f, 1.0e-5f);
    EXPECT_FLOAT_EQ (getParamSpec (1).toNormalised (0.25f), 0.25f); // POSITION is linear
}
