// LFO shapes, beat tables and nudge.
#include "engine/BeatTables.h"
#include "engine/LfoShapes.h"
#include "engine/Nudge.h"
#include "engine/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn::tessiva;

namespace
{
struct ShapeCase { int shape; double phase; float expected; };

// Phase counts in cycles and only its fraction matters for these shapes: shape 1 gives 0 at 5.0 as
// at 0.0, and -1 at -0.25 as at 0.75. Shape 2 flips exactly at 0.5, which already belongs to the
// low half. Shapes 3 and 4 start a cycle at 1 and -1 and both pass 0 halfway.
const ShapeCase shapeCases[] {
    { 0, 0.25, 1.0f },   { 0, 0.0, 0.0f },   { -4, 0.25, 1.0f },  // -4 behaves as SINE
    { 1, 0.25, 1.0f },   { 1, 0.75, -1.0f }, { 1, 0.0, 0.0f },   { 1, 5.0, 0.0f }, { 1, -0.25, -1.0f },
    { 2, 0.49, 1.0f },   { 2, 0.5, -1.0f },
    { 3, 2.0, 1.0f },    { 3, 0.5, 0.0f },
    { 4, 2.0, -1.0f },   { 4, 0.5, 0.0f },
};
}

TEST (LfoShapes, TableOfShapes)
{
    for (const auto& c : shapeCases)
        EXPECT_NEAR (lfoValue (c.shape, c.phase, 7919), c.expected, 1e-6f) << "shape " << c.shape << " phase " << c.phase;
}

TEST (LfoShapes, RandomValuesForSeed7919)
{
    // The cycle number is rounded down, not towards zero: -0.5 lies in cycle -1 and shares its
    // value, where truncation would give the 0.2331579 of cycle 0.
    const struct { double phase; float expected; } cases[] {
        { 0.0, 0.2331579f }, { 1.0, 0.7501050f }, { 2.0, 0.4566841f }, { -1.0, 0.1818378f }, { -0.5, 0.1818378f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (lfoValue (5, c.phase, 7919), c.expected, 1e-6f) << c.phase;
    // The value is held for the whole cycle, from 3.0 to just before 4, and another seed gives
    // another value.
    EXPECT_EQ (lfoValue (5, 3.0, 7919), lfoValue (5, 3.99, 7919));
    EXPECT_NE (lfoValue (5, 0.0, 7919), lfoValue (5, 0.0, 15838));
}

TEST (LfoShapes, DriftGlidesBetweenCycleValues)
{
    // Starts below zero so that the glide is also checked across the step from cycle -1 to cycle
    // 0.
    for (int n = -3; n < 5; ++n)
    {
        EXPECT_FLOAT_EQ (lfoValue (6, n, 23757), lfoValue (5, n, 23757));
        // Just before the cycle ends the glide has nearly reached the next cycle's value, so there
        // is no jump at the boundary. The phase is still a millionth short, hence the wider
        // tolerance.
        EXPECT_NEAR (lfoValue (6, n + 0.999999, 23757), lfoValue (5, n + 1, 23757), 1e-4f);
    }
    EXPECT_FLOAT_EQ (lfoValue (9, 1.3, 7919), lfoValue (6, 1.3, 7919)); // 9 behaves as DRIFT
}

TEST (BeatTables, Values)
{
    // Indices outside a table take its nearest end: -1 reads as grid 0 and 9 as grid 6. For LFO
    // rates the second argument fits beats per bar, as rate 11 with 3 gives 48, or 16 bars of 3,
    // and rate 9 with 4 gives 16, or 4 bars.
    const struct { double actual, expected; } cases[] {
        { getGridBeats (-1), 0.0 }, { getGridBeats (0), 0.0 }, { getGridBeats (1), 0.125 },
        { getGridBeats (2), 1.0 / 6.0 }, { getGridBeats (3), 0.25 }, { getGridBeats (4), 1.0 / 3.0 },
        { getGridBeats (5), 0.5 }, { getGridBeats (6), 1.0 }, { getGridBeats (9), 1.0 },
        { getEchoTimeBeats (0), 0.25 }, { getEchoTimeBeats (3), 0.75 }, { getEchoTimeBeats (4), 2.0 / 3.0 },
        { getEchoTimeBeats (7), 2.0 }, { getEchoTimeBeats (12), 2.0 }, { getEchoTimeBeats (-5), 0.25 },
        { getLfoRateBeats (11, 3), 48.0 }, { getLfoRateBeats (7, 4), 4.0 }, { getLfoRateBeats (-2, 4), 0.125 },
        { getLfoRateBeats (4, 4), 2.0 / 3.0 }, { getLfoRateBeats (6, 7), 2.0 }, { getLfoRateBeats (9, 4), 16.0 },
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.actual, c.expected) << "case " << i++;
}

// By the roll formula used for continuous rows further down, amount 0 moves an off toggle up by at
// most 0.12, short of the 0.5 needed to round to on. Amount 1 moves it by 2u - 1, which reaches
// 0.5 only for u from 0.75 up, a quarter of the draws.
TEST (Nudge, ToggleStaysOffWithAmountZeroAndFlipsAQuarterWithAmountOne)
{
    juce::Random random (42);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (nudge (0.0f, 8, 0.0f, random), 0.0f);
    int on = 0;
    const int draws = 100000;
    for (int i = 0; i < draws; ++i)
        on += nudge (0.0f, 8, 1.0f, random) == 1.0f ? 1 : 0;
    EXPECT_NEAR ((double) on / draws, 0.25, 0.01);
}

TEST (Nudge, ConsumesExactlyOneDrawAndStaysInRange)
{
    for (int index : { -3, 0, 4, 8, 12, 21, 40, 74, 99 })
    {
        // Both generators start from the same seed and b draws once for each nudge. They give the
        // same next number at the end only if nudge also drew once, whatever the value, the kind
        // of row or the index.
        juce::Random a (7), b (7);
        const auto& row = getParamSpec (index);
        for (int i = 0; i < 200; ++i)
        {
            // Sweeps from 5 below the range to almost 5 above it, so values that start outside
            // must be brought back in too.
            const float value = row.min - 5.0f + (float) i * (row.max - row.min + 10.0f) / 200.0f;
            const float result = nudge (value, index, 0.7f, a);
            b.nextFloat();
            EXPECT_GE (result, row.min);
            EXPECT_LE (result, row.max);
            if (row.kind != ParamKind::real)
            {
                EXPECT_EQ (result, std::round (result));
            }
        }
        EXPECT_EQ (a.nextInt(), b.nextInt()) << "row " << index;
    }
}

TEST (Nudge, ToneMovesInTheSkewedRange)
{
    const auto& tone = getParamSpec (row::tone);
    // 2500 Hz is the centre of TONE and sits at 0.5 of the travel, so a reach of 0.12 gives 0.38
    // to 0.62, about 1181 to 4686 Hz. The literal 21 below has to be the same row as row::tone.
    const float lo = tone.fromNormalised (0.38f), hi = tone.fromNormalised (0.62f);
    juce::Random random (3);
    for (int i = 0; i < 5000; ++i)
    {
        const float v = nudge (2500.0f, 21, 0.0f, random);
        EXPECT_GE (v, lo - 0.5f);
        EXPECT_LE (v, hi + 0.5f);
    }
}

TEST (Nudge, MovesInTheHostParametersOwnRangeOnEveryContinuousRow)
{
    // The roll moves by a share of the knob's travel, so a row the host shows as linear (a
    // centre of 0, as VOLUME, PITCH and the LFO depths have) is rolled linearly too.
    for (int index = 0; index < kNumParams; ++index)
    {
        const auto& row = getParamSpec (index);
        if (row.kind != ParamKind::real)
            continue;
        SCOPED_TRACE (row.id);
        juce::Random random (index + 1);
        for (const float amount : { 0.0f, 0.4f, 1.0f })
            for (const float value : { row.min, row.def, 0.5f * (row.min + row.max), row.max })
            {
                // The copy yields the draw that nudge is about to take, without moving the
                // original on.
                juce::Random copy = random;
                const double u = copy.nextFloat();
                // The reach grows from 0.12 at amount 0 through 0.472 at 0.4 to the full travel at
                // 1. Clamping the position afterwards keeps rolls from either end in range.
                const double x = juce::jlimit (0.0, 1.0, (double) row.toNormalised (value) + (amount * 0.88 + 0.12) * (2.0 * u - 1.0));
                const float expected = row.fromNormalised ((float) x);
                EXPECT_NEAR (nudge (value, index, amount, random), expected, 1.0e-4f * (row.max - row.min))
                    << "value " << value << ", amount " << amount;
            }
    }

    // VOLUME at 0 dB with amount 0 stays within 0.12 of its linear travel: 4.32 dB either way.
    juce::Random random (5);
    // 0.12 of the 36 dB between -24 and 12 is 4.32. 0 dB sits two thirds up the travel, so neither
    // end cuts the roll short.
    for (int i = 0; i < 2000; ++i)
        EXPECT_LE (std::abs (nudge (0.0f, row::output, 0.0f, random)), 4.32f + 1.0e-4f);
}
