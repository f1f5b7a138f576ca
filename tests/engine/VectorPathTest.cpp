#include "engine/VectorPath.h"

#include <gtest/gtest.h>

namespace
{

using vorn::VectorPath;

// What VORN_SIMD picks on CPUs of each width: a named level, or the nearest narrower one the CPU
// has; nothing, an empty value or an unknown name takes the widest.
TEST (VectorPath, TheEnvironmentNeverPicksALevelTheCpuLacks)
{
    struct Case { const char* value; VectorPath widest, expected; };
    const Case cases[] {
        { "avx512", VectorPath::avx512, VectorPath::avx512 },
        { "avx2",   VectorPath::avx512, VectorPath::avx2 },
        { "sse2",   VectorPath::avx512, VectorPath::sse2 },
        { "scalar", VectorPath::avx512, VectorPath::scalar },
        { "avx512", VectorPath::avx2,   VectorPath::avx2 },
        { "avx2",   VectorPath::sse2,   VectorPath::sse2 },
        { "avx512", VectorPath::scalar, VectorPath::scalar },
        { "scalar", VectorPath::avx2,   VectorPath::scalar },
        { nullptr,  VectorPath::avx2,   VectorPath::avx2 },
        { "",       VectorPath::avx512, VectorPath::avx512 },
        { "AVX2",   VectorPath::avx512, VectorPath::avx512 },
        { "avx",    VectorPath::avx2,   VectorPath::avx2 },
        { "avx2 ",  VectorPath::avx512, VectorPath::avx512 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.expected, vorn::vectorPathFor (c.value, c.widest))
            << (c.value != nullptr ? c.value : "(unset)") << " on " << vorn::nameOf (c.widest);
}

TEST (VectorPath, EachLevelIsFoundByItsName)
{
    for (const auto path : vorn::vectorPaths)
        EXPECT_EQ (path, vorn::vectorPathNamed (vorn::nameOf (path)));
    EXPECT_FALSE (vorn::vectorPathNamed ("neon").has_value());
}

// A test or benchmark asking for a level the CPU lacks gets the widest it has, and the level
// before comes back after the scope.
TEST (VectorPath, AChosenLevelIsNarrowedToTheCpuAndRestored)
{
    const VectorPath before = vorn::vectorPath();
    EXPECT_LE (before, vorn::widestVectorPath());
    {
        const vorn::ScopedVectorPath widest (VectorPath::avx512);
        EXPECT_EQ (vorn::widestVectorPath(), widest.path());
        EXPECT_EQ (vorn::widestVectorPath(), vorn::vectorPath());
        const vorn::ScopedVectorPath scalar (VectorPath::scalar);
        EXPECT_EQ (VectorPath::scalar, vorn::vectorPath());
        EXPECT_FALSE (vorn::vectorPathReaches (VectorPath::sse2));
    }
    EXPECT_EQ (before, vorn::vectorPath());
}

} // namespace
