#include "processor/LfoStep.h"

#include "engine/BeatTables.h"
#include "engine/LfoShapes.h"

#include <cmath>

namespace vorn::tessiva
{
namespace
{
constexpr int kFirstLfoRow = 53;
constexpr int kRowsPerLfo = 5;
constexpr int kLfoSeed = 7919;
} // namespace

bool anyLfoOn (const ParamValues& values) noexcept
{
    for (int n = 0; n < 3; ++n)
        if (values[(size_t) (kFirstLfoRow + n * kRowsPerLfo)] >= 0.5f)
            return true;
    return false;
}

void applyLfos (const ParamValues& base, ParamValues& chunk, double beatClock, int beatsPerBar,
                std::array<float, 3>& shapes) noexcept
{
    std::array<float, kNumParams> offsets {};

    for (int n = 0; n < 3; ++n)
    {
        const int first = kFirstLfoRow + n * kRowsPerLfo;
        const double cycle = getLfoRateBeats ((int) base[(size_t) first + 2], beatsPerBar);
        const double phase = beatClock / cycle;
        const float v = lfoValue ((int) base[(size_t) first + 1], phase, kLfoSeed * (n + 1));
        shapes[(size_t) n] = v;

        if (base[(size_t) first] < 0.5f)
            continue;
        const int target = juce::jlimit (0, kNumLfoTargets - 1, (int) base[(size_t) first + 3]);
        offsets[(size_t) kLfoTargets[(size_t) target].row] += v * 0.5f * base[(size_t) first + 4];
    }

    for (int i = 0; i < kNumParams; ++i)
    {
        const float offset = offsets[(size_t) i];
        if (offset == 0.0f) // a NaN offset is not 0 and goes on to the row
            continue;
        const auto& row = getParamSpec (i);
        const float x = juce::jlimit (0.0f, 1.0f, row.toNormalised (base[(size_t) i]) + offset);
        float y = row.fromNormalised (std::isnan (x) ? 0.0f : x);
        if (row.kind != ParamKind::real)
            y = std::round (y);
        chunk[(size_t) i] = y;
    }
}

} // namespace vorn::tessiva
