/*
 * Reads the LFO settings and knob values from base, sums the swings of the LFOs that are on, then
 * writes the moved rows to chunk. Rows with a zero offset keep whatever chunk already held.
 */
#include "processor/LfoStep.h"

#include "engine/BeatTables.h"
#include "engine/LfoShapes.h"

#include <cmath>

namespace vorn::tessiva
{
namespace
{
constexpr int kLfoSeed = 7919;
} // namespace

bool anyLfoOn (const ParamValues& values) noexcept
{
    for (int n = 1; n <= 3; ++n)
        if (values[(size_t) row::lfoOn (n)] >= 0.5f)
            return true;
    return false;
}

void applyLfos (const ParamValues& base, ParamValues& chunk, double beatClock, int beatsPerBar,
                std::array<float, 3>& shapes) noexcept
{
    // LFOs sharing a target add up before the one clip below: with the knob at 0.9, +0.3 and -0.2
    // end at 1.0, where clipping after each would give 0.8.
    std::array<float, kNumParams> offsets {};

    for (int n = 1; n <= 3; ++n)
    {
        const auto of = [&base, n] (row::Row lfo1Row) { return base[(size_t) row::lfo (n, lfo1Row)]; };
        const double cycle = getLfoRateBeats ((int) of (row::lfo1Rate), beatsPerBar);
        const double phase = beatClock / cycle;
        const float v = lfoValue ((int) of (row::lfo1Wave), phase, kLfoSeed * n);
        // Stored before the on check, so an LFO that is off still reports its value.
        shapes[(size_t) n - 1] = v;

        if (of (row::lfo1On) < 0.5f)
            continue;
        const int target = juce::jlimit (0, kNumLfoTargets - 1, (int) of (row::lfo1Target));
        offsets[(size_t) kLfoTargets[(size_t) target].row] += v * 0.5f * of (row::lfo1Depth);
    }

    for (int i = 0; i < kNumParams; ++i)
    {
        const float offset = offsets[(size_t) i];
        if (offset == 0.0f) // a NaN offset is not 0 and goes on to the row
            continue;
        const auto& row = getParamSpec (i);
        // jlimit lets a NaN through, as both its comparisons fail, so the next line turns it into
        // 0.
        const float x = juce::jlimit (0.0f, 1.0f, row.toNormalised (base[(size_t) i]) + offset);
        float y = row.fromNormalised (std::isnan (x) ? 0.0f : x);
        // Toggle, choice and integer rows take whole values: 2.6 becomes 3.
        if (row.kind != ParamKind::real)
            y = std::round (y);
        chunk[(size_t) i] = y;
    }
}

} // namespace vorn::tessiva
