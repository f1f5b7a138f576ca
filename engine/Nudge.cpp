#include "engine/Nudge.h"
#include "engine/ParamTable.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{

float nudge (float value, int index, float amount, juce::Random& random)
{
    const auto& row = getParamSpec (std::clamp (index, 0, kNumParams - 1));
    const double lo = row.min, hi = row.max;
    const double range = hi - lo;

    // The host parameter's own skew, so a roll moves as far as the knob would; a centre of 0
    // means linear even on a range around zero (VOLUME, PITCH, the LFO depths).
    const double s = row.isSkewed() ? (double) row.skewExponent() : 1.0;

    double p = range > 0.0 ? (std::clamp ((double) value, lo, hi) - lo) / range : 0.0;
    p = std::clamp (p, 0.0, 1.0);
    const double q = s == 1.0 ? p : std::pow (p, s);

    const double u = (double) random.nextFloat();
    double x = q + ((double) amount * 0.88 + 0.12) * (2.0 * u - 1.0);
    x = std::clamp (x, 0.0, 1.0);
    if (x > 0.0 && s != 1.0)
        x = std::exp (std::log (x) / s);

    double result = lo + range * x;
    if (row.kind != ParamKind::real)
        result = std::round (result); // halves away from zero
    return (float) result;
}

} // namespace vorn::tessiva
