/*
 * Computes LFO waves from phase and seed alone, keeping no state between calls: regular waves use
 * the fraction of the cycle, the random ones hash the cycle number.
 */
#include "engine/LfoShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorn::tessiva
{

float lfoCycleHash (long long cycle, int seed) noexcept
{
    const auto k = (std::uint64_t) (std::int64_t) cycle;
    const auto s = (std::uint64_t) (std::uint32_t) seed;
    std::uint64_t x = (k * 0x9E3779B97F4A7C15ull) ^ (s * 0xBF58476D1CE4E5B9ull);
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    // The top 24 bits fit a float exactly: 0 gives -1, 8388608 gives 0, and the largest stays just
    // below 1.
    const auto r = (std::uint32_t) (x >> 40);
    return (float) r * (1.0f / 16777216.0f) * 2.0f - 1.0f;
}

float lfoValue (int shape, double phase, int seed) noexcept
{
    shape = std::clamp (shape, 0, 6);
    const double whole = std::floor (phase);
    const auto n = (long long) whole;
    float f = (float) (phase - whole);
    if (f >= 1.0f) // a phase just below a whole number can round up in single precision
        f = 0.0f;

    switch (shape)
    {
        case 0: return std::sin (6.2831855f * f);
        case 1:
            if (f < 0.25f) return 4.0f * f;
            if (f < 0.75f) return 2.0f - 4.0f * f;
            return 4.0f * f - 4.0f;
        case 2: return f < 0.5f ? 1.0f : -1.0f;
        case 3: return 1.0f - 2.0f * f;
        case 4: return 2.0f * f - 1.0f;
        case 5: return lfoCycleHash (n, seed);
        default:
        {
            const float a = lfoCycleHash (n, seed);
            // The next cycle's hash is the value this cycle glides to, so the curve joins at whole
            // phases.
            const float b = lfoCycleHash (n + 1, seed);
            const float t = 0.5f - 0.5f * std::cos (3.1415927f * f);
            return a + t * (b - a);
        }
    }
}

} // namespace vorn::tessiva
