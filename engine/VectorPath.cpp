/*
 * Settles one vector level for the whole process and keeps it in an atomic. Static initialisation
 * detects the CPU's widest level, lets VORN_SIMD lower it and stores the outcome; later readers
 * load it, and chooseVectorPath replaces it. Both ways of choosing cap the request at the CPU's
 * widest level, which relies on the enumerators running from narrowest to widest.
 */
#include "engine/VectorPath.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vorn
{

namespace
{
VectorPath detectWidest() noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    // Every AVX-512 kernel's instructions together: F, DQ and VL.
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512vl"))
        return VectorPath::avx512;
    if (__builtin_cpu_supports ("avx2"))
        return VectorPath::avx2;
    return VectorPath::sse2;
#elif defined(__SSE2__) || defined(_M_X64)
    return VectorPath::sse2;
#else
    return VectorPath::scalar;
#endif
}

VectorPath fromEnvironment() noexcept
{
    const char* value = std::getenv ("VORN_SIMD");
    const VectorPath widest = widestVectorPath();
    const VectorPath chosen = vectorPathFor (value, widest);
    // Said once, at start-up, so a run asked for a path it cannot take does not pass for one that did.
    if (value != nullptr && *value != '\0' && vectorPathNamed (value) != chosen)
        std::fprintf (stderr, "VORN_SIMD=%s: this CPU runs %s\n", value, nameOf (chosen));
    return chosen;
}

// Initialising this reads the environment and may print. It can call widestVectorPath this early
// because that level is a function-local static, made at first use.
std::atomic<VectorPath> inForce { fromEnvironment() };
} // namespace

const char* nameOf (VectorPath path) noexcept
{
    switch (path)
    {
        case VectorPath::scalar: return "scalar";
        case VectorPath::sse2:   return "sse2";
        case VectorPath::avx2:   return "avx2";
        case VectorPath::avx512: return "avx512";
    }
    return "scalar";
}

std::optional<VectorPath> vectorPathNamed (std::string_view name) noexcept
{
    for (const VectorPath path : vectorPaths)
        if (name == nameOf (path))
            return path;
    return std::nullopt;
}

VectorPath widestVectorPath() noexcept
{
    static const VectorPath widest = detectWidest();
    return widest;
}

VectorPath vectorPathFor (const char* environmentValue, VectorPath widest) noexcept
{
    const auto named = environmentValue != nullptr ? vectorPathNamed (environmentValue) : std::nullopt;
    if (! named)
        return widest;
    // With avx2 as the widest, "avx512" gives avx2 and "sse2" gives sse2.
    return *named < widest ? *named : widest;
}

VectorPath vectorPath() noexcept
{
    // Relaxed order is enough: the level stands alone, and no other data is published with it.
    return inForce.load (std::memory_order_relaxed);
}

VectorPath chooseVectorPath (VectorPath path) noexcept
{
    const VectorPath widest = widestVectorPath();
    const VectorPath chosen = path < widest ? path : widest;
    inForce.store (chosen, std::memory_order_relaxed);
    return chosen;
}

} // namespace vorn
