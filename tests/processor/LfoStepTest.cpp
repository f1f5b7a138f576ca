/*
 * Checks applyLfos, which moves the values used for a chunk away from a base set according to the
 * LFO rows. Each test builds a base from the defaults, copies it, applies the LFOs at a clock
 * counted in beats and compares the copy with the base. Expected shapes are worked out separately
 * with lfoValue, from the clock divided by the cycle length and a seed that differs per LFO.
 */
#include "processor/LfoStep.h"

#include "engine/BeatTables.h"
#include "engine/LfoShapes.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;

namespace
{

ParamValues defaults()
{
    ParamValues values {};
    for (int i = 0; i < kNumParams; ++i)
        values[(size_t) i] = getParamSpec (i).def;
    return values;
}

// LFO n (1..3): on, wave, rate, target list entry, depth.
void setLfo (ParamValues& values, int n, int wave, int rate, int target, float depth)
{
    // row::lfo takes an LFO 1 row and gives the matching row of LFO n, so only the LFO 1 names are
    // needed here.
    values[(size_t) row::lfo (n, row::lfo1On)] = 1.0f;
    values[(size_t) row::lfo (n, row::lfo1Wave)] = (float) wave;
    values[(size_t) row::lfo (n, row::lfo1Rate)] = (float) rate;
    values[(size_t) row::lfo (n, row::lfo1Target)] = (float) target;
    values[(size_t) row::lfo (n, row::lfo1Depth)] = depth;
}

} // namespace

TEST (LfoStep, SwingsItsTargetByHalfTheDepthAndClipsAtTheEnds)
{
    auto base = defaults();
    base[row::position] = 0.9f;
    setLfo (base, 1, 0, 5, 0, 1.0f);      // SINE, 1/4, on POSITION, full depth
    ASSERT_TRUE (anyLfoOn (base));

    const double cycle = getLfoRateBeats (5, 4);
    for (double clock : { 0.0, 0.1, 0.25, 0.5, 0.75, 3.3 })
    {
        auto chunk = base;
        std::array<float, 3> shapes {};
        applyLfos (base, chunk, clock, 4, shapes);
        // The seed is 7919 for LFO 1 and twice that, 15838, for LFO 2.
        const float v = lfoValue (0, clock / cycle, 7919);
        EXPECT_FLOAT_EQ (shapes[0], v);
        // Full depth swings by half the range: from 0.9, a shape of 1 would reach 1.4 and is
        // clipped to 1, while -1 gives 0.4.
        EXPECT_NEAR (chunk[row::position], juce::jlimit (0.0f, 1.0f, 0.9f + 0.5f * v), 1.0e-6f) << "clock " << clock;
        for (int i = 0; i < kNumParams; ++i)
        {
            if (i == row::position)
                continue;
            EXPECT_EQ (chunk[(size_t) i], base[(size_t) i]) << "row " << i;
        }
    }
}

TEST (LfoStep, MovesSkewedTargetsInTheirNormalisedRange)
{
    auto base = defaults();
    setLfo (base, 1, 2, 5, 2, 0.4f);      // SQUARE on SIZE
    auto chunk = base;
    std::array<float, 3> shapes {};
    applyLfos (base, chunk, 0.1, 4, shapes);

    const auto& size = getParamSpec (row::size);
    // The offset, 0.5 * 0.4 = 0.2 of the travel at full shape, is added to the normalised position
    // and only then turned back into milliseconds.
    const float expected = size.fromNormalised (size.toNormalised (base[row::size]) + 0.5f * 0.4f * shapes[0]);
    EXPECT_NEAR (chunk[row::size], expected, 1.0e-3f);
    // Without this, a shape of 0 would let the check above pass with nothing moved.
    EXPECT_NE (chunk[row::size], base[row::size]);
}

TEST (LfoStep, OppositeDepthsCancelExceptForTheSeededShapes)
{
    for (int wave = 0; wave < 7; ++wave)
    {
        auto base = defaults();
        setLfo (base, 1, wave, 3, 0, 0.5f);
        setLfo (base, 2, wave, 3, 0, -0.5f);
        bool moved = false;
        for (double clock = 0.05; clock < 8.0; clock += 0.37)
        {
            auto chunk = base;
            std::array<float, 3> shapes {};
            applyLfos (base, chunk, clock, 4, shapes);
            // Both LFOs add to the same row, +0.25 and -0.25 times their shapes, so equal shapes
            // leave it in place at each of the 22 clocks tried.
            moved = moved || std::abs (chunk[row::position] - base[row::position]) > 1.0e-6f;
        }
        const bool seeded = wave == 5 || wave == 6; // RANDOM and DRIFT differ per LFO
        EXPECT_EQ (moved, seeded) << "wave " << wave;
    }
}

TEST (LfoStep, LfosThatAreOffLeaveTheirTargetsButStillReportTheirShape)
{
    auto base = defaults();
    setLfo (base, 2, 0, 5, 0, 1.0f);
    base[row::lfo2On] = 0.0f; // LFO 2 off again
    EXPECT_FALSE (anyLfoOn (base));

    base[row::lfo1On] = 1.0f; // LFO 1 on with its default depth on POSITION
    auto chunk = base;
    std::array<float, 3> shapes {};
    applyLfos (base, chunk, 0.3, 4, shapes);
    // LFO 2 is off, yet its shape must still be filled in from its own wave, rate and seed.
    EXPECT_FLOAT_EQ (shapes[1], lfoValue (0, 0.3 / getLfoRateBeats (5, 4), 15838));
    EXPECT_EQ (chunk[row::spray], base[row::spray]);
}
