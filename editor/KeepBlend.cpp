/*
 * Computes one set of parameter values from the knobs and the stored shores at a given crossing
 * position. In pad mode four shores are weighted by the corners; otherwise two neighbours on the
 * route are mixed. Rows start as copies of the knobs, and only blended or switched rows are
 * overwritten.
 */
#include "editor/KeepBlend.h"

#include "processor/Ferry.h"

#include <algorithm>
#include <cmath>

namespace vorn::vaiven
{

using namespace vorn::tessiva;

ParamValues keepBlend (const KeepInput& in, const std::vector<int>& kinds)
{
    // Index 0 is the knobs. The result is a reference into the input, so nothing is copied.
    auto shore = [&in] (int k) -> const ParamValues&
    {
        if (k >= 1 && k <= 7 && in.shores[(size_t) (k - 1)].has_value())
            return *in.shores[(size_t) (k - 1)];
        return in.knobs;
    };

    ParamValues out = in.knobs;

    if (in.pad)
    {
        const float x = std::clamp (in.padX, 0.0f, 1.0f), y = std::clamp (in.padY, 0.0f, 1.0f);
        const std::array<float, 4> w { (1 - x) * (1 - y), x * (1 - y), (1 - x) * y, x * y };
        int heaviest = 0;
        // The strict comparison gives a tie to the lower corner: x = 0.25, y = 0.5 weighs 0.375,
        // 0.125, 0.375, 0.125 and picks 0.
        for (int c = 1; c < 4; ++c)
            if (w[(size_t) c] > w[(size_t) heaviest])
                heaviest = c;

        for (int r = 0; r < kNumParams; ++r)
        {
            const auto kind = r < (int) kinds.size() ? kinds[(size_t) r] : never;
            if (kind == blended)
            {
                float v = 0.0f;
                for (int c = 0; c < 4; ++c)
                    v += w[(size_t) c] * shore (c)[(size_t) r];
                out[(size_t) r] = v;
            }
            else if (kind == switched)
                out[(size_t) r] = shore (heaviest)[(size_t) r];
        }
        return out;
    }

    const int d = std::clamp (in.route, 0, 6);
    const float q = (float) (d + 1) * std::clamp (in.position, 0.0f, 1.0f);
    // At position 1 the floor is d + 1; the clamp keeps the last leg, with t = 1. Route 2 at 0.5
    // gives q = 1.5: halfway from shore 1 to shore 2, where switched rows already take shore 2.
    const int i = std::clamp ((int) std::floor (q), 0, d);
    const float t = std::clamp (q - (float) i, 0.0f, 1.0f);
    const auto& from = shore (i);
    const auto& to = shore (i + 1);

    for (int r = 0; r < kNumParams; ++r)
    {
        const auto kind = r < (int) kinds.size() ? kinds[(size_t) r] : never;
        if (kind == blended)
            out[(size_t) r] = from[(size_t) r] + (to[(size_t) r] - from[(size_t) r]) * t;
        else if (kind == switched)
            out[(size_t) r] = t < 0.5f ? from[(size_t) r] : to[(size_t) r];
    }
    return out;
}

} // namespace vorn::vaiven
