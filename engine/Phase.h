#pragma once

#include <cmath>

namespace vorn::tessiva
{

// A phase or position with its whole turns taken off, in 0..1. For a tiny negative x the
// subtraction rounds to exactly 1, which is the same point as 0.
inline double fractionalPart (double x) noexcept
{
    const double f = x - std::floor (x);
    return f < 1.0 ? f : 0.0;
}

} // namespace vorn::tessiva
