#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::test
{

// Magnitude of one frequency in samples [from, to) of a signal, by the Goertzel recurrence
// (no window: compare it only against itself over the same span).
inline double goertzel (const std::vector<float>& x, size_t from, size_t to, double frequency, double rate)
{
    const double coeff = 2.0 * std::cos (2.0 * 3.14159265358979323846 * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2));
}

} // namespace vorn::test
