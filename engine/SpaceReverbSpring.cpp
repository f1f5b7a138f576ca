#include "engine/SpaceReverb.h"
#include "engine/VectorPath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define VORN_REVERB_SSE 1
#else
 #define VORN_REVERB_SSE 0
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 // GCC 12's AVX-512 headers start some casts from an undefined register and warn about it.
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
 #define VORN_SPRING_AVX512 1
 #define VORN_SPRING_WIDE __attribute__ ((target ("avx512f")))
 #define VORN_SPRING_AVX2 __attribute__ ((target ("avx2")))
#else
 #define VORN_SPRING_AVX512 0
#endif

namespace vorn
{

namespace
{

constexpr std::array<double, 4> springMs { 29.3, 36.7, 44.9, 40.3 };
constexpr std::array<double, 4> secondTapSeconds { 0.0017, 0.00215, 0.0026, 0.00305 };
constexpr std::array<float, 4> inputSigns { 1.0f, -0.9f, 0.8f, -0.7f };

// The chirp loop is one short line whose length follows the size.
constexpr double chirpMs = 10.841;

// Reads a spring ring j + 1 samples behind the write point, blending towards the older neighbour.
float springTap (const float* ring, int write, int mask, double j) noexcept
{
    const int whole = (int) j;
    const float f = (float) (j - whole);
    const float a = ring[(size_t) ((write - whole - 1) & mask)];
    const float b = ring[(size_t) ((write - whole - 2) & mask)];
    return a + (b - a) * f;
}

// tanh within 2e-7 of the exact curve: (e - 1) / (e + 1) with e = exp (2|x|) from a power of two
// and a short series around it. The input drive pays for it on every sample, the library's tanh
// costs several times more. Exactly 0 at 0, and 1 beyond |x| = 9 where tanh rounds to 1 anyway.
inline float driveTanh (float x) noexcept
{
    const float a = std::min (std::abs (x), 9.0f);
    const float y = 2.0f * a;
    const int n = (int) (y * 1.44269504f + 0.5f);
    const float r = (y - (float) n * 0.693359375f) + (float) n * 2.12194440e-4f;
    const float p = 1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f
                    + r * (1.0f / 720.0f + r * (1.0f / 5040.0f)))))));
    const std::int32_t bits = (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    const float e = p * scale;
    return std::copysign ((e - 1.0f) / (e + 1.0f), x);
}

} // namespace

void SpaceReverb::updateSpringGains (const Params& params, float sizeFactor)
{
    const double decayTime = (double) limit (params.decay, 0.2f, 6.0f);
    auto& gains = springGains;
    if (decayTime == gains.decayTime && sizeFactor == gains.sizeFactor
        && params.level == gains.level && params.freeze == gains.freeze)
        return;

    gains.decayTime = decayTime;
    gains.sizeFactor = sizeFactor;
    gains.level = params.level;
    gains.freeze = params.freeze;

    double meanEnergy = 10000.0;
    if (params.freeze)
    {
        gains.line.fill (1.0f);
        gains.chirp = 1.0f;
    }
    else
    {
        // The dispersion chain (80 stages of about 1.5 D samples) lengthens every spring's loop.
        const double chainSamples = 120.0 * dispersionDelay;
        double sum = 0.0;
        for (size_t k = 0; k < springs.size(); ++k)
        {
            const double loopSeconds = (springMs[k] * sizeFactor * 0.001 * rate + chainSamples) / rate;
            const double g = std::pow (10.0, -3.0 * loopSeconds / decayTime);
            gains.line[k] = (float) g;
            const double loss = 1.0 - g * g;
            sum += loss > 0.0001 ? 1.0 / loss : 10000.0;
        }
        meanEnergy = sum / (double) springs.size();
        // The chirp dies 0.45 times as fast as the springs.
        gains.chirp = (float) std::pow (10.0, -3.0 * (chirpMs * sizeFactor * 0.001) / (0.45 * decayTime));
    }

    // Long decays pile up energy in the loops; the output gain evens out the loudness.
    gains.output = (float) (0.35 * params.level * limit (std::pow (3.0 / meanEnergy, 0.2), 0.3, 1.3));
}

namespace
{

#if VORN_REVERB_SSE
using Quad = __m128;
inline Quad loadQuad (const float* p) noexcept { return _mm_loadu_ps (p); }
inline void storeQuad (float* p, Quad q) noexcept { _mm_storeu_ps (p, q); }
inline Quad allpassStage (Quad x, Quad a, Quad b) noexcept
{
    return _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (-0.6f), x), a), _mm_mul_ps (_mm_set1_ps (0.6f), b));
}
#else
struct Quad
{
    float v[4];
};
inline Quad loadQuad (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
inline void storeQuad (float* p, Quad q) noexcept { std::copy (q.v, q.v + 4, p); }
inline Quad allpassStage (Quad x, Quad a, Quad b) noexcept
{
    Quad y;
    for (int k = 0; k < 4; ++k)
        y.v[k] = -0.6f * x.v[k] + a.v[k] + 0.6f * b.v[k];
    return y;
}
#endif

// The 80 stages for `count` samples of one pass, stage by stage: each stage reads only its own past
// at least `delay` slots back, so the samples of a pass are independent chains that overlap in time.
// A stage's inputs are the previous stage's outputs, so only the first stage keeps its own.
template <int fixedCount>
void disperseStages (std::array<float, 4>* values, int runtimeCount, float* firstInputs, float* outputs,
                     int firstSlot, int delay, int stages) noexcept
{
    constexpr int maxCount = 32;
    const int count = fixedCount > 0 ? fixedCount : runtimeCount;
    constexpr int slotMask = 31;
    constexpr int stride = 32 * 4;

    int slot[maxCount], past[maxCount];
    Quad x[maxCount];
    for (int c = 0; c < count; ++c)
    {
        slot[c] = ((firstSlot + c) & slotMask) * 4;
        past[c] = ((firstSlot + c - delay) & slotMask) * 4;
        x[c] = loadQuad (values[c].data());
    }

    for (int c = 0; c < count; ++c)
    {
        const Quad y = allpassStage (x[c], loadQuad (firstInputs + past[c]), loadQuad (outputs + past[c]));
        storeQuad (firstInputs + slot[c], x[c]);
        storeQuad (outputs + slot[c], y);
        x[c] = y;
    }

    for (int stage = 1; stage < stages; ++stage)
    {
        const float* inputs = outputs + (stage - 1) * stride;
        float* own = outputs + stage * stride;
        for (int c = 0; c < count; ++c)
        {
            const Quad y = allpassStage (x[c], loadQuad (inputs + past[c]), loadQuad (own + past[c]));
            storeQuad (own + slot[c], y);
            x[c] = y;
        }
    }

    for (int c = 0; c < count; ++c)
        storeQuad (values[c].data(), x[c]);
}


#if VORN_SPRING_AVX512
// The dispersion's edge is read a register at a time; its allocation has a register to spare.
float* alignedEdge (std::vector<float>& store) noexcept
{
    const auto at = reinterpret_cast<std::uintptr_t> (store.data());
    return store.data() + ((64 - (at & 63)) & 63) / sizeof (float);
}

// The chirp's sixteen allpasses as a wavefront, one stage a lane: at step t stage s takes sample
// t - s, the output its neighbour made one step before, so all sixteen run at once. Lanes outside
// the chunk keep their state; the same operations in the same order as stage by stage. Step t
// leaves sample t - 15 done.
class ChirpWavefront
{
public:
    VORN_SPRING_WIDE ChirpWavefront (float* chunkValues, int chunkCount, float* x1States, float* y1States) noexcept
        : values (chunkValues), count (chunkCount), x1s (x1States), y1s (y1States)
    {
        x1 = _mm512_loadu_ps (x1s);
        y1 = _mm512_loadu_ps (y1s);
        y = y1;
    }

    VORN_SPRING_WIDE __attribute__ ((always_inline)) inline void step() noexcept
    {
        const __m512i lane = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m512 a = _mm512_set1_ps (0.55f);
        const float in = t < count ? values[t] : 0.0f;
        const __m512 x = _mm512_castsi512_ps (_mm512_maskz_alignr_epi32 (0xffff, _mm512_castps_si512 (y),
                                                                    _mm512_castps_si512 (_mm512_set1_ps (in)), 15));
        const __mmask16 active = _mm512_cmple_epi32_mask (lane, _mm512_set1_epi32 (t))
                                 & _mm512_cmpgt_epi32_mask (lane, _mm512_set1_epi32 (t - count));
        const __m512 out = _mm512_sub_ps (_mm512_add_ps (_mm512_mul_ps (a, x), x1), _mm512_mul_ps (a, y1));
        y = _mm512_mask_mov_ps (y, active, out);
        x1 = _mm512_mask_mov_ps (x1, active, x);
        y1 = y;
        if (t >= 15)
        {
            const __m128 last = _mm512_extractf32x4_ps (y, 3);
            _mm_store_ss (values + t - 15, _mm_shuffle_ps (last, last, _MM_SHUFFLE (3, 3, 3, 3)));
        }
        ++t;
    }

    // A step with every stage inside the chunk: sample t enters, sample t - 15 leaves.
    VORN_SPRING_WIDE __attribute__ ((always_inline)) inline void stepInside() noexcept
    {
        const __m512 a = _mm512_set1_ps (0.55f);
        const __m512 x = _mm512_castsi512_ps (_mm512_alignr_epi32 (_mm512_castps_si512 (y),
                                                                   _mm512_castps_si512 (_mm512_set1_ps (values[t])), 15));
        y = _mm512_sub_ps (_mm512_add_ps (_mm512_mul_ps (a, x), x1), _mm512_mul_ps (a, y1));
        x1 = x;
        y1 = y;
        const __m128 last = _mm512_extractf32x4_ps (y, 3);
        _mm_store_ss (values + t - 15, _mm_shuffle_ps (last, last, _MM_SHUFFLE (3, 3, 3, 3)));
        ++t;
    }

    VORN_SPRING_WIDE void finish() noexcept
    {
        while (t < count + 15)
            step();
        _mm512_storeu_ps (x1s, x1);
        _mm512_storeu_ps (y1s, y1);
    }

private:
    float* values;
    int count;
    float* x1s;
    float* y1s;
    __m512 x1, y1, y;
    int t = 0;
};

// The 80 stages over a whole chunk, four samples of the four lines in one register. A stage's
// recursion reaches `delay` samples back, so with a delay of 4 to 8 the four samples of a group
// depend only on the two groups before it at the same stage. A batch of groups runs skewed one
// stage apart, so a group finds what it needs of the two before it still in registers, made one
// and two steps earlier: the chains overlap instead of waiting on stores and loads. Every value
// sees the same operations in the same order as on the pass path, so the bits are the same.
class WideDispersion
{
public:
    static constexpr int stages = 80;
    static constexpr int rows = stages + 1;     // row 0: the first stage's inputs
    static constexpr int inFlight = 8;

    // Every row of the two groups before the next sample, the older first.
    using Edge = float (*)[2][16];

    VORN_SPRING_WIDE static void fetchEdge (Edge edge, const float* firstInputs, const float* outputs, int nextSlot) noexcept
    {
        const int oldest = (nextSlot - 8) & 31;
        for (int row = 0; row < rows; ++row)
        {
            const float* ring = row == 0 ? firstInputs : outputs + (row - 1) * 128;
            if (oldest <= 24)
            {
                std::memcpy (edge[row], ring + oldest * 4, sizeof edge[row]);
                continue;
            }
            for (int m = 0; m < 8; ++m)
                std::memcpy (&edge[row][m / 4][(m % 4) * 4], ring + ((oldest + m) & 31) * 4, 4 * sizeof (float));
        }
    }

    // The edge back into the stages' rings, for passes that read them.
    VORN_SPRING_WIDE static void leaveEdge (Edge edge, float* firstInputs, float* outputs, int nextSlot) noexcept
    {
        for (int row = 0; row < rows; ++row)
            for (int k = 0; k < 2; ++k)
                store (row == 0 ? firstInputs : outputs + (row - 1) * 128, nextSlot - 8 + 4 * k, _mm512_load_ps (edge[row][k]));
    }

    // Groups of four samples from `values` on; the edge moves on to the last two of them.
    VORN_SPRING_WIDE static void run (std::array<float, 4>* values, int groups, Edge edge, int delay) noexcept
    {
        // Lanes of the two groups before, concatenated, that lie `delay` samples behind the group.
        alignas (64) std::int32_t pick[16];
        for (int j = 0; j < 16; ++j)
            pick[j] = 4 * (8 - delay) + j;
        const __m512i behind = _mm512_load_si512 (pick);

        int first = 0;
        for (; first + inFlight <= groups; first += inFlight)
            batch<inFlight> (values + 4 * first, behind, edge);
        for (const int size : { 4, 2, 1 })
        {
            if (first + size > groups)
                continue;
            switch (size)
            {
                case 4:  batch<4> (values + 4 * first, behind, edge); break;
                case 2:  batch<2> (values + 4 * first, behind, edge); break;
                default: batch<1> (values + 4 * first, behind, edge); break;
            }
            first += size;
        }
    }

private:
    VORN_SPRING_WIDE __attribute__ ((always_inline)) static inline __m512 allpass (__m512 x, __m512 past, __m512 b) noexcept
    {
        return _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (_mm512_set1_ps (-0.6f), x), past),
                              _mm512_mul_ps (_mm512_set1_ps (0.6f), b));
    }

    // Count groups from `values` on, group j a stage behind group j - 1. y holds each group's
    // latest output, older the one before it, past what entered its stage `delay` samples back.
    // The edge's row of a stage is read before the batch's last two groups overwrite it.
    template <int count>
    VORN_SPRING_WIDE static void batch (std::array<float, 4>* values, __m512i behind, Edge edge) noexcept
    {
        __m512 y[count], older[count], past[count];
        for (int j = 0; j < count; ++j)
            y[j] = _mm512_loadu_ps (values[4 * j].data());
        for (int j = 0; j < count; ++j)
        {
            const __m512 a = j >= 2 ? y[j - 2] : _mm512_load_ps (edge[0][j]);
            const __m512 b = j >= 1 ? y[j - 1] : _mm512_load_ps (edge[0][1]);
            past[j] = _mm512_permutex2var_ps (a, behind, b);
            older[j] = y[j];
        }
        keep (edge[0], y);

        int t = 0;
        for (; t < count - 1; ++t)
            tick<count, false> (t, behind, edge, y, older, past);
        for (; t < stages; ++t)
            tick<count, true> (t, behind, edge, y, older, past);
        for (; t < stages + count - 1; ++t)
            tick<count, false> (t, behind, edge, y, older, past);

        for (int j = 0; j < count; ++j)
            _mm512_storeu_ps (values[4 * j].data(), y[j]);
    }

    // Group j takes stage t - j; from the last group down, so each reads its neighbours' outputs of
    // the step before.
    template <int count, bool everyGroup>
    VORN_SPRING_WIDE __attribute__ ((always_inline)) static inline void
    tick (int t, __m512i behind, Edge edge, __m512 (&y)[count], __m512 (&older)[count], __m512 (&past)[count]) noexcept
    {
#pragma GCC unroll 16
        for (int j = count - 1; j >= 0; --j)
        {
            const int stage = t - j;
            if (! everyGroup && stage < 0)
                continue;
            if (! everyGroup && stage >= stages)
            {
                older[j] = y[j];
                continue;
            }
            const __m512 a = j >= 2 ? older[j - 2] : _mm512_load_ps (edge[stage + 1][j]);
            const __m512 b = j >= 1 ? y[j - 1] : _mm512_load_ps (edge[stage + 1][1]);
            const __m512 own = _mm512_permutex2var_ps (a, behind, b);
            older[j] = y[j];
            y[j] = allpass (y[j], past[j], own);
            past[j] = own;
            if (count == 1)
                _mm512_store_ps (edge[stage + 1][0], b);     // the newer moves up, as keep does
            if (j >= count - 2)
                _mm512_store_ps (edge[stage + 1][j - (count - 2)], y[j]);
        }
    }

    // A row of the batch's last two groups for the next; a batch of one moves the newer up.
    template <int count>
    VORN_SPRING_WIDE static void keep (float (*row)[16], const __m512 (&y)[count]) noexcept
    {
        if constexpr (count >= 2)
            _mm512_store_ps (row[0], y[count - 2]);
        else
            _mm512_store_ps (row[0], _mm512_load_ps (row[1]));
        _mm512_store_ps (row[1], y[count - 1]);
    }

    // Four samples into a stage's ring of 32 slots, split where the ring wraps.
    VORN_SPRING_WIDE static void store (float* ring, int slot, __m512 v) noexcept
    {
        slot &= 31;
        if (slot <= 28)
        {
            _mm512_storeu_ps (ring + slot * 4, v);
            return;
        }
        alignas (64) float lanes[16];
        _mm512_store_ps (lanes, v);
        for (int c = 0; c < 4; ++c)
            std::memcpy (ring + ((slot + c) & 31) * 4, lanes + c * 4, 4 * sizeof (float));
    }
};
#endif

#if VORN_SPRING_AVX512
// The same 80 stages over a whole chunk where the widest registers hold eight floats: two samples
// of the four lines a register. With a delay of 4 to 8 a group of two depends only on groups two
// to four before it at the same stage, so a batch of eight groups runs skewed one stage apart,
// eight chains in flight. What a group needs of the groups before it waits in a short history of
// the last four steps; the edge holds the last four groups of every row between batches, laid out
// as the widest path's edge, so either path picks up where the other left off. Every value sees
// the pass path's operations in its order, so the bits are the same.
class PairDispersion
{
public:
    static constexpr int stages = 80;
    static constexpr int rows = stages + 1;     // row 0: the first stage's inputs
    static constexpr int groups = 8;            // groups of two samples in a batch
    static constexpr int batchSamples = 2 * groups;

    // Every row's last eight samples, four groups of two, the older first.
    using Edge = float (*)[4][8];

    static void fetchEdge (Edge edge, const float* firstInputs, const float* outputs, int nextSlot) noexcept
    {
        for (int row = 0; row < rows; ++row)
        {
            const float* ring = row == 0 ? firstInputs : outputs + (row - 1) * 128;
            for (int m = 0; m < 8; ++m)
                std::memcpy (&edge[row][m / 2][(m % 2) * 4], ring + ((nextSlot - 8 + m) & 31) * 4, 4 * sizeof (float));
        }
    }

    static void leaveEdge (Edge edge, float* firstInputs, float* outputs, int nextSlot) noexcept
    {
        for (int row = 0; row < rows; ++row)
        {
            float* ring = row == 0 ? firstInputs : outputs + (row - 1) * 128;
            for (int m = 0; m < 8; ++m)
                std::memcpy (ring + ((nextSlot - 8 + m) & 31) * 4, &edge[row][m / 2][(m % 2) * 4], 4 * sizeof (float));
        }
    }

    // Batches of sixteen samples from `values` on; the edge moves on to the last eight of them.
    // `between` runs every four steps: other work whose chain in time the stages can hide.
    template <typename Between>
    VORN_SPRING_AVX2 static void run (std::array<float, 4>* values, int batches, Edge edge, int delay, Between& between) noexcept
    {
        for (int b = 0; b < batches; ++b)
        {
            auto* const at = values + batchSamples * b;
            switch (delay)
            {
                case 4:  batch<4> (at, edge, between); break;
                case 5:  batch<5> (at, edge, between); break;
                case 6:  batch<6> (at, edge, between); break;
                case 7:  batch<7> (at, edge, between); break;
                default: batch<8> (at, edge, between); break;
            }
        }
    }

private:
    // Each group's register, by name: an array of them ends up on the stack, on the chains.
    struct Groups
    {
        __m256 g0, g1, g2, g3, g4, g5, g6, g7;

        template <int j>
        __attribute__ ((always_inline)) inline __m256& at() noexcept
        {
            static_assert (groups == 8);
            if constexpr (j == 0) return g0;
            else if constexpr (j == 1) return g1;
            else if constexpr (j == 2) return g2;
            else if constexpr (j == 3) return g3;
            else if constexpr (j == 4) return g4;
            else if constexpr (j == 5) return g5;
            else if constexpr (j == 6) return g6;
            else return g7;
        }
    };

    template <typename Each>
    VORN_SPRING_AVX2 __attribute__ ((always_inline)) static inline void downEachGroup (Each&& each) noexcept
    {
        each (std::integral_constant<int, 7> {});
        each (std::integral_constant<int, 6> {});
        each (std::integral_constant<int, 5> {});
        each (std::integral_constant<int, 4> {});
        each (std::integral_constant<int, 3> {});
        each (std::integral_constant<int, 2> {});
        each (std::integral_constant<int, 1> {});
        each (std::integral_constant<int, 0> {});
    }

    // The samples `delay` behind a group: the newer half of the group `older` back and the older
    // half of the group `newer` back, or one whole group where the delay is even.
    template <int delay>
    VORN_SPRING_AVX2 __attribute__ ((always_inline)) static inline __m256 behind (const float* olderGroup, const float* newerGroup) noexcept
    {
        if constexpr (delay % 2 == 0)
            return _mm256_load_ps (olderGroup);
        else
            return _mm256_permute2f128_ps (_mm256_load_ps (olderGroup), _mm256_load_ps (newerGroup), 0x21);
    }

    // Group j takes stage t - j at step t. Each group carries one register between steps: what
    // its next stage's output starts from, the sample `delay` back entering that stage less 0.6
    // times its own sample entering it (-0.6 x + past of the pass path: the same rounding, as the
    // negation is exact). The groups before it made their outputs of a stage some steps earlier,
    // kept in `history` by step (in memory: kept in registers they push the chains onto the
    // stack); those before the batch are in the edge, which the last four groups overwrite only
    // after the first four have read it.
    template <int delay, typename Between>
    VORN_SPRING_AVX2 static void batch (std::array<float, 4>* values, Edge edge, Between& between) noexcept
    {
        constexpr int older = (delay + 1) / 2, newer = delay / 2;
        alignas (32) float store[5][groups][8];     // four steps of history, then the inputs
        float* history = &store[0][0][0];
        auto& inputs = store[4];
        Groups next;

        for (int j = 0; j < groups; ++j)
            _mm256_store_ps (inputs[j], _mm256_loadu_ps (values[2 * j].data()));
        downEachGroup ([&] (auto group) VORN_SPRING_AVX2 __attribute__ ((always_inline))
        {
            constexpr int j = decltype (group)::value;
            const float* a = j >= older ? inputs[j >= older ? j - older : 0] : edge[0][4 + j - older];
            const float* b = j >= newer ? inputs[j >= newer ? j - newer : 0] : edge[0][4 + j - newer];
            next.template at<j>() = _mm256_sub_ps (behind<delay> (a, b), _mm256_mul_ps (_mm256_set1_ps (0.6f), _mm256_load_ps (inputs[j])));
        });
        for (int q = 0; q < 4; ++q)
            _mm256_store_ps (edge[0][q], _mm256_load_ps (inputs[groups - 4 + q]));
        launder (history);

        // The steps four at a time, so each step's place in the history is known in advance.
        static_assert (groups == 8 && stages % 4 == 0);
        tick<delay, false, 0> (0, edge, history, next, values);
        tick<delay, false, 1> (1, edge, history, next, values);
        tick<delay, false, 2> (2, edge, history, next, values);
        tick<delay, false, 3> (3, edge, history, next, values);
        tick<delay, false, 0> (4, edge, history, next, values);
        tick<delay, false, 1> (5, edge, history, next, values);
        tick<delay, false, 2> (6, edge, history, next, values);
        tick<delay, true, 3> (7, edge, history, next, values);
        for (int t = 8; t < stages - 4; t += 4)
        {
            tick<delay, true, 0> (t, edge, history, next, values);
            tick<delay, true, 1> (t + 1, edge, history, next, values);
            tick<delay, true, 2> (t + 2, edge, history, next, values);
            tick<delay, true, 3> (t + 3, edge, history, next, values);
            between();
        }
        // From here group 0 reaches the last stage, where its output leaves.
        tick<delay, false, 0> (stages - 4, edge, history, next, values);
        tick<delay, false, 1> (stages - 3, edge, history, next, values);
        tick<delay, false, 2> (stages - 2, edge, history, next, values);
        tick<delay, false, 3> (stages - 1, edge, history, next, values);
        between();
        tick<delay, false, 0> (stages, edge, history, next, values);
        tick<delay, false, 1> (stages + 1, edge, history, next, values);
        tick<delay, false, 2> (stages + 2, edge, history, next, values);
        tick<delay, false, 3> (stages + 3, edge, history, next, values);
        tick<delay, false, 0> (stages + 4, edge, history, next, values);
        tick<delay, false, 1> (stages + 5, edge, history, next, values);
        tick<delay, false, 2> (stages + 6, edge, history, next, values);
    }

    // Hides where the history lives, so its stores stay in memory and its loads read them back.
    __attribute__ ((always_inline)) static inline void launder (float*& history) noexcept { asm volatile ("" : "+r" (history)); }

    // From the last group down, so each reads the history before the groups below it write this
    // step's. `phase` is t modulo 4, the step's place in the history.
    template <int delay, bool everyGroup, int phase>
    VORN_SPRING_AVX2 __attribute__ ((always_inline)) static inline void
    tick (int t, Edge edge, float*& history, Groups& next, std::array<float, 4>* values) noexcept
    {
        constexpr int older = (delay + 1) / 2, newer = delay / 2;
        auto steps = reinterpret_cast<float (*)[groups][8]> (history);
        downEachGroup ([&] (auto group) VORN_SPRING_AVX2 __attribute__ ((always_inline))
        {
            constexpr int j = decltype (group)::value;
            const int stage = t - j;
            if (! everyGroup && (stage < 0 || stage >= stages))
                return;
            const int row = stage + 1;
            const float* a = j >= older ? steps[(phase + 4 - older) & 3][j >= older ? j - older : 0] : edge[row][4 + j - older];
            const float* b = j >= newer ? steps[(phase + 4 - newer) & 3][j >= newer ? j - newer : 0] : edge[row][4 + j - newer];
            const __m256 own = behind<delay> (a, b);
            const __m256 gain = _mm256_set1_ps (0.6f);
            const __m256 y = _mm256_add_ps (next.template at<j>(), _mm256_mul_ps (gain, own));
            // Only what a later group reads: the groups `newer` and `older` ahead, and in the edge
            // the samples up to `delay` back (the rest of it is never read, on either path).
            if (j + newer < groups)
                _mm256_store_ps (steps[phase][j], y);
            if (j >= groups - older)
                _mm256_store_ps (edge[row][j - (groups - 4)], y);
            if (! everyGroup && stage == stages - 1)
                _mm256_storeu_ps (values[2 * j].data(), y);
            else
                next.template at<j>() = _mm256_sub_ps (own, _mm256_mul_ps (gain, y));
        });
        launder (history);
    }
};
#endif

} // namespace

void SpaceReverb::disperse (std::array<float, springLines>* values, int count) noexcept
{
    float* first = dispersionIn.data();
    float* outputs = dispersionOut.data();
    const int delay = dispersionDelay;

#if VORN_SPRING_AVX512
    auto* const edge = reinterpret_cast<WideDispersion::Edge> (alignedEdge (dispersionEdge));
    const bool widest = vectorPathReaches (VectorPath::avx512);
    auto* const pairEdge = reinterpret_cast<PairDispersion::Edge> (alignedEdge (dispersionEdge));
    if (widest && count > dispersionDelay)
    {
        // A whole chunk: groups of four side by side, the rest of the chunk in one pass after them.
        if (! dispersionEdgeCurrent)
            WideDispersion::fetchEdge (edge, first, outputs, dispersionSlot);
        const int groups = count / 4;
        WideDispersion::run (values, groups, edge, delay);
        dispersionEdgeCurrent = true;
        const int done = 4 * groups;
        if (done < count)
        {
            WideDispersion::leaveEdge (edge, first, outputs, dispersionSlot + done);
            dispersionEdgeCurrent = false;
            disperseStages<0> (values + done, count - done, first, outputs, (dispersionSlot + done) & 31, delay,
                               dispersionStages);
        }
        return;
    }
    if (dispersionEdgeCurrent)
    {
        if (widest)
            WideDispersion::leaveEdge (edge, first, outputs, dispersionSlot);
        else
            PairDispersion::leaveEdge (pairEdge, first, outputs, dispersionSlot);
        dispersionEdgeCurrent = false;
    }
#endif

    // 44.1 and 48 kHz run passes of 5 samples (a 64-sample block ends on 4), 96 kHz of 11.
    switch (count)
    {
        case 4:  disperseStages<4> (values, count, first, outputs, dispersionSlot, delay, dispersionStages); break;
        case 5:  disperseStages<5> (values, count, first, outputs, dispersionSlot, delay, dispersionStages); break;
        case 11: disperseStages<11> (values, count, first, outputs, dispersionSlot, delay, dispersionStages); break;
        default: disperseStages<0> (values, count, first, outputs, dispersionSlot, delay, dispersionStages); break;
    }
}

// One chunk of SPRING between its stages: what the per-sample recursions leave for the passes.
struct SpaceReverb::SpringChunk
{
    alignas (64) std::array<std::array<float, springLines>, wideChunk> excite;
    alignas (64) float chirp[wideChunk];
    alignas (64) float sizeFactor[wideChunk];
    alignas (64) float direct[wideChunk];                 // the drive less its 2 kHz low-pass
    alignas (64) float chirpBack[wideChunk];
    alignas (64) float drive[wideChunk];
    alignas (64) float wander[wideChunk][springLines];
    alignas (64) float fed[wideChunk][springLines];        // what each spring feeds back
    alignas (64) float wet[wideChunk][2];
};

#if VORN_SPRING_AVX512
namespace
{

// The state-variable filter of SpaceReverb::Svf with one filter a lane.
struct SvfLanes
{
    __m128 s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps();

    VORN_SPRING_WIDE __attribute__ ((always_inline)) inline void tick (__m128 g, __m128 gPlusK, __m128 norm, __m128 x,
                                                                        __m128& high, __m128& low) noexcept
    {
        const __m128 hp = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (gPlusK, s1)), s2), norm);
        const __m128 bp = _mm_add_ps (_mm_mul_ps (g, hp), s1);
        const __m128 lp = _mm_add_ps (_mm_mul_ps (g, bp), s2);
        s1 = _mm_add_ps (bp, _mm_mul_ps (g, hp));
        s2 = _mm_add_ps (lp, _mm_mul_ps (g, bp));
        high = hp;
        low = lp;
    }
};

// A tap j samples behind each lane's write point, as springTap does it, eight lanes at a time:
// the whole samples behind and the fraction towards the older neighbour.
struct TapSplit
{
    __m256i whole;
    __m256 fraction;
};

VORN_SPRING_WIDE inline TapSplit splitTap (__m512d j) noexcept
{
    const __m256i whole = _mm512_cvttpd_epi32 (j);
    return { whole, _mm512_cvtpd_ps (_mm512_sub_pd (j, _mm512_cvtepi32_pd (whole))) };
}

VORN_SPRING_WIDE inline __m512 joinHalves (__m256 low, __m256 high) noexcept
{
    return _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (low)), _mm256_castps_pd (high), 1));
}

VORN_SPRING_WIDE inline __m512i joinHalves (__m256i low, __m256i high) noexcept
{
    return _mm512_inserti64x4 (_mm512_castsi256_si512 (low), high, 1);
}

VORN_SPRING_WIDE inline __m256 lowHalf (__m512 v) noexcept { return _mm512_castps512_ps256 (v); }
VORN_SPRING_WIDE inline __m256 highHalf (__m512 v) noexcept
{
    return _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1));
}

// driveTanh for sixteen lanes, the same operations in the same order.
VORN_SPRING_WIDE inline __m512 wideDriveTanh (__m512 x) noexcept
{
    const __m512 magnitude = _mm512_castsi512_ps (_mm512_and_si512 (_mm512_castps_si512 (x), _mm512_set1_epi32 (0x7fffffff)));
    const __m512 y = _mm512_mul_ps (_mm512_set1_ps (2.0f), _mm512_min_ps (_mm512_set1_ps (9.0f), magnitude));
    const __m512i n = _mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (y, _mm512_set1_ps (1.44269504f)), _mm512_set1_ps (0.5f)));
    const __m512 nf = _mm512_cvtepi32_ps (n);
    const __m512 r = _mm512_add_ps (_mm512_sub_ps (y, _mm512_mul_ps (nf, _mm512_set1_ps (0.693359375f))),
                                    _mm512_mul_ps (nf, _mm512_set1_ps (2.12194440e-4f)));
    __m512 p = _mm512_set1_ps (1.0f / 5040.0f);
    for (const float c : { 1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f })
        p = _mm512_add_ps (_mm512_set1_ps (c), _mm512_mul_ps (r, p));
    const __m512 scale = _mm512_castsi512_ps (_mm512_slli_epi32 (_mm512_add_epi32 (n, _mm512_set1_epi32 (127)), 23));
    const __m512 e = _mm512_mul_ps (p, scale);
    const __m512 t = _mm512_div_ps (_mm512_sub_ps (e, _mm512_set1_ps (1.0f)), _mm512_add_ps (e, _mm512_set1_ps (1.0f)));
    const __m512i sign = _mm512_set1_epi32 ((int) 0x80000000u);
    return _mm512_castsi512_ps (_mm512_or_si512 (_mm512_andnot_si512 (sign, _mm512_castps_si512 (t)),
                                                 _mm512_and_si512 (sign, _mm512_castps_si512 (x))));
}

// The lanes of `inside` (the first few) into a ring from `at` on, split where the ring wraps.
VORN_SPRING_WIDE inline void storeRun (float* ring, int mask, int at, __m512 v, __mmask16 inside) noexcept
{
    at &= mask;
    if (at + 16 <= mask + 1)
    {
        _mm512_mask_storeu_ps (ring + at, inside, v);
        return;
    }
    alignas (64) float lanes[16];
    _mm512_store_ps (lanes, v);
    for (int i = 0; i < 16; ++i)
        if ((inside >> i) & 1)
            ring[(at + i) & mask] = lanes[i];
}

// Twice softClip (x) for sixteen lanes, with softClip's own limits (a NaN passes through them).
VORN_SPRING_WIDE inline __m512 twiceSoftClip (__m512 x) noexcept
{
    const __m512 three = _mm512_set1_ps (3.0f);
    const __m512 minusThree = _mm512_set1_ps (-3.0f);
    x = _mm512_mask_mov_ps (x, _mm512_cmp_ps_mask (x, three, _CMP_GT_OQ), three);
    x = _mm512_mask_mov_ps (x, _mm512_cmp_ps_mask (x, minusThree, _CMP_LT_OQ), minusThree);
    const __m512 x2 = _mm512_mul_ps (x, x);
    const __m512 y = _mm512_div_ps (_mm512_mul_ps (x, _mm512_add_ps (_mm512_set1_ps (27.0f), x2)),
                                    _mm512_add_ps (_mm512_set1_ps (27.0f), _mm512_mul_ps (_mm512_set1_ps (9.0f), x2)));
    return _mm512_mul_ps (_mm512_set1_ps (2.0f), y);
}

// Each spring's glide, four lanes, for both whole-chunk paths: a spring renews its target at
// renewAt (a sample of this chunk or later), in the order of the springs within a sample, as the
// random numbers fall. Plain SSE, inlined into each path.
template <typename Lines>
struct WanderGlides
{
    static constexpr size_t lines = std::tuple_size_v<Lines>;
    static_assert (lines == 4, "the glides are one SSE register");

    __attribute__ ((always_inline)) explicit WanderGlides (const Lines& springs) noexcept
    {
        for (size_t k = 0; k < lines; ++k)
        {
            offsets[k] = springs[k].wanderOffset;
            steps[k] = springs[k].wanderStep;
            const int left = springs[k].wanderCountdown;
            renewAt[k] = left < 2 ? 0 : left - 1;
        }
        nextRenewal = *std::min_element (renewAt, renewAt + lines);
        offset = _mm_load_ps (offsets);
        step = _mm_load_ps (steps);
    }

    // The glides at sample c of the chunk, the targets due there renewed first.
    template <typename Random>
    __attribute__ ((always_inline)) __m128 at (int c, double rate, Random&& nextRandom) noexcept
    {
        if (c == nextRenewal)
        {
            _mm_store_ps (offsets, offset);
            _mm_store_ps (steps, step);
            for (size_t k = 0; k < lines; ++k)
            {
                if (renewAt[k] != c)
                    continue;
                const double u = nextRandom();
                const int span = std::max (1, (int) ((0.05 + 0.12 * u) * rate));
                const double u2 = nextRandom();
                const float target = (float) ((2.0 * u2 - 1.0) * 0.00008 * rate);
                steps[k] = (target - offsets[k]) / (float) span;
                renewAt[k] = c + span;
            }
            nextRenewal = *std::min_element (renewAt, renewAt + lines);
            step = _mm_load_ps (steps);
        }
        offset = _mm_add_ps (offset, step);
        return offset;
    }

    // Hands the glides back to the springs after a chunk of `count` samples.
    __attribute__ ((always_inline)) void keep (Lines& springs, int count) noexcept
    {
        _mm_store_ps (offsets, offset);
        _mm_store_ps (steps, step);
        for (size_t k = 0; k < lines; ++k)
        {
            springs[k].wanderOffset = offsets[k];
            springs[k].wanderStep = steps[k];
            springs[k].wanderCountdown = renewAt[k] - count + 1;
        }
    }

    alignas (16) float offsets[lines], steps[lines];
    int renewAt[lines];
    int nextRenewal;
    __m128 offset, step;
};

} // namespace

// Kept from packing the filters' states into one register, which puts shuffles on the recursion.
VORN_SPRING_WIDE __attribute__ ((optimize ("no-tree-slp-vectorize"))) void SpaceReverb::springChunkIn (const float* inL, const float* inR, int count, int delay, bool freeze,
                                                  float targetSize, const std::array<float, springLines>& secondTaps,
                                                  SpringChunk& chunk) noexcept
{
    // The recursions that run along time, one sample after the other.
    SvfChain input = springInput;
    const SvfTuning high = inputHigh, low = inputLow;
    float size = smoothedSize;
    const float coef = sizeCoef;
    float* const preRing = preDelay.data();
    const int preLength = (int) preDelay.size();
    int preWrite = preDelayWrite;

    WanderGlides glides (springs);

    for (int c = 0; c < count; ++c)
    {
        size += (targetSize - size) * coef;
        const float sizeFactor = 0.8f * size + 0.6f;
        chunk.sizeFactor[c] = sizeFactor;

        const float left = inL != nullptr ? inL[c] : 0.0f;
        const float right = inR != nullptr ? inR[c] : 0.0f;
        preRing[preWrite] = freeze ? 0.0f : (left + right) / 2.0f;
        int read = preWrite - delay;
        if (read < 0)
            read += preLength;
        const float y = preRing[read];
        if (++preWrite == preLength)
            preWrite = 0;

        chunk.drive[c] = 1.6f * input.run (high, low, y);

        _mm_store_ps (chunk.wander[c], glides.at (c, rate, [this] { return nextRandom(); }));
    }

    springInput = input;
    smoothedSize = size;
    preDelayWrite = preWrite;
    glides.keep (springs, count);

    // The rest of a last group of sixteen drives nothing and taps the nearest sample.
    const int padded = (count + 15) & ~15;
    for (int c = count; c < padded; ++c)
    {
        chunk.sizeFactor[c] = 0.0f;
        chunk.drive[c] = 0.0f;
        chunk.direct[c] = 0.0f;
        _mm_store_ps (chunk.wander[c], _mm_setzero_ps());
    }

    for (int c = 0; c < padded; c += 16)
        _mm512_store_ps (chunk.drive + c, _mm512_mul_ps (_mm512_set1_ps (0.625f), wideDriveTanh (_mm512_load_ps (chunk.drive + c))));

    // Every tap of the chunk reaches behind the chunk's own writes: four samples of the four springs
    // a register, j in double as springTap has it.
    alignas (64) double springSamples[8], secondTap[8];
    alignas (64) float signs[16];
    alignas (64) std::int32_t starts[16], writes[16];
    for (int lane = 0; lane < 16; ++lane)
    {
        const auto k = (size_t) (lane % springLines);
        if (lane < 8)
        {
            springSamples[lane] = springMs[k] * 0.001 * rate;
            secondTap[lane] = (double) secondTaps[k];
        }
        signs[lane] = inputSigns[k];
        starts[lane] = springs[k].start;
        writes[lane] = springs[k].write + lane / springLines - 1;     // one behind, as springTap reads
    }
    const __m512d lengths = _mm512_load_pd (springSamples), seconds = _mm512_load_pd (secondTap);
    const __m512d one = _mm512_set1_pd (1.0), longest = _mm512_set1_pd ((double) (springs[0].mask - 512));
    const __m512 sign = _mm512_load_ps (signs);
    const __m512i start = _mm512_load_si512 (starts), mask = _mm512_set1_epi32 (springs[0].mask);
    const float* const store = springStore.data();
    const __m512i evens = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_add_epi32 (evens, _mm512_set1_epi32 (1));

    // For each lane, the lane of its spring's first sample; and where each lane's neighbours sit
    // in the runs of eight read for the four springs, two runs a register.
    const __m512i springOfLane = _mm512_setr_epi32 (0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
    alignas (64) std::int32_t olderPicks[16], newerPicks[16];
    for (int lane = 0; lane < 16; ++lane)
    {
        const int k = lane % springLines;
        olderPicks[lane] = (k / 2) * 16 + (k % 2) * 8 + lane / springLines;
        newerPicks[lane] = olderPicks[lane] + 1;
    }
    const __m512i olderPick = _mm512_load_si512 (olderPicks), newerPick = _mm512_load_si512 (newerPicks);
    const __m512i runEnd = _mm512_set1_epi32 (springs[0].mask - 4);

    auto taps = [&] (__m512i write, __m512d jLow, __m512d jHigh) VORN_SPRING_WIDE
    {
        const TapSplit a = splitTap (jLow), b = splitTap (jHigh);
        const __m512i whole = joinHalves (a.whole, b.whole);
        const __m512i behind = _mm512_sub_epi32 (write, whole);
        const __m512i nearAt = _mm512_and_si512 (behind, mask);
        const __m512i farAt = _mm512_and_si512 (_mm512_sub_epi32 (behind, _mm512_set1_epi32 (1)), mask);
        const __m512i second = _mm512_add_epi32 (start, farAt);
        __m512 near, far;
        if (_mm512_cmpneq_epi32_mask (whole, _mm512_permutexvar_epi32 (springOfLane, whole)) == 0
            && _mm512_cmpgt_epi32_mask (farAt, runEnd) == 0)
        {
            // Each spring's four samples read one run of its ring: the same whole samples behind,
            // no wrap within five slots. One load of eight a spring, both neighbours by permutes.
            const __m128i at = _mm512_castsi512_si128 (second);
            auto run = [store] (int from) VORN_SPRING_WIDE { return _mm256_loadu_ps (store + from); };
            const __m512 firstTwo = joinHalves (run (_mm_cvtsi128_si32 (at)), run (_mm_extract_epi32 (at, 1)));
            const __m512 lastTwo = joinHalves (run (_mm_extract_epi32 (at, 2)), run (_mm_extract_epi32 (at, 3)));
            near = _mm512_permutex2var_ps (firstTwo, newerPick, lastTwo);
            far = _mm512_permutex2var_ps (firstTwo, olderPick, lastTwo);
        }
        else if (_mm512_cmpeq_epi32_mask (nearAt, _mm512_setzero_si512()) == 0)
        {
            // Both neighbours in one 64-bit read, the older first, where no ring wraps between them.
            const __m512 early = _mm512_castpd_ps (_mm512_i32gather_pd (_mm512_castsi512_si256 (second), store, 4));
            const __m512 late = _mm512_castpd_ps (_mm512_i32gather_pd (_mm512_extracti64x4_epi64 (second, 1), store, 4));
            near = _mm512_permutex2var_ps (early, odds, late);
            far = _mm512_permutex2var_ps (early, evens, late);
        }
        else
        {
            near = _mm512_i32gather_ps (_mm512_add_epi32 (start, nearAt), store, 4);
            far = _mm512_i32gather_ps (second, store, 4);
        }
        return _mm512_add_ps (near, _mm512_mul_ps (_mm512_sub_ps (far, near), joinHalves (a.fraction, b.fraction)));
    };

    // The chirp's 2 kHz low-pass runs along in the same loop, a recursion the taps can hide.
    float low2k = chirpLow2k;
    const float coef2k = chirpCoef2k;
    const __m512i sampleOfLane = _mm512_srli_epi32 (_mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), 2);
    for (int c = 0; c < count; c += 4)
    {
        for (int q = c; q < std::min (c + 4, count); ++q)
        {
            low2k += (chunk.drive[q] - low2k) * coef2k;
            chunk.direct[q] = chunk.drive[q] - low2k;
        }

        const __m512 wander = _mm512_load_ps (chunk.wander[c]);
        const __m512 sizes = _mm512_permutexvar_ps (sampleOfLane, _mm512_castps128_ps512 (_mm_load_ps (chunk.sizeFactor + c)));
        const __m512 drives = _mm512_permutexvar_ps (sampleOfLane, _mm512_castps128_ps512 (_mm_load_ps (chunk.drive + c)));
        auto reach = [&] (__m256 w, __m256 s) VORN_SPRING_WIDE
        {
            const __m512d j = _mm512_sub_pd (_mm512_add_pd (_mm512_cvtps_pd (w), _mm512_mul_pd (lengths, _mm512_cvtps_pd (s))), one);
            return _mm512_max_pd (_mm512_min_pd (longest, j), one);
        };
        const __m512d jLow = reach (lowHalf (wander), lowHalf (sizes));
        const __m512d jHigh = reach (highHalf (wander), highHalf (sizes));
        const __m512i write = _mm512_add_epi32 (_mm512_load_si512 (writes), _mm512_set1_epi32 (c));
        const __m512 tap1 = taps (write, jLow, jHigh);
        const __m512 tap2 = taps (write, _mm512_add_pd (jLow, seconds), _mm512_add_pd (jHigh, seconds));
        const __m512 excite = _mm512_add_ps (_mm512_mul_ps (sign, drives),
                                             _mm512_mul_ps (_mm512_set1_ps (0.8333333f),
                                                            _mm512_add_ps (tap1, _mm512_mul_ps (_mm512_set1_ps (0.2f), tap2))));
        _mm512_store_ps (chunk.excite[(size_t) c].data(), excite);
    }
    chirpLow2k = low2k;

    // The chirp's tap, eight samples a register.
    const __m512d chirpLength = _mm512_set1_pd (chirpMs * 0.001 * rate);
    const __m512d longestChirp = _mm512_set1_pd ((double) (chirpMask - 8));
    const __m256i chirpMasks = _mm256_set1_epi32 (chirpMask);
    const __m256i ramp = _mm256_setr_epi32 (-1, 0, 1, 2, 3, 4, 5, 6);
    for (int c = 0; c < count; c += 8)
    {
        const __m512d j = _mm512_sub_pd (_mm512_mul_pd (_mm512_cvtps_pd (_mm256_load_ps (chunk.sizeFactor + c)), chirpLength), one);
        const TapSplit t = splitTap (_mm512_max_pd (_mm512_min_pd (longestChirp, j), one));
        const __m256i behind = _mm256_sub_epi32 (_mm256_add_epi32 (_mm256_set1_epi32 (chirpWrite + c), ramp), t.whole);
        const __m256i farAt = _mm256_and_si256 (_mm256_sub_epi32 (behind, _mm256_set1_epi32 (1)), chirpMasks);
        __m256 near, far;
        const int firstFar = _mm_cvtsi128_si32 (_mm256_castsi256_si128 (farAt));
        const __m256i firstWhole = _mm256_permutevar8x32_epi32 (t.whole, _mm256_setzero_si256());
        if (_mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpeq_epi32 (t.whole, firstWhole))) == 0xff
            && firstFar <= chirpMask - 8)
        {
            // The same whole samples behind for all eight and no wrap: two runs of the ring.
            far = _mm256_loadu_ps (chirpRing.data() + firstFar);
            near = _mm256_loadu_ps (chirpRing.data() + firstFar + 1);
        }
        else
        {
            near = _mm256_i32gather_ps (chirpRing.data(), _mm256_and_si256 (behind, chirpMasks), 4);
            far = _mm256_i32gather_ps (chirpRing.data(), farAt, 4);
        }
        const __m256 tap = _mm256_add_ps (near, _mm256_mul_ps (_mm256_sub_ps (far, near), t.fraction));
        _mm256_store_ps (chunk.chirp + c, _mm256_add_ps (_mm256_load_ps (chunk.direct + c), tap));
    }
}

VORN_SPRING_WIDE void SpaceReverb::springChunkOut (float* outL, float* outR, int count, bool freeze, SpringChunk& chunk) noexcept
{
    // The recursions that run along time: the springs' damping four lanes wide, the chirp's, and the
    // two output filter chains side by side in two lanes.
    alignas (16) float lanes[4] {};
    for (size_t k = 0; k < springs.size(); ++k)
        lanes[k] = springs[k].feedbackState;
    __m128 feedback = _mm_load_ps (lanes);
    const __m128 feedbackCoef = _mm_set1_ps (springFeedbackCoef);
    float low7k = chirpLow7k;
    const float coef7k = chirpCoef7k;

    std::array<SvfLanes, 3> chain;
    auto gather = [this] (int stage, bool second)
    {
        alignas (16) float v[4] {};
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const Svf& f = stage == 0 ? springOutput[ch].highPass : (stage == 1 ? springOutput[ch].lowPassA
                                                                                    : springOutput[ch].lowPassB);
            v[ch] = second ? f.s2 : f.s1;
        }
        return _mm_load_ps (v);
    };
    for (int stage = 0; stage < 3; ++stage)
    {
        chain[(size_t) stage].s1 = gather (stage, false);
        chain[(size_t) stage].s2 = gather (stage, true);
    }
    const __m128 highG = _mm_set1_ps (outputHigh.g), highGPlusK = _mm_set1_ps (outputHigh.gPlusK),
                 highNorm = _mm_set1_ps (outputHigh.norm);
    const __m128 lowG = _mm_set1_ps (outputLow.g), lowGPlusK = _mm_set1_ps (outputLow.gPlusK),
                 lowNorm = _mm_set1_ps (outputLow.norm);
    const __m128 toSecond = _mm_setr_ps (0.6f, -0.6f, 0.0f, 0.0f), toThird = _mm_setr_ps (-0.45f, 0.45f, 0.0f, 0.0f),
                 toChirp = _mm_setr_ps (0.35f, -0.35f, 0.0f, 0.0f);
    const __m128 firstTwo = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));

    auto output = [&] (int c) VORN_SPRING_WIDE
    {
        const __m128 o = _mm_load_ps (chunk.excite[(size_t) c].data());
        feedback = _mm_add_ps (feedback, _mm_mul_ps (_mm_sub_ps (o, feedback), feedbackCoef));
        _mm_store_ps (chunk.fed[c], freeze ? o : feedback);

        const float out = chunk.chirp[c];
        low7k += (out - low7k) * coef7k;
        chunk.chirpBack[c] = freeze ? out : low7k;

        // o[0] + 0.6 o[2] - 0.45 o[3] + 0.35 out and its mirror: a difference is the sum with the
        // negated product, bit for bit.
        __m128 wet = _mm_and_ps (o, firstTwo);
        wet = _mm_add_ps (wet, _mm_mul_ps (toSecond, _mm_shuffle_ps (o, o, _MM_SHUFFLE (2, 2, 2, 2))));
        wet = _mm_add_ps (wet, _mm_mul_ps (toThird, _mm_shuffle_ps (o, o, _MM_SHUFFLE (3, 3, 3, 3))));
        wet = _mm_add_ps (wet, _mm_mul_ps (toChirp, _mm_set1_ps (out)));

        __m128 high, low;
        chain[0].tick (highG, highGPlusK, highNorm, wet, high, low);
        chain[1].tick (lowG, lowGPlusK, lowNorm, high, high, low);
        chain[2].tick (lowG, lowGPlusK, lowNorm, low, high, low);
        _mm_storel_pi (reinterpret_cast<__m64*> (chunk.wet[c]), low);
    };

    // The chirp's allpasses run along with the outputs, each a chain in time of its own: a sample
    // goes out as soon as it leaves the last allpass.
    if (count > dispersionDelay)
    {
        ChirpWavefront chirp (chunk.chirp, count, chirpX1.data(), chirpY1.data());
        for (int t = 0; t < 15; ++t)
            chirp.step();
        int c = 0;
        for (; c + 15 < count; ++c)
        {
            chirp.stepInside();
            output (c);
        }
        for (; c < count; ++c)
        {
            chirp.step();
            output (c);
        }
        chirp.finish();
    }
    else
    {
        for (size_t s = 0; s < chirpX1.size(); ++s)
        {
            float x1 = chirpX1[s], y1 = chirpY1[s];
            for (int c = 0; c < count; ++c)
            {
                const float x = chunk.chirp[c];
                const float y = 0.55f * x + x1 - 0.55f * y1;
                x1 = x;
                y1 = y;
                chunk.chirp[c] = y;
            }
            chirpX1[s] = x1;
            chirpY1[s] = y1;
        }
        for (int c = 0; c < count; ++c)
            output (c);
    }

    _mm_store_ps (lanes, feedback);
    for (size_t k = 0; k < springs.size(); ++k)
        springs[k].feedbackState = lanes[k];
    chirpLow7k = low7k;
    for (int stage = 0; stage < 3; ++stage)
    {
        alignas (16) float s1[4], s2[4];
        _mm_store_ps (s1, chain[(size_t) stage].s1);
        _mm_store_ps (s2, chain[(size_t) stage].s2);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            Svf& f = stage == 0 ? springOutput[ch].highPass : (stage == 1 ? springOutput[ch].lowPassA
                                                                            : springOutput[ch].lowPassB);
            f.s1 = s1[ch];
            f.s2 = s2[ch];
        }
    }

    // The springs' writes, four samples of the four a register, gain and clip as the SSE path has them,
    // then sixteen samples of one spring a register for the ring.
    alignas (64) float halfGains[16];
    for (int lane = 0; lane < 16; ++lane)
        halfGains[lane] = 0.5f * springGains.line[(size_t) (lane % springLines)];
    const __m512 halfGain = _mm512_load_ps (halfGains);
    const __m512i ramp = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int c = 0; c < count; c += 16)
    {
        __m512 fed[4];
        for (int q = 0; q < 4; ++q)
        {
            __m512 v = _mm512_mul_ps (halfGain, _mm512_load_ps (chunk.fed[c + 4 * q]));
            v = _mm512_min_ps (_mm512_max_ps (v, _mm512_set1_ps (-3.0f)), _mm512_set1_ps (3.0f));
            const __m512 v2 = _mm512_mul_ps (v, v);
            const __m512 clipped = _mm512_div_ps (_mm512_mul_ps (v, _mm512_add_ps (_mm512_set1_ps (27.0f), v2)),
                                                  _mm512_add_ps (_mm512_set1_ps (27.0f), _mm512_mul_ps (_mm512_set1_ps (9.0f), v2)));
            fed[q] = _mm512_add_ps (clipped, clipped);
        }
        const __mmask16 inside = _mm512_cmplt_epi32_mask (ramp, _mm512_set1_epi32 (count - c));
        for (int k = 0; k < springLines; ++k)
        {
            const __m512i pick = _mm512_add_epi32 (_mm512_slli_epi32 (ramp, 2), _mm512_set1_epi32 (k));
            const __m512 early = _mm512_permutex2var_ps (fed[0], pick, fed[1]);
            const __m512 late = _mm512_permutex2var_ps (fed[2], pick, fed[3]);
            const auto& line = springs[(size_t) k];
            storeRun (springStore.data() + line.start, line.mask, line.write + c,
                      _mm512_shuffle_f32x4 (early, late, _MM_SHUFFLE (1, 0, 1, 0)), inside);
        }
    }
    for (auto& line : springs)
        line.write = (line.write + count) & line.mask;

    // The chirp's writes and the outputs, sixteen samples a register.
    const __m512 chirpGain = _mm512_set1_ps (0.5f * springGains.chirp);
    const __m512 outputGain = _mm512_set1_ps (springGains.output);
    const __m512i evens = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_add_epi32 (evens, _mm512_set1_epi32 (1));
    for (int c = 0; c < count; c += 16)
    {
        const __mmask16 inside = _mm512_cmplt_epi32_mask (ramp, _mm512_set1_epi32 (count - c));
        const __m512 back = _mm512_maskz_loadu_ps (inside, chunk.chirpBack + c);
        storeRun (chirpRing.data(), chirpMask, chirpWrite + c, twiceSoftClip (_mm512_mul_ps (chirpGain, back)), inside);

        const __m512 first = _mm512_load_ps (chunk.wet[c]), second = _mm512_load_ps (chunk.wet[c + 8]);
        const __m512 left = _mm512_permutex2var_ps (first, evens, second);
        const __m512 right = _mm512_permutex2var_ps (first, odds, second);
        _mm512_mask_storeu_ps (outL + c, inside, _mm512_add_ps (_mm512_maskz_loadu_ps (inside, outL + c), _mm512_mul_ps (outputGain, left)));
        _mm512_mask_storeu_ps (outR + c, inside, _mm512_add_ps (_mm512_maskz_loadu_ps (inside, outR + c), _mm512_mul_ps (outputGain, right)));
    }
    chirpWrite = (chirpWrite + count) & chirpMask;
}
#endif

#if VORN_SPRING_AVX512
namespace
{

// driveTanh for eight lanes, the same operations in the same order.
VORN_SPRING_AVX2 inline __m256 eightDriveTanh (__m256 x) noexcept
{
    const __m256 magnitude = _mm256_and_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
    const __m256 y = _mm256_mul_ps (_mm256_set1_ps (2.0f), _mm256_min_ps (_mm256_set1_ps (9.0f), magnitude));
    const __m256i n = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (y, _mm256_set1_ps (1.44269504f)), _mm256_set1_ps (0.5f)));
    const __m256 nf = _mm256_cvtepi32_ps (n);
    const __m256 r = _mm256_add_ps (_mm256_sub_ps (y, _mm256_mul_ps (nf, _mm256_set1_ps (0.693359375f))),
                                    _mm256_mul_ps (nf, _mm256_set1_ps (2.12194440e-4f)));
    __m256 p = _mm256_set1_ps (1.0f / 5040.0f);
    for (const float c : { 1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f })
        p = _mm256_add_ps (_mm256_set1_ps (c), _mm256_mul_ps (r, p));
    const __m256 scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (n, _mm256_set1_epi32 (127)), 23));
    const __m256 e = _mm256_mul_ps (p, scale);
    const __m256 t = _mm256_div_ps (_mm256_sub_ps (e, _mm256_set1_ps (1.0f)), _mm256_add_ps (e, _mm256_set1_ps (1.0f)));
    const __m256 sign = _mm256_castsi256_ps (_mm256_set1_epi32 ((int) 0x80000000u));
    return _mm256_or_ps (_mm256_andnot_ps (sign, t), _mm256_and_ps (sign, x));
}

// Eight samples of the four springs, two samples a register, turned into eight samples of one
// spring a register: samples 0 and 4, 1 and 5, 2 and 6, 3 and 7 side by side, then a 4 x 4 turn
// in each half.
VORN_SPRING_AVX2 inline void turnToSprings (const __m256 (&samples)[4], __m256 (&perSpring)[4]) noexcept
{
    const __m256 p0 = _mm256_permute2f128_ps (samples[0], samples[2], 0x20), p1 = _mm256_permute2f128_ps (samples[0], samples[2], 0x31);
    const __m256 p2 = _mm256_permute2f128_ps (samples[1], samples[3], 0x20), p3 = _mm256_permute2f128_ps (samples[1], samples[3], 0x31);
    const __m256 t0 = _mm256_unpacklo_ps (p0, p1), t1 = _mm256_unpacklo_ps (p2, p3);
    const __m256 t2 = _mm256_unpackhi_ps (p0, p1), t3 = _mm256_unpackhi_ps (p2, p3);
    perSpring[0] = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
    perSpring[1] = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
    perSpring[2] = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
    perSpring[3] = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));
}

VORN_SPRING_AVX2 inline void turnToSprings (const float (*rows)[4], __m256 (&perSpring)[4]) noexcept
{
    const __m256 samples[4] = { _mm256_load_ps (rows[0]), _mm256_load_ps (rows[2]), _mm256_load_ps (rows[4]), _mm256_load_ps (rows[6]) };
    turnToSprings (samples, perSpring);
}

// The other way: eight samples of each spring into rows of the four springs a sample.
VORN_SPRING_AVX2 inline void turnToSamples (const __m256 (&perSpring)[4], float* rows) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (perSpring[0], perSpring[1]), t1 = _mm256_unpacklo_ps (perSpring[2], perSpring[3]);
    const __m256 t2 = _mm256_unpackhi_ps (perSpring[0], perSpring[1]), t3 = _mm256_unpackhi_ps (perSpring[2], perSpring[3]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));
    _mm256_store_ps (rows, _mm256_permute2f128_ps (u0, u1, 0x20));
    _mm256_store_ps (rows + 8, _mm256_permute2f128_ps (u2, u3, 0x20));
    _mm256_store_ps (rows + 16, _mm256_permute2f128_ps (u0, u1, 0x31));
    _mm256_store_ps (rows + 24, _mm256_permute2f128_ps (u2, u3, 0x31));
}

// The first `lanes` of v into a ring from `at` on, split where the ring wraps.
VORN_SPRING_AVX2 inline void storeEight (float* ring, int mask, int at, __m256 v, int lanes) noexcept
{
    at &= mask;
    if (lanes >= 8 && at + 8 <= mask + 1)
    {
        _mm256_storeu_ps (ring + at, v);
        return;
    }
    alignas (32) float values[8];
    _mm256_store_ps (values, v);
    for (int i = 0; i < std::min (lanes, 8); ++i)
        ring[(at + i) & mask] = values[i];
}

// Twice softClip (x) for eight lanes, with softClip's own limits (a NaN passes through them).
VORN_SPRING_AVX2 inline __m256 eightTwiceSoftClip (__m256 x) noexcept
{
    const __m256 three = _mm256_set1_ps (3.0f);
    const __m256 minusThree = _mm256_set1_ps (-3.0f);
    x = _mm256_blendv_ps (x, three, _mm256_cmp_ps (x, three, _CMP_GT_OQ));
    x = _mm256_blendv_ps (x, minusThree, _mm256_cmp_ps (x, minusThree, _CMP_LT_OQ));
    const __m256 x2 = _mm256_mul_ps (x, x);
    const __m256 y = _mm256_div_ps (_mm256_mul_ps (x, _mm256_add_ps (_mm256_set1_ps (27.0f), x2)),
                                    _mm256_add_ps (_mm256_set1_ps (27.0f), _mm256_mul_ps (_mm256_set1_ps (9.0f), x2)));
    return _mm256_mul_ps (_mm256_set1_ps (2.0f), y);
}

// The chirp's sixteen allpasses as a wavefront in two registers of eight, one stage a lane, as
// ChirpWavefront has them: the same operations in the same order as stage by stage.
class ChirpPairWavefront
{
public:
    VORN_SPRING_AVX2 ChirpPairWavefront (float* chunkValues, int chunkCount, float* x1States, float* y1States) noexcept
        : values (chunkValues), count (chunkCount), x1s (x1States), y1s (y1States)
    {
        x1[0] = _mm256_loadu_ps (x1s);
        x1[1] = _mm256_loadu_ps (x1s + 8);
        y1[0] = _mm256_loadu_ps (y1s);
        y1[1] = _mm256_loadu_ps (y1s + 8);
        y[0] = y1[0];
        y[1] = y1[1];
    }

    VORN_SPRING_AVX2 __attribute__ ((always_inline)) inline void step() noexcept
    {
        const float in = t < count ? values[t] : 0.0f;
        __m256 x[2];
        shifted (in, x);
        const __m256i lane = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        for (int h = 0; h < 2; ++h)
        {
            const __m256i stage = _mm256_add_epi32 (lane, _mm256_set1_epi32 (8 * h));
            const __m256 active = _mm256_castsi256_ps (_mm256_andnot_si256 (_mm256_cmpgt_epi32 (stage, _mm256_set1_epi32 (t)),
                                                                            _mm256_cmpgt_epi32 (stage, _mm256_set1_epi32 (t - count))));
            const __m256 out = allpass (h, x[h]);
            y[h] = _mm256_blendv_ps (y[h], out, active);
            x1[h] = _mm256_blendv_ps (x1[h], x[h], active);
            y1[h] = y[h];
        }
        leave();
    }

    // A step with every stage inside the chunk: sample t enters, sample t - 15 leaves.
    VORN_SPRING_AVX2 __attribute__ ((always_inline)) inline void stepInside() noexcept
    {
        __m256 x[2];
        shifted (values[t], x);
        for (int h = 0; h < 2; ++h)
        {
            y[h] = allpass (h, x[h]);
            x1[h] = x[h];
            y1[h] = y[h];
        }
        leave();
    }

    // One step, without the masks where every stage is inside the chunk.
    VORN_SPRING_AVX2 __attribute__ ((always_inline)) inline void advance() noexcept
    {
        if (t >= 15 && t < count)
            stepInside();
        else
            step();
    }

    VORN_SPRING_AVX2 void finish() noexcept
    {
        while (t < count + 15)
            advance();
        _mm256_storeu_ps (x1s, x1[0]);
        _mm256_storeu_ps (x1s + 8, x1[1]);
        _mm256_storeu_ps (y1s, y1[0]);
        _mm256_storeu_ps (y1s + 8, y1[1]);
    }

private:
    // Each stage's input: the sample entering, then every stage's output of the step before.
    VORN_SPRING_AVX2 __attribute__ ((always_inline)) inline void shifted (float in, __m256 (&x)[2]) const noexcept
    {
        const __m256i up = _mm256_setr_epi32 (7, 0, 1, 2, 3, 4, 5, 6);
        const __m256 low = _mm256_permutevar8x32_ps (y[0], up), high = _mm256_permutevar8x32_ps (y[1], up);
        x[0] = _mm256_blend_ps (low, _mm256_set1_ps (in), 1);
        x[1] = _mm256_blend_ps (high, low, 1);
    }

    VORN_SPRING_AVX2 __attribute__ ((always_inline)) inline __m256 allpass (int h, __m256 x) const noexcept
    {
        const __m256 a = _mm256_set1_ps (0.55f);
        return _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (a, x), x1[h]), _mm256_mul_ps (a, y1[h]));
    }

    VORN_SPRING_AVX2 __attribute__ ((always_inline)) inline void leave() noexcept
    {
        if (t >= 15)
        {
            const __m128 last = _mm256_extractf128_ps (y[1], 1);
            _mm_store_ss (values + t - 15, _mm_shuffle_ps (last, last, _MM_SHUFFLE (3, 3, 3, 3)));
        }
        ++t;
    }

    float* values;
    int count;
    float* x1s;
    float* y1s;
    __m256 x1[2], y1[2], y[2];
    int t = 0;
};

} // namespace

// springChunkIn where the widest registers hold eight floats.
VORN_SPRING_AVX2 __attribute__ ((optimize ("no-tree-slp-vectorize"))) void SpaceReverb::springChunkInPairs (const float* inL, const float* inR, int count, int delay, bool freeze,
                                                  float targetSize, const std::array<float, springLines>& secondTaps,
                                                  SpringChunk& chunk) noexcept
{
    // The recursions that run along time, one sample after the other.
    // The input's filter chain as a wavefront, a filter a lane: at step t the high-pass takes
    // sample t, the first low-pass sample t - 1, the second t - 2.
    auto filterOf = [this] (int lane) -> Svf&
    {
        return lane == 0 ? springInput.highPass : (lane == 1 ? springInput.lowPassA : springInput.lowPassB);
    };
    alignas (16) float s1s[4] {}, s2s[4] {}, gs[4] {}, gPlusKs[4] {}, norms[4] {};
    for (int lane = 0; lane < 3; ++lane)
    {
        s1s[lane] = filterOf (lane).s1;
        s2s[lane] = filterOf (lane).s2;
        const SvfTuning& tuning = lane == 0 ? inputHigh : inputLow;
        gs[lane] = tuning.g;
        gPlusKs[lane] = tuning.gPlusK;
        norms[lane] = tuning.norm;
    }
    __m128 s1 = _mm_load_ps (s1s), s2 = _mm_load_ps (s2s);
    const __m128 g = _mm_load_ps (gs), gPlusK = _mm_load_ps (gPlusKs), norm = _mm_load_ps (norms);
    __m128 passed = _mm_setzero_ps();     // each filter's output of the step before, the next one's input

    // One step with `in` entering; filters outside the chunk keep their states.
    auto filterStep = [&] (int t, float in, bool allInside) VORN_SPRING_AVX2
    {
        const __m128 x = _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (passed), 4)), _mm_set_ss (in));
        const __m128 hp = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (gPlusK, s1)), s2), norm);
        const __m128 bp = _mm_add_ps (_mm_mul_ps (g, hp), s1);
        const __m128 lp = _mm_add_ps (_mm_mul_ps (g, bp), s2);
        __m128 nextS1 = _mm_add_ps (bp, _mm_mul_ps (g, hp));
        __m128 nextS2 = _mm_add_ps (lp, _mm_mul_ps (g, bp));
        if (! allInside)
        {
            const __m128i stage = _mm_setr_epi32 (0, 1, 2, 3);
            const __m128 inside = _mm_castsi128_ps (_mm_andnot_si128 (_mm_cmpgt_epi32 (stage, _mm_set1_epi32 (t)),
                                                                      _mm_cmpgt_epi32 (stage, _mm_set1_epi32 (t - count))));
            nextS1 = _mm_blendv_ps (s1, nextS1, inside);
            nextS2 = _mm_blendv_ps (s2, nextS2, inside);
        }
        s1 = nextS1;
        s2 = nextS2;
        passed = _mm_blend_ps (hp, lp, 0x0e);
        if (t >= 2)
            chunk.drive[t - 2] = 1.6f * _mm_cvtss_f32 (_mm_shuffle_ps (lp, lp, _MM_SHUFFLE (2, 2, 2, 2)));
    };
    float size = smoothedSize;
    const float coef = sizeCoef;
    float* const preRing = preDelay.data();
    const int preLength = (int) preDelay.size();
    int preWrite = preDelayWrite;

    WanderGlides glides (springs);

    for (int c = 0; c < count; ++c)
    {
        size += (targetSize - size) * coef;
        const float sizeFactor = 0.8f * size + 0.6f;
        chunk.sizeFactor[c] = sizeFactor;

        const float left = inL != nullptr ? inL[c] : 0.0f;
        const float right = inR != nullptr ? inR[c] : 0.0f;
        preRing[preWrite] = freeze ? 0.0f : (left + right) / 2.0f;
        int read = preWrite - delay;
        if (read < 0)
            read += preLength;
        const float y = preRing[read];
        if (++preWrite == preLength)
            preWrite = 0;

        filterStep (c, y, c >= 2);

        _mm_store_ps (chunk.wander[c], glides.at (c, rate, [this] { return nextRandom(); }));
    }

    for (int t = count; t < count + 2; ++t)
        filterStep (t, 0.0f, false);
    _mm_store_ps (s1s, s1);
    _mm_store_ps (s2s, s2);
    for (int lane = 0; lane < 3; ++lane)
    {
        filterOf (lane).s1 = s1s[lane];
        filterOf (lane).s2 = s2s[lane];
    }
    smoothedSize = size;
    preDelayWrite = preWrite;
    glides.keep (springs, count);


    // The rest of a last group of eight drives nothing and taps the nearest sample.
    const int padded = (count + 7) & ~7;
    for (int c = count; c < padded; ++c)
    {
        chunk.sizeFactor[c] = 0.0f;
        chunk.drive[c] = 0.0f;
        chunk.direct[c] = 0.0f;
        _mm_store_ps (chunk.wander[c], _mm_setzero_ps());
    }

    for (int c = 0; c < padded; c += 8)
        _mm256_store_ps (chunk.drive + c, _mm256_mul_ps (_mm256_set1_ps (0.625f), eightDriveTanh (_mm256_load_ps (chunk.drive + c))));

    // Every tap of the chunk reaches behind the chunk's own writes: eight samples of one spring a
    // register, j in double as springTap has it, four samples a half.
    const __m256d one = _mm256_set1_pd (1.0), longest = _mm256_set1_pd ((double) (springs[0].mask - 512));
    const int springMask = springs[0].mask;
    const __m256i ramp8 = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const float* const store = springStore.data();

    // A tap j samples behind each sample's write point: where the eight share their whole samples
    // behind and the ring does not wrap, two runs of the ring; else a gather.
    auto tap = [&] (const float* ring, int firstWrite, __m256d jLow, __m256d jHigh) VORN_SPRING_AVX2
    {
        const __m128i wholeLow = _mm256_cvttpd_epi32 (jLow), wholeHigh = _mm256_cvttpd_epi32 (jHigh);
        const __m256 fraction = _mm256_set_m128 (_mm256_cvtpd_ps (_mm256_sub_pd (jHigh, _mm256_cvtepi32_pd (wholeHigh))),
                                                 _mm256_cvtpd_ps (_mm256_sub_pd (jLow, _mm256_cvtepi32_pd (wholeLow))));
        const __m256i whole = _mm256_set_m128i (wholeHigh, wholeLow);
        const __m256i behind = _mm256_sub_epi32 (_mm256_add_epi32 (_mm256_set1_epi32 (firstWrite), ramp8), whole);
        const __m256i masks = _mm256_set1_epi32 (springMask);
        const __m256i farAt = _mm256_and_si256 (_mm256_sub_epi32 (behind, _mm256_set1_epi32 (1)), masks);
        const int firstFar = _mm_cvtsi128_si32 (_mm256_castsi256_si128 (farAt));
        const __m256i firstWhole = _mm256_permutevar8x32_epi32 (whole, _mm256_setzero_si256());
        __m256 near, far;
        if (_mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpeq_epi32 (whole, firstWhole))) == 0xff
            && firstFar <= springMask - 8)
        {
            far = _mm256_loadu_ps (ring + firstFar);
            near = _mm256_loadu_ps (ring + firstFar + 1);
        }
        else
        {
            near = _mm256_i32gather_ps (ring, _mm256_and_si256 (behind, masks), 4);
            far = _mm256_i32gather_ps (ring, farAt, 4);
        }
        return _mm256_add_ps (near, _mm256_mul_ps (_mm256_sub_ps (far, near), fraction));
    };

    // The chirp's 2 kHz low-pass runs along in the same loop, a recursion the taps can hide.
    float low2k = chirpLow2k;
    const float coef2k = chirpCoef2k;
    for (int c = 0; c < padded; c += 8)
    {
        for (int q = c; q < std::min (c + 8, count); ++q)
        {
            low2k += (chunk.drive[q] - low2k) * coef2k;
            chunk.direct[q] = chunk.drive[q] - low2k;
        }

        __m256 wander[4];
        turnToSprings (chunk.wander + c, wander);
        const __m256d sizeLow = _mm256_cvtps_pd (_mm_load_ps (chunk.sizeFactor + c));
        const __m256d sizeHigh = _mm256_cvtps_pd (_mm_load_ps (chunk.sizeFactor + c + 4));
        const __m256 drives = _mm256_load_ps (chunk.drive + c);
        __m256 excite[4];
        for (int k = 0; k < springLines; ++k)
        {
            const auto& line = springs[(size_t) k];
            const __m256d length = _mm256_set1_pd (springMs[(size_t) k] * 0.001 * rate);
            auto reach = [&] (__m128 w, __m256d sizes) VORN_SPRING_AVX2
            {
                const __m256d j = _mm256_sub_pd (_mm256_add_pd (_mm256_cvtps_pd (w), _mm256_mul_pd (length, sizes)), one);
                return _mm256_max_pd (_mm256_min_pd (longest, j), one);
            };
            const __m256d jLow = reach (_mm256_castps256_ps128 (wander[k]), sizeLow);
            const __m256d jHigh = reach (_mm256_extractf128_ps (wander[k], 1), sizeHigh);
            const __m256d second = _mm256_set1_pd ((double) secondTaps[(size_t) k]);
            const float* ring = store + line.start;
            const int firstWrite = line.write + c - 1;     // one behind, as springTap reads
            const __m256 tap1 = tap (ring, firstWrite, jLow, jHigh);
            const __m256 tap2 = tap (ring, firstWrite, _mm256_add_pd (jLow, second), _mm256_add_pd (jHigh, second));
            excite[k] = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (inputSigns[(size_t) k]), drives),
                                       _mm256_mul_ps (_mm256_set1_ps (0.8333333f),
                                                      _mm256_add_ps (tap1, _mm256_mul_ps (_mm256_set1_ps (0.2f), tap2))));
        }
        turnToSamples (excite, chunk.excite[(size_t) c].data());
    }
    chirpLow2k = low2k;

    // The chirp's tap, eight samples a register, in two halves of four for j in double.
    const __m256d chirpLength = _mm256_set1_pd (chirpMs * 0.001 * rate);
    const __m256d longestChirp = _mm256_set1_pd ((double) (chirpMask - 8));
    const __m256i chirpMasks = _mm256_set1_epi32 (chirpMask);
    const __m256i ramp = _mm256_setr_epi32 (-1, 0, 1, 2, 3, 4, 5, 6);
    for (int c = 0; c < count; c += 8)
    {
        auto split = [&] (__m128 sizes, __m128i& whole) VORN_SPRING_AVX2
        {
            const __m256d j = _mm256_sub_pd (_mm256_mul_pd (_mm256_cvtps_pd (sizes), chirpLength), one);
            const __m256d limited = _mm256_max_pd (_mm256_min_pd (longestChirp, j), one);
            whole = _mm256_cvttpd_epi32 (limited);
            return _mm256_cvtpd_ps (_mm256_sub_pd (limited, _mm256_cvtepi32_pd (whole)));
        };
        __m128i wholeLow, wholeHigh;
        const __m128 fractionLow = split (_mm_load_ps (chunk.sizeFactor + c), wholeLow);
        const __m128 fractionHigh = split (_mm_load_ps (chunk.sizeFactor + c + 4), wholeHigh);
        const __m256i whole = _mm256_set_m128i (wholeHigh, wholeLow);
        const __m256 fraction = _mm256_set_m128 (fractionHigh, fractionLow);
        const __m256i behind = _mm256_sub_epi32 (_mm256_add_epi32 (_mm256_set1_epi32 (chirpWrite + c), ramp), whole);
        const __m256i farAt = _mm256_and_si256 (_mm256_sub_epi32 (behind, _mm256_set1_epi32 (1)), chirpMasks);
        __m256 near, far;
        const int firstFar = _mm_cvtsi128_si32 (_mm256_castsi256_si128 (farAt));
        const __m256i firstWhole = _mm256_permutevar8x32_epi32 (whole, _mm256_setzero_si256());
        if (_mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpeq_epi32 (whole, firstWhole))) == 0xff
            && firstFar <= chirpMask - 8)
        {
            // The same whole samples behind for all eight and no wrap: two runs of the ring.
            far = _mm256_loadu_ps (chirpRing.data() + firstFar);
            near = _mm256_loadu_ps (chirpRing.data() + firstFar + 1);
        }
        else
        {
            near = _mm256_i32gather_ps (chirpRing.data(), _mm256_and_si256 (behind, chirpMasks), 4);
            far = _mm256_i32gather_ps (chirpRing.data(), farAt, 4);
        }
        const __m256 tapped = _mm256_add_ps (near, _mm256_mul_ps (_mm256_sub_ps (far, near), fraction));
        _mm256_store_ps (chunk.chirp + c, _mm256_add_ps (_mm256_load_ps (chunk.direct + c), tapped));
    }
}

// The dispersion of a whole chunk where the widest registers hold eight floats, with the chirp's
// allpasses (a chain in time the stages' throughput hides) run along between its steps.
VORN_SPRING_AVX2 void SpaceReverb::springChunkMiddlePairs (int count, SpringChunk& chunk) noexcept
{
    auto* const values = chunk.excite.data();
    ChirpPairWavefront chirp (chunk.chirp, count, chirpX1.data(), chirpY1.data());
    auto between = [&chirp]() VORN_SPRING_AVX2 { chirp.advance(); };
    const int delay = dispersionDelay;
    if (count >= PairDispersion::batchSamples && delay >= 4 && delay <= 8)
    {
        // Batches of sixteen samples, the rest of the chunk in one pass after them.
        float* first = dispersionIn.data();
        float* outputs = dispersionOut.data();
        auto* const edge = reinterpret_cast<PairDispersion::Edge> (alignedEdge (dispersionEdge));
        if (! dispersionEdgeCurrent)
            PairDispersion::fetchEdge (edge, first, outputs, dispersionSlot);
        const int batches = count / PairDispersion::batchSamples;
        PairDispersion::run (values, batches, edge, delay, between);
        dispersionEdgeCurrent = true;
        const int done = PairDispersion::batchSamples * batches;
        if (done < count)
        {
            PairDispersion::leaveEdge (edge, first, outputs, dispersionSlot + done);
            dispersionEdgeCurrent = false;
            disperseStages<0> (values + done, count - done, first, outputs, (dispersionSlot + done) & 31, delay,
                               dispersionStages);
        }
    }
    else
    {
        disperse (values, count);
    }
    chirp.finish();
}

// springChunkOut where the widest registers hold eight floats.
VORN_SPRING_AVX2 void SpaceReverb::springChunkOutPairs (float* outL, float* outR, int count, bool freeze, SpringChunk& chunk) noexcept
{
    // The recursions that run along time: the springs' damping four lanes wide, the chirp's, and the
    // two output filter chains as a wavefront in one register, a filter of a channel a lane: at
    // step t the high-pass takes sample t, the first low-pass sample t - 1, the second t - 2.
    alignas (16) float lanes[4] {};
    for (size_t k = 0; k < springs.size(); ++k)
        lanes[k] = springs[k].feedbackState;
    __m128 feedback = _mm_load_ps (lanes);
    const __m128 feedbackCoef = _mm_set1_ps (springFeedbackCoef);
    float low7k = chirpLow7k;
    const float coef7k = chirpCoef7k;

    auto filterOf = [this] (int lane) -> Svf&
    {
        auto& chain = springOutput[(size_t) (lane % 2)];
        return lane < 2 ? chain.highPass : (lane < 4 ? chain.lowPassA : chain.lowPassB);
    };
    alignas (32) float s1s[8] {}, s2s[8] {}, gs[8] {}, gPlusKs[8] {}, norms[8] {};
    for (int lane = 0; lane < 6; ++lane)
    {
        s1s[lane] = filterOf (lane).s1;
        s2s[lane] = filterOf (lane).s2;
        const SvfTuning& tuning = lane < 2 ? outputHigh : outputLow;
        gs[lane] = tuning.g;
        gPlusKs[lane] = tuning.gPlusK;
        norms[lane] = tuning.norm;
    }
    __m256 s1 = _mm256_load_ps (s1s), s2 = _mm256_load_ps (s2s);
    const __m256 g = _mm256_load_ps (gs), gPlusK = _mm256_load_ps (gPlusKs), norm = _mm256_load_ps (norms);
    __m256 passed = _mm256_setzero_ps();     // each filter's output of the step before, the next one's input
    const __m256i up = _mm256_setr_epi32 (0, 1, 0, 1, 2, 3, 4, 5);

    // One step of the wavefront with `wet` entering; filters outside the chunk keep their states.
    auto filterStep = [&] (int t, __m128 wet, bool allInside) VORN_SPRING_AVX2
    {
        const __m256 x = _mm256_blend_ps (_mm256_permutevar8x32_ps (passed, up), _mm256_castps128_ps256 (wet), 0x03);
        const __m256 hp = _mm256_mul_ps (_mm256_sub_ps (_mm256_sub_ps (x, _mm256_mul_ps (gPlusK, s1)), s2), norm);
        const __m256 bp = _mm256_add_ps (_mm256_mul_ps (g, hp), s1);
        const __m256 lp = _mm256_add_ps (_mm256_mul_ps (g, bp), s2);
        __m256 nextS1 = _mm256_add_ps (bp, _mm256_mul_ps (g, hp));
        __m256 nextS2 = _mm256_add_ps (lp, _mm256_mul_ps (g, bp));
        if (! allInside)
        {
            // Filter k of a channel (lanes 2k and 2k + 1) takes sample t - k.
            const __m256i stage = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
            const __m256 inside = _mm256_castsi256_ps (_mm256_andnot_si256 (_mm256_cmpgt_epi32 (stage, _mm256_set1_epi32 (t)),
                                                                            _mm256_cmpgt_epi32 (stage, _mm256_set1_epi32 (t - count))));
            nextS1 = _mm256_blendv_ps (s1, nextS1, inside);
            nextS2 = _mm256_blendv_ps (s2, nextS2, inside);
        }
        s1 = nextS1;
        s2 = nextS2;
        passed = _mm256_blend_ps (hp, lp, 0xfc);
        if (t >= 2)
            _mm_storel_pi (reinterpret_cast<__m64*> (chunk.wet[t - 2]), _mm256_extractf128_ps (lp, 1));
    };

    const __m128 toSecond = _mm_setr_ps (0.6f, -0.6f, 0.0f, 0.0f), toThird = _mm_setr_ps (-0.45f, 0.45f, 0.0f, 0.0f),
                 toChirp = _mm_setr_ps (0.35f, -0.35f, 0.0f, 0.0f);
    const __m128 firstTwo = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));

    auto output = [&] (int c, bool allInside) VORN_SPRING_AVX2
    {
        const __m128 o = _mm_load_ps (chunk.excite[(size_t) c].data());
        feedback = _mm_add_ps (feedback, _mm_mul_ps (_mm_sub_ps (o, feedback), feedbackCoef));
        _mm_store_ps (chunk.fed[c], freeze ? o : feedback);

        const float out = chunk.chirp[c];
        low7k += (out - low7k) * coef7k;
        chunk.chirpBack[c] = freeze ? out : low7k;

        // o[0] + 0.6 o[2] - 0.45 o[3] + 0.35 out and its mirror: a difference is the sum with the
        // negated product, bit for bit.
        __m128 wet = _mm_and_ps (o, firstTwo);
        wet = _mm_add_ps (wet, _mm_mul_ps (toSecond, _mm_shuffle_ps (o, o, _MM_SHUFFLE (2, 2, 2, 2))));
        wet = _mm_add_ps (wet, _mm_mul_ps (toThird, _mm_shuffle_ps (o, o, _MM_SHUFFLE (3, 3, 3, 3))));
        wet = _mm_add_ps (wet, _mm_mul_ps (toChirp, _mm_set1_ps (out)));
        filterStep (c, wet, allInside);
    };

    for (int c = 0; c < std::min (2, count); ++c)
        output (c, false);
    for (int c = 2; c < count; ++c)
        output (c, true);
    for (int t = count; t < count + 2; ++t)
        filterStep (t, _mm_setzero_ps(), false);

    _mm_store_ps (lanes, feedback);
    for (size_t k = 0; k < springs.size(); ++k)
        springs[k].feedbackState = lanes[k];
    chirpLow7k = low7k;
    _mm256_store_ps (s1s, s1);
    _mm256_store_ps (s2s, s2);
    for (int lane = 0; lane < 6; ++lane)
    {
        filterOf (lane).s1 = s1s[lane];
        filterOf (lane).s2 = s2s[lane];
    }

    // The springs' writes, two samples of the four a register, gain and clip as the SSE path has
    // them, then eight samples of one spring a register for the ring.
    alignas (32) float halfGains[8];
    for (int lane = 0; lane < 8; ++lane)
        halfGains[lane] = 0.5f * springGains.line[(size_t) (lane % springLines)];
    const __m256 halfGain = _mm256_load_ps (halfGains);
    for (int c = 0; c < count; c += 8)
    {
        __m256 fed[4];
        for (int q = 0; q < 4; ++q)
        {
            __m256 v = _mm256_mul_ps (halfGain, _mm256_load_ps (chunk.fed[c + 2 * q]));
            v = _mm256_min_ps (_mm256_max_ps (v, _mm256_set1_ps (-3.0f)), _mm256_set1_ps (3.0f));
            const __m256 v2 = _mm256_mul_ps (v, v);
            const __m256 clipped = _mm256_div_ps (_mm256_mul_ps (v, _mm256_add_ps (_mm256_set1_ps (27.0f), v2)),
                                                  _mm256_add_ps (_mm256_set1_ps (27.0f), _mm256_mul_ps (_mm256_set1_ps (9.0f), v2)));
            fed[q] = _mm256_add_ps (clipped, clipped);
        }
        __m256 perSpring[4];
        turnToSprings (fed, perSpring);
        for (int k = 0; k < springLines; ++k)
        {
            const auto& line = springs[(size_t) k];
            storeEight (springStore.data() + line.start, line.mask, line.write + c, perSpring[k], count - c);
        }
    }
    for (auto& line : springs)
        line.write = (line.write + count) & line.mask;

    // The chirp's writes and the outputs, eight samples a register.
    const __m256 chirpGain = _mm256_set1_ps (0.5f * springGains.chirp);
    const __m256 outputGain = _mm256_set1_ps (springGains.output);
    for (int c = 0; c < count; c += 8)
    {
        const int lanes8 = std::min (8, count - c);
        storeEight (chirpRing.data(), chirpMask, chirpWrite + c,
                    eightTwiceSoftClip (_mm256_mul_ps (chirpGain, _mm256_load_ps (chunk.chirpBack + c))), lanes8);

        const __m256 first = _mm256_load_ps (chunk.wet[c]), second = _mm256_load_ps (chunk.wet[c + 4]);
        const __m256 left = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0))),
                                                                     _MM_SHUFFLE (3, 1, 2, 0)));
        const __m256 right = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1))),
                                                                      _MM_SHUFFLE (3, 1, 2, 0)));
        const __m256 wetL = _mm256_mul_ps (outputGain, left), wetR = _mm256_mul_ps (outputGain, right);
        if (lanes8 == 8)
        {
            _mm256_storeu_ps (outL + c, _mm256_add_ps (_mm256_loadu_ps (outL + c), wetL));
            _mm256_storeu_ps (outR + c, _mm256_add_ps (_mm256_loadu_ps (outR + c), wetR));
            continue;
        }
        alignas (32) float l[8], r[8];
        _mm256_store_ps (l, wetL);
        _mm256_store_ps (r, wetR);
        for (int i = 0; i < lanes8; ++i)
        {
            outL[c + i] += l[i];
            outR[c + i] += r[i];
        }
    }
    chirpWrite = (chirpWrite + count) & chirpMask;
}
#endif

void SpaceReverb::processSpring (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& params)
{
    const int delay = preDelaySamples (params.preDelayMs);

    const float damping = limit (params.damping, 0.0f, 1.0f);
    if (damping != springDampingValue)
    {
        springDampingValue = damping;
        springFeedbackCoef = onePole (std::min (7000.0 - 4000.0 * (double) damping, 0.45 * rate), rate);
    }

    updateSpringGains (params, 0.8f * smoothedSize + 0.6f);
    const auto& gains = springGains;
    const bool freeze = params.freeze;
    const float targetSize = limit (params.size, 0.0f, 1.0f);

    // Spring lengths in samples at size factor 1, so a sample pays one multiply for each.
    std::array<float, springLines> secondTap;
    std::array<double, springLines> springSamples;
    for (size_t k = 0; k < secondTap.size(); ++k)
    {
        secondTap[k] = (float) (rate * secondTapSeconds[k]);
        springSamples[k] = springMs[k] * 0.001 * rate;
    }
    const double chirpSamples = chirpMs * 0.001 * rate;
    const double longestSpring = (double) (springs[0].mask - 512);
    const double longestChirp = (double) (chirpMask - 8);

    // A pass must not write a dispersion slot that a later sample of the same pass reads.
    int passLength = std::max (1, std::min (dispersionDelay, dispersionSlots - dispersionDelay));

#if VORN_SPRING_AVX512
    // A whole chunk is one pass when its stages can run four samples wide and every spring and
    // chirp tap of the chunk reaches behind the chunk's own writes (the size factor is at least 0.6).
    const bool widest = vectorPathReaches (VectorPath::avx512);
    if ((widest || vectorPathReaches (VectorPath::avx2)) && dispersionDelay >= 4 && dispersionDelay <= 8)
    {
        // The first spring is the shortest; its wander reaches 0.08 ms either way.
        const double shortestTap = std::min (0.59 * springSamples[0] - 0.0001 * rate, 0.59 * chirpSamples) - 1.0;
        if (shortestTap > (double) (wideChunk + 2))
            passLength = wideChunk;
    }
#endif

#if VORN_REVERB_SSE
    alignas (16) float feedbackStates[springLines];
    for (size_t k = 0; k < springs.size(); ++k)
        feedbackStates[k] = springs[k].feedbackState;
    Quad feedback = _mm_load_ps (feedbackStates);
    const Quad feedbackCoef = _mm_set1_ps (springFeedbackCoef);
    const Quad lineGains = loadQuad (gains.line.data());
    const Quad half = _mm_set1_ps (0.5f);
#endif

    SpringChunk frame;
    auto& excite = frame.excite;
    float* const chirp = frame.chirp;
#if VORN_SPRING_AVX512
    const bool wholeChunks = passLength == wideChunk;
#else
    constexpr bool wholeChunks = false;
#endif

    for (int start = 0; start < n; start += passLength)
    {
        const int count = std::min (passLength, n - start);

        // Every ring read of a pass reaches behind the pass's own writes (the shortest spring and
        // chirp taps are hundreds of samples long), so reads and writes can be grouped per pass.
#if VORN_SPRING_AVX512
        if (wholeChunks && widest)
            springChunkIn (inL != nullptr ? inL + start : nullptr, inR != nullptr ? inR + start : nullptr, count, delay,
                           freeze, targetSize, secondTap, frame);
        else if (wholeChunks)
            springChunkInPairs (inL != nullptr ? inL + start : nullptr, inR != nullptr ? inR + start : nullptr, count,
                                delay, freeze, targetSize, secondTap, frame);
        else
#endif
        for (int c = 0; c < count; ++c)
        {
            const int i = start + c;
            smoothedSize += (targetSize - smoothedSize) * sizeCoef;
            const float sizeFactor = 0.8f * smoothedSize + 0.6f;

            const float left = inL != nullptr ? inL[i] : 0.0f;
            const float right = inR != nullptr ? inR[i] : 0.0f;
            const float x = freeze ? 0.0f : (left + right) / 2.0f;
            const float y = preDelayStep (x, delay);
            const float drive = 0.625f * driveTanh (1.6f * springInput.run (inputHigh, inputLow, y));

            for (size_t k = 0; k < springs.size(); ++k)
            {
                auto& line = springs[k];

                // Each spring glides to a new length within 0.08 ms every 50 to 170 ms.
                const int before = line.wanderCountdown;
                line.wanderCountdown -= 1;
                if (before < 2)
                {
                    const double u = nextRandom();
                    line.wanderCountdown = std::max (1, (int) ((0.05 + 0.12 * u) * rate));
                    const double u2 = nextRandom();
                    const float target = (float) ((2.0 * u2 - 1.0) * 0.00008 * rate);
                    line.wanderStep = (target - line.wanderOffset) / (float) line.wanderCountdown;
                }
                line.wanderOffset += line.wanderStep;

                const int write = (line.write + c) & line.mask;
                double j = (double) line.wanderOffset + springSamples[k] * (double) sizeFactor - 1.0;
                j = std::max (1.0, std::min (j, longestSpring));
                const float* ring = springStore.data() + line.start;
                const float tap1 = springTap (ring, write, line.mask, j);
                const float tap2 = springTap (ring, write, line.mask, j + (double) secondTap[k]);
                excite[(size_t) c][k] = inputSigns[k] * drive + 0.8333333f * (tap1 + 0.2f * tap2);
            }

            chirpLow2k += (drive - chirpLow2k) * chirpCoef2k;
            double dc = (double) sizeFactor * chirpSamples - 1.0;
            dc = std::max (1.0, std::min (dc, longestChirp));
            chirp[c] = (drive - chirpLow2k) + springTap (chirpRing.data(), (chirpWrite + c) & chirpMask, chirpMask, dc);
        }

#if VORN_SPRING_AVX512
        if (wholeChunks && ! widest)
            springChunkMiddlePairs (count, frame);
        else
#endif
        disperse (excite.data(), count);
        dispersionSlot = (dispersionSlot + count) & (dispersionSlots - 1);

#if VORN_SPRING_AVX512
        if (wholeChunks)
        {
            if (widest)
                springChunkOut (outL + start, outR + start, count, freeze, frame);
            else
                springChunkOutPairs (outL + start, outR + start, count, freeze, frame);
            continue;
        }
#endif

        // The chirp's allpasses stage by stage too: each stage's recursion runs along the pass.
        for (size_t s = 0; s < chirpX1.size(); ++s)
        {
            float x1 = chirpX1[s], y1 = chirpY1[s];
            for (int c = 0; c < count; ++c)
            {
                const float x = chirp[c];
                const float y = 0.55f * x + x1 - 0.55f * y1;
                x1 = x;
                y1 = y;
                chirp[c] = y;
            }
            chirpX1[s] = x1;
            chirpY1[s] = y1;
        }

        for (int c = 0; c < count; ++c)
        {
            const int i = start + c;
            const auto& o = excite[(size_t) c];

#if VORN_REVERB_SSE
            // The four springs side by side: the same damping, gain and clip as one line alone.
            {
                const Quad ok = loadQuad (o.data());
                feedback = _mm_add_ps (feedback, _mm_mul_ps (_mm_sub_ps (ok, feedback), feedbackCoef));
                Quad v = _mm_mul_ps (_mm_mul_ps (half, lineGains), freeze ? ok : feedback);
                v = _mm_min_ps (_mm_max_ps (v, _mm_set1_ps (-3.0f)), _mm_set1_ps (3.0f));
                const Quad v2 = _mm_mul_ps (v, v);
                const Quad clipped = _mm_div_ps (_mm_mul_ps (v, _mm_add_ps (_mm_set1_ps (27.0f), v2)),
                                                 _mm_add_ps (_mm_set1_ps (27.0f), _mm_mul_ps (_mm_set1_ps (9.0f), v2)));
                alignas (16) float w[4];
                _mm_store_ps (w, _mm_add_ps (clipped, clipped));
                for (size_t k = 0; k < springs.size(); ++k)
                {
                    auto& line = springs[k];
                    springStore[(size_t) (line.start + line.write)] = w[k];
                    line.write = (line.write + 1) & line.mask;
                }
            }
#else
            for (size_t k = 0; k < springs.size(); ++k)
            {
                auto& line = springs[k];
                line.feedbackState += (o[k] - line.feedbackState) * springFeedbackCoef;
                const float v = freeze ? o[k] : line.feedbackState;
                springStore[(size_t) (line.start + line.write)] = 2.0f * softClip (0.5f * gains.line[k] * v);
                line.write = (line.write + 1) & line.mask;
            }
#endif

            const float out = chirp[c];
            chirpLow7k += (out - chirpLow7k) * chirpCoef7k;
            const float back = freeze ? out : chirpLow7k;
            chirpRing[(size_t) chirpWrite] = 2.0f * softClip (0.5f * gains.chirp * back);
            chirpWrite = (chirpWrite + 1) & chirpMask;

            const float wetL = o[0] + 0.6f * o[2] - 0.45f * o[3] + 0.35f * out;
            const float wetR = o[1] - 0.6f * o[2] + 0.45f * o[3] - 0.35f * out;
            outL[i] += gains.output * springOutput[0].run (outputHigh, outputLow, wetL);
            outR[i] += gains.output * springOutput[1].run (outputHigh, outputLow, wetR);
        }
    }

#if VORN_REVERB_SSE
    if (! wholeChunks)
    {
        _mm_store_ps (feedbackStates, feedback);
        for (size_t k = 0; k < springs.size(); ++k)
            springs[k].feedbackState = feedbackStates[k];
    }
#endif
}

} // namespace vorn
