#pragma once

#include <array>
#include <optional>
#include <string_view>

// The one choice of vector instruction set for a run: every kernel that has a wider path (the
// drops, SPACE's lines, SPRING's dispersion) takes it only where this level reaches it. Every
// level gives the same bits; a narrower level is there so the narrower paths, which a wider
// machine never takes, can be measured and held to the scalar bits.
namespace vorn
{

enum class VectorPath { scalar, sse2, avx2, avx512 };

inline constexpr std::array<VectorPath, 4> vectorPaths { VectorPath::scalar, VectorPath::sse2,
                                                         VectorPath::avx2, VectorPath::avx512 };

/** "scalar", "sse2", "avx2" or "avx512": the names VORN_SIMD takes. */
const char* nameOf (VectorPath path) noexcept;
std::optional<VectorPath> vectorPathNamed (std::string_view name) noexcept;

/** The widest level this CPU runs. */
VectorPath widestVectorPath() noexcept;

/** The level a VORN_SIMD value picks on a CPU whose widest is `widest`: a named level, or the
    nearest narrower one where the CPU lacks it; with no value, or one that names no level, the
    widest. */
VectorPath vectorPathFor (const char* environmentValue, VectorPath widest) noexcept;

/** The level in force: VORN_SIMD's choice, read once as the program starts. Cheap enough for the
    audio thread (one relaxed load). */
VectorPath vectorPath() noexcept;

/** For tests and benchmarks: sets the level, narrowed to what the CPU runs, and returns the level
    set. Process-wide; not while anything renders. */
VectorPath chooseVectorPath (VectorPath path) noexcept;

/** Whether the level in force reaches `path`. */
inline bool vectorPathReaches (VectorPath path) noexcept { return vectorPath() >= path; }

/** Puts a level in force for a scope and restores the one before (tests and benchmarks). */
class ScopedVectorPath
{
public:
    explicit ScopedVectorPath (VectorPath path) noexcept : before (vectorPath()), chosen (chooseVectorPath (path)) {}
    ~ScopedVectorPath() { chooseVectorPath (before); }
    ScopedVectorPath (const ScopedVectorPath&) = delete;
    ScopedVectorPath& operator= (const ScopedVectorPath&) = delete;

    VectorPath path() const noexcept { return chosen; }

private:
    VectorPath before, chosen;
};

} // namespace vorn
