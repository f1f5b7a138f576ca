/*
 * Adds a reverberated wet signal to the caller's stereo output, either through a network of eight
 * modulated delay lines or, for type 3, through processSpring. The network works in chunks of up
 * to 64 samples: it first computes the size glide, the sways and the line gains, then runs the
 * chunk through vector passes when the reads lie far enough back, or through a sample loop
 * otherwise. Both routes share the same rings, write positions and filter states, so consecutive
 * chunks may take different routes. prepare allocates the rings and must come before process,
 * which otherwise adds nothing.
 */
#include "engine/SpaceReverb.h"
#include "engine/VectorPath.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 // GCC 12's AVX-512 headers start some casts from an undefined register and warn about it.
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
 #define VORN_SPACE_AVX512 1
#else
 // Without the vector code this 0 short-circuits the test in processNetwork, so each chunk goes
 // through the sample loop.
 #define VORN_SPACE_AVX512 0
#endif

namespace vorn
{

namespace
{

constexpr double twoPi = 6.283185307179586;

// Gives ring lengths that can be wrapped with a mask of length - 1. For example 5824 gives 8192,
// and anything up to 1 gives 1. It needs n to be at most 2^30, because the doubling would
// otherwise leave the range of int.
int nextPowerOfTwo (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Rounds to the nearest sample and returns at least 1, so a ring is not empty at very low rates.
// For example 4.77 ms at 48000 Hz is 228.96 samples and gives 229.
int roundedLength (double sampleRate, double ms) noexcept
{
    return std::max (1, (int) std::lround (sampleRate * ms / 1000.0));
}

// The ring lengths of the four diffusers in the order the signal passes them. The shortest also
// limits the vector route, which needs each ring longer than the chunk: at 48000 Hz 3.59 ms gives
// 172 samples against a chunk of 64.
constexpr std::array<double, 4> diffuserMs { 4.77, 3.59, 12.73, 9.31 };

// The fewest terms of the exponential series that are exact to double precision for exponents up
// to `bound` (0 when the library's exp is needed).
int seriesOrder (double bound) noexcept
{
    // The first term left out at this limit is x^4 / 24, about 9e-18, far below the 1.1e-16 that a
    // double near 1 can resolve. A NaN bound fails the three comparisons and falls through to the
    // library's exp.
    if (bound <= 1.2e-4)
        return 3;
    if (bound <= 2.0e-3)
        return 5;
    if (bound <= 1.1e-2)
        return 7;
    return 0;
}

// exp (x) by the series of `order` terms, or by the library when the order is 0.
inline double exponential (double x, int order) noexcept
{
    // The nesting order matters as well as the terms: exponential8 and exponential4 repeat it step
    // for step so the vector passes round as this does. Changing one form means changing all
    // three. For x = 0 each series gives exactly 1.
    switch (order)
    {
        case 3: return 1.0 + x * (1.0 + x * (1.0 / 2.0 + x * (1.0 / 6.0)));
        case 5: return 1.0 + x * (1.0 + x * (1.0 / 2.0 + x * (1.0 / 6.0 + x * (1.0 / 24.0 + x * (1.0 / 120.0)))));
        case 7: return 1.0 + x * (1.0 + x * (1.0 / 2.0 + x * (1.0 / 6.0 + x * (1.0 / 24.0 + x * (1.0 / 120.0
                           + x * (1.0 / 720.0 + x * (1.0 / 5040.0)))))));
        default: return std::exp (x);
    }
}

// A sine that advances by rotation; resynchronised exactly at every call and phase wrap.
struct Sway
{
    // The current point on the unit circle and the rotation applied per sample. The defaults
    // describe angle 0 with no movement.
    double sine = 0.0, cosine = 1.0, stepSine = 0.0, stepCosine = 1.0;

    // Sets the angle and the step, both in radians, from the library's sine and cosine. This
    // discards the rounding error that repeated rotation gathers, which is why processNetwork
    // calls it at the start of a call and at each phase wrap.
    void sync (double angle, double step) noexcept
    {
        sine = std::sin (angle);
        cosine = std::cos (angle);
        stepSine = std::sin (step);
        stepCosine = std::cos (step);
    }

    void advance() noexcept
    {
        // The angle addition formulas. The new sine waits in s because the cosine's update still
        // needs the old one; assigning it directly would shrink or grow the circle.
        const double s = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = s;
    }
};

} // namespace

// The rows are indexed by the type number, and the code tests 3, 4 and 5 directly, so the order of
// the rows is part of the behaviour. The first two columns of a row sum to at most 2.2 (HALL and
// CLOUD reach it), which is the factor prepare sizes the lines for.
const std::array<SpaceReverb::Shape, SpaceReverb::numTypes> SpaceReverb::shapes { {
    { 0.40, 1.80, 0.65f,  6.0f, 1.00f, 30.0f },   // HALL
    { 0.22, 0.55, 0.60f,  2.0f, 1.15f,  2.5f },   // ROOM
    { 0.35, 0.75, 0.78f,  3.0f, 0.35f, 30.0f },   // PLATE
    { 0.18, 0.30, 0.55f,  1.0f, 0.60f,  6.0f },   // SPRING (its algorithm keeps its own constants)
    { 0.60, 1.55, 0.70f,  8.0f, 0.70f, 30.0f },   // SHIMMER
    { 0.80, 1.40, 0.80f, 28.0f, 0.90f, 30.0f },   // CLOUD
} };

const std::array<double, 8> SpaceReverb::lineMs { 29.7, 37.1, 41.1, 43.7, 53.3, 59.1, 67.9, 73.1 };

// What the lines read over one chunk, when every read lies further back than the chunk is long:
// then no read sees a sample the chunk writes, and the eight lines can be read side by side for
// the whole chunk before the mixing writes them.
namespace
{
// A view of processNetwork's arrays, filled by position, so the field order must match the
// initialiser there. The pass changes only damped and y; the write positions stay as they are, and
// the mixing step advances them afterwards.
struct LinePass
{
    // One allocation holds the eight rings end to end, and start[j] is where ring j begins. A
    // gather across lines therefore indexes start + position, while a pass over one line can use
    // store + start[j] as its ring.
    const float* store;
    const int* start;
    const int* length;
    const double* longest;
    const double* wrapAt;
    const double* lineSamples;
    const double* swayA;
    const double* swayB;
    const double* anchorDelay;
    const double* anchor;
    const int* steadyBack;      // held lines (all but 0 and 5 when the size holds): fixed offsets
    const float* steadyBlend;
    const double* steadyGain;
    // held selects the pass that treats six of the lines as fixed delays. frozen drops the gains
    // altogether, so order, gainSlope and the anchors have no effect then.
    bool held, frozen;
    int order;
    double gainSlope;
    float damp;
    int count;
    // Per sample of the chunk: the size factor and the two sway sines, worked out before the pass
    // so that no lane waits for a recurrence.
    const double* factors;
    const double* sine1;
    const double* sine2;
    const int* write;           // write positions at the chunk's start
    float* damped;              // the lines' damping states, carried on
    float (*y)[64];             // the lines' outputs: y[line][sample]
};

// The shimmer over one chunk, when its ring is long enough that the chunk's writes never reach
// what its heads read: then the ring takes the whole chunk's wet signal first, and the heads of
// every sample are read side by side.
struct ShimmerPass
{
    // Filled by position in processNetwork, like LinePass. It holds copies of the write position
    // and the high-pass state, so the caller has to read both back after the pass.
    float* ring;
    int length;
    int write;                  // carried on
    // Must be aligned to 64 bytes and have room for count rounded up to a multiple of eight, as
    // the passes use aligned loads of whole groups.
    double* phases;             // each sample's; the rest of the last eight is filled here
    double window;
    float highPass;             // carried on
    float coef;
    float previous;             // the wet signal of the sample before the chunk
    const float* wet;           // the chunk's wet signal, mono
    int count;
    // fed is the clipped form of twice heard. They stay apart because fed goes into the pre-delay
    // and round the network, while heard is mixed straight into the output.
    float* fed;                 // what each sample feeds the input: the clipped shimmer
    float* heard;               // what each sample adds to the wet signal
};
} // namespace

#if VORN_SPACE_AVX512
 // These attributes let single functions use wider instructions than the rest of the program is
 // built for. Calling one on a CPU without them would fault, so processNetwork asks
 // vectorPathReaches first.
 #define VORN_AVX512 __attribute__ ((target ("avx512f,avx512dq,avx512vl")))
 #define VORN_AVX2_LINES __attribute__ ((target ("avx2")))

namespace
{
// c + x·acc: one step of the series' nesting.
VORN_AVX512 inline __m512d term (__m512d x, __m512d acc, double c) noexcept
{
    return _mm512_add_pd (_mm512_set1_pd (c), _mm512_mul_pd (x, acc));
}

// exponential() of eight values, term for term in the same order.
template <int Order>
VORN_AVX512 inline __m512d exponential8 (__m512d x) noexcept
{
    // The branches build the inner terms that differ by order; the shared last line adds the terms
    // 1/2, 1 and 1. A new order needs a case here, in exponential4, in exponential, in seriesOrder
    // and in the dispatch switches.
    __m512d t;
    if constexpr (Order == 3)
        t = _mm512_set1_pd (1.0 / 6.0);
    else if constexpr (Order == 5)
        t = term (x, term (x, _mm512_set1_pd (1.0 / 120.0), 1.0 / 24.0), 1.0 / 6.0);
    else
        t = term (x, term (x, term (x, term (x, _mm512_set1_pd (1.0 / 5040.0), 1.0 / 720.0), 1.0 / 120.0), 1.0 / 24.0), 1.0 / 6.0);
    return term (x, term (x, term (x, t, 1.0 / 2.0), 1.0), 1.0);
}

// Eight rows of eight turned into eight columns.
VORN_AVX2_LINES inline void transpose8 (const __m256* r, __m256* out) noexcept
{
    // Pairs of rows are interleaved, pairs of pairs are joined into fours within each 128-bit
    // half, and the halves are then recombined. out[0] thus collects element 0 of r[0] to r[7]:
    // the low half of u0 brings rows 0 to 3, the low half of u4 rows 4 to 7. Elements 4 to 7 come
    // from the high halves.
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xee);
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xee);
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xee);
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xee);
    out[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    out[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    out[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    out[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    out[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    out[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    out[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    out[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}

// Rows r of eight samples' line outputs to y[line][at + r].
VORN_AVX2_LINES inline void storeTransposed (const __m256* r, float (*y)[64], int at) noexcept
{
    // Each row holds the eight lines at one sample, and y wants eight samples of one line
    // together, so the block is turned before it is stored. Eight columns from `at` must fit in
    // the 64 of y.
    __m256 lines[8];
    transpose8 (r, lines);
    for (int j = 0; j < 8; ++j)
        _mm256_storeu_ps (y[j] + at, lines[j]);
}

// Rows r of the last `count` samples' line outputs to y[line][at + r].
VORN_AVX2_LINES inline void storeTransposedPart (const __m256* r, int count, float (*y)[64], int at) noexcept
{
    // Used for a chunk whose length is not a multiple of eight. Rows from count onward were not
    // computed for these samples, so they are left out rather than transposed with the others.
    for (int s = 0; s < count; ++s)
    {
        alignas (32) float lane[8];
        _mm256_store_ps (lane, r[s]);
        for (int j = 0; j < 8; ++j)
            y[j][at + s] = lane[j];
    }
}

// The scalar line loop's arithmetic, one line per lane (so its bits).
template <int Order, bool Frozen>
VORN_AVX512 void readLinesAvx512 (const LinePass& p) noexcept
{
    // One lane per line, one turn of the loop per sample. The parameters stay constant over the
    // chunk; damped and write are the state carried from sample to sample.
    const __m512d lineSamples = _mm512_loadu_pd (p.lineSamples);
    const __m512d swayA = _mm512_loadu_pd (p.swayA), swayB = _mm512_loadu_pd (p.swayB);
    const __m512d longest = _mm512_loadu_pd (p.longest), wrapAt = _mm512_loadu_pd (p.wrapAt);
    const __m512d anchorDelay = _mm512_loadu_pd (p.anchorDelay), anchor = _mm512_loadu_pd (p.anchor);
    const __m512d two = _mm512_set1_pd (2.0), slope = _mm512_set1_pd (p.gainSlope);
    const __m256i length = _mm256_loadu_si256 ((const __m256i*) p.length);
    const __m256i start = _mm256_loadu_si256 ((const __m256i*) p.start);
    const __m256i one = _mm256_set1_epi32 (1), zero = _mm256_setzero_si256();
    const __m512i evens = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i odds = _mm512_setr_epi32 (1, 3, 5, 7, 9, 11, 13, 15, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256 damp = _mm256_set1_ps (p.damp);
    __m256i write = _mm256_loadu_si256 ((const __m256i*) p.write);
    __m256 damped = _mm256_loadu_ps (p.damped);
    __m256 rows[8];

    for (int c = 0; c < p.count; ++c)
    {
        // The wanted delay in samples: the base length times the size factor, plus the two sways.
        // The order of the additions matches the sample loop, so the rounding does too.
        __m512d len = _mm512_mul_pd (lineSamples, _mm512_set1_pd (p.factors[c]));
        len = _mm512_add_pd (len, _mm512_mul_pd (swayA, _mm512_set1_pd (p.sine1[c])));
        len = _mm512_add_pd (len, _mm512_mul_pd (swayB, _mm512_set1_pd (p.sine2[c])));
        // At least 2 samples back and at most 4 short of the ring's length. With that upper limit,
        // adding the length once is enough to bring a negative position back into the ring.
        const __m512d d = _mm512_max_pd (two, _mm512_min_pd (len, longest));
        __m512d pos = _mm512_sub_pd (_mm512_cvtepi32_pd (write), d);
        pos = _mm512_mask_add_pd (pos, _mm512_cmp_pd_mask (pos, _mm512_setzero_pd(), _CMP_LT_OQ), pos, wrapAt);
        __m256i k = _mm512_cvttpd_epi32 (pos);
        __m256 f = _mm512_cvtpd_ps (_mm512_sub_pd (pos, _mm512_cvtepi32_pd (k)));
        // Adding the length to a tiny negative position can round up to the length itself. With
        // length 5000, -1e-13 becomes 5000.0, so k is 5000 and f is 0; the subtraction turns that
        // into index 0 instead of reading the next line's ring.
        k = _mm256_mask_sub_epi32 (k, _mm256_cmpge_epi32_mask (k, length), k, length);
        __m256i k1 = _mm256_add_epi32 (k, one);
        const __mmask8 wraps = _mm256_cmpeq_epi32_mask (k1, length);
        __m256 a, b;
        // The paired read takes k and k + 1 from adjacent floats, which is right only while no
        // line stands on its ring's last sample. If even one does, k + 1 would belong to the next
        // ring, so the whole group takes the two separate gathers with that neighbour set to 0.
        if (wraps == 0)
        {
            // Each line's two neighbours in one 64-bit element: one gather instead of two.
            const __m512 pairs = _mm512_castpd_ps (_mm512_i32gather_pd (_mm256_add_epi32 (start, k), p.store, 4));
            // The lower float of each 64-bit pair is the sample at k and the upper one its
            // neighbour, so even positions form a and odd positions form b.
            a = _mm512_castps512_ps256 (_mm512_permutexvar_ps (evens, pairs));
            b = _mm512_castps512_ps256 (_mm512_permutexvar_ps (odds, pairs));
        }
        else
        {
            k1 = _mm256_mask_blend_epi32 (wraps, k1, zero);
            a = _mm256_i32gather_ps (p.store, _mm256_add_epi32 (start, k), 4);
            b = _mm256_i32gather_ps (p.store, _mm256_add_epi32 (start, k1), 4);
        }
        const __m256 read = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), f));
        // A one-pole low-pass in each line's feedback. Each sample needs the state of the one
        // before, which is why this pass goes sample by sample with the lines in the lanes.
        damped = _mm256_add_ps (damped, _mm256_mul_ps (_mm256_sub_ps (read, damped), damp));

        __m256 y;
        if constexpr (Frozen)
        {
            y = damped;
        }
        else
        {
            // How far the delay has moved from the anchored one, as an exponent. The gain is then
            // anchor · e^change, with no power to compute for each sample.
            const __m512d change = _mm512_mul_pd (slope, _mm512_sub_pd (d, anchorDelay));
            __m512d gain;
            if constexpr (Order == 0)
            {
                // There is no vector exp here, so the eight exponents are stored and sent through
                // the library one by one. A change of 0 skips the call and keeps the anchor.
                alignas (64) double ch[8], g[8];
                _mm512_store_pd (ch, change);
                for (int j = 0; j < 8; ++j)
                    g[j] = ch[j] == 0.0 ? p.anchor[j] : p.anchor[j] * std::exp (ch[j]);
                gain = _mm512_load_pd (g);
            }
            else
            {
                // Lanes with no change take the anchor itself, the same choice the sample loop
                // makes.
                gain = _mm512_mask_blend_pd (_mm512_cmp_pd_mask (change, _mm512_setzero_pd(), _CMP_EQ_OQ),
                                             _mm512_mul_pd (anchor, exponential8<Order> (change)), anchor);
            }
            y = _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_cvtps_pd (damped), gain));
        }

        // Eight samples' outputs turned into eight lines' runs of samples.
        rows[c & 7] = y;
        // A full block is turned and stored in one go. With 13 samples, c = 7 stores samples 0 to
        // 7, and c = 12 stores the remaining five starting at 8.
        if ((c & 7) == 7)
            storeTransposed (rows, p.y, c - 7);
        else if (c == p.count - 1)
            storeTransposedPart (rows, (c & 7) + 1, p.y, c - (c & 7));

        // This position follows the samples locally for the reads. p.write is left alone because
        // the mixing has yet to write the same stretch of the rings.
        write = _mm256_add_epi32 (write, one);
        write = _mm256_mask_blend_epi32 (_mm256_cmpeq_epi32_mask (write, length), write, zero);
    }
    _mm256_storeu_ps (p.damped, damped);
}

// readLinesAvx512's arithmetic while the size holds, turned on its side: a held line reads a run of
// its ring at one blend, so eight samples of it come from two plain loads; the two swaying lines
// are placed eight samples at a time; only the damping runs sample after sample across the lines.
template <int Order, bool Frozen>
VORN_AVX512 void readHeldLinesAvx512 (const LinePass& p) noexcept
{
    // These two lines have a sway when the type is not CLOUD, so their delay changes within a
    // chunk even at a constant size. processNetwork sets held only outside CLOUD, and the gain
    // masks below rely on the same two numbers.
    constexpr int swaying[2] = { 0, 5 };
    const __m512d two = _mm512_set1_pd (2.0), slope = _mm512_set1_pd (p.gainSlope), zeroD = _mm512_setzero_pd();
    const __m512d steadyGain = _mm512_loadu_pd (p.steadyGain);
    const __m256i one = _mm256_set1_epi32 (1), zero = _mm256_setzero_si256();
    const __m256i steps = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 damp = _mm256_set1_ps (p.damp);
    __m256 damped = _mm256_loadu_ps (p.damped);

    // Where a held line's run wraps round its ring, the run is copied out first.
    alignas (64) float wrapped[8][64 + 1];
    const float* from[8] {};
    for (int j = 0; j < 8; ++j)
    {
        if (j == 0 || j == 5)
            continue;
        const float* ring = p.store + p.start[j];
        // steadyBack is the delay rounded up to a whole sample, so k is the older of the two
        // neighbours and steadyBlend the fraction of the way to the newer one.
        int k = p.write[j] - p.steadyBack[j];
        if (k < 0)
            k += p.length[j];
        // A run of count samples touches count + 1 values, because the last one needs its
        // neighbour. With length 1000 and count 64, k = 935 ends at index 999 and is read in
        // place; k = 936 would need index 1000 and is copied out instead.
        if (k + p.count < p.length[j])
        {
            from[j] = ring + k;
            continue;
        }
        // The bound is inclusive for the same extra neighbour, which is why wrapped has 64 + 1
        // places per line.
        for (int i = 0; i <= p.count; ++i, k = k + 1 == p.length[j] ? 0 : k + 1)
            wrapped[j][i] = ring[k];
        from[j] = wrapped[j];
    }

    for (int c = 0; c < p.count; c += 8)
    {
        const int live = std::min (8, p.count - c);
        // One bit per sample left: three samples give binary 111, eight give 0xff. Masked loads
        // skip the remaining lanes, so nothing beyond the run or the per-sample arrays is read.
        const __mmask8 liveMask = (__mmask8) ((1u << live) - 1u);
        __m256 rows[8];
        for (int j = 0; j < 8; ++j)
        {
            if (j == 0 || j == 5)
                continue;
            const __m256 a = _mm256_maskz_loadu_ps (liveMask, from[j] + c);
            const __m256 b = _mm256_maskz_loadu_ps (liveMask, from[j] + c + 1);
            // Here a row is eight samples of one line, the other way round from readLinesAvx512,
            // so one blend serves the whole row.
            rows[j] = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), _mm256_set1_ps (p.steadyBlend[j])));
        }

        alignas (64) double gains[2][8];
        // Lanes past the end read as 0, which gives a length of 0 and, after the limit, a delay of
        // 2. Those lanes therefore still gather from inside the ring, and their results are
        // dropped later.
        const __m512d factor = _mm512_maskz_loadu_pd (liveMask, p.factors + c);
        const __m512d sine1 = _mm512_maskz_loadu_pd (liveMask, p.sine1 + c);
        const __m512d sine2 = _mm512_maskz_loadu_pd (liveMask, p.sine2 + c);
        for (int m = 0; m < 2; ++m)
        {
            const int j = swaying[m];
            const __m256i length = _mm256_set1_epi32 (p.length[j]);
            __m512d len = _mm512_mul_pd (_mm512_set1_pd (p.lineSamples[j]), factor);
            len = _mm512_add_pd (len, _mm512_mul_pd (_mm512_set1_pd (p.swayA[j]), sine1));
            len = _mm512_add_pd (len, _mm512_mul_pd (_mm512_set1_pd (p.swayB[j]), sine2));
            const __m512d d = _mm512_max_pd (two, _mm512_min_pd (len, _mm512_set1_pd (p.longest[j])));
            // The write positions the next eight samples will have. They run at most 63 past the
            // chunk's start, and prepare makes each ring at least 64 long, so one subtraction
            // wraps them.
            __m256i write = _mm256_add_epi32 (_mm256_set1_epi32 (p.write[j] + c), steps);
            write = _mm256_mask_sub_epi32 (write, _mm256_cmpge_epi32_mask (write, length), write, length);
            __m512d pos = _mm512_sub_pd (_mm512_cvtepi32_pd (write), d);
            pos = _mm512_mask_add_pd (pos, _mm512_cmp_pd_mask (pos, zeroD, _CMP_LT_OQ), pos, _mm512_set1_pd (p.wrapAt[j]));
            __m256i k = _mm512_cvttpd_epi32 (pos);
            const __m256 f = _mm512_cvtpd_ps (_mm512_sub_pd (pos, _mm512_cvtepi32_pd (k)));
            k = _mm256_mask_sub_epi32 (k, _mm256_cmpge_epi32_mask (k, length), k, length);
            __m256i k1 = _mm256_add_epi32 (k, one);
            k1 = _mm256_mask_blend_epi32 (_mm256_cmpeq_epi32_mask (k1, length), k1, zero);
            const float* ring = p.store + p.start[j];
            // The two neighbours are gathered separately because the eight positions belong to
            // different samples of one line and any of them may wrap.
            const __m256 a = _mm256_i32gather_ps (ring, k, 4);
            const __m256 b = _mm256_i32gather_ps (ring, k1, 4);
            rows[j] = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), f));

            if constexpr (! Frozen)
            {
                const __m512d anchor = _mm512_set1_pd (p.anchor[j]);
                const __m512d change = _mm512_mul_pd (slope, _mm512_sub_pd (d, _mm512_set1_pd (p.anchorDelay[j])));
                if constexpr (Order == 0)
                {
                    // The same library fallback as in readLinesAvx512, but the eight lanes are
                    // samples of one line and share its anchor.
                    alignas (64) double ch[8];
                    _mm512_store_pd (ch, change);
                    for (int i = 0; i < 8; ++i)
                        gains[m][i] = ch[i] == 0.0 ? p.anchor[j] : p.anchor[j] * std::exp (ch[i]);
                }
                else
                {
                    _mm512_store_pd (gains[m], _mm512_mask_blend_pd (_mm512_cmp_pd_mask (change, zeroD, _CMP_EQ_OQ),
                                                                     _mm512_mul_pd (anchor, exponential8<Order> (change)), anchor));
                }
            }
        }

        __m256 reads[8], outs[8];
        // Turns eight samples per line into eight lines per sample, since the damping below
        // carries its state from one sample to the next.
        transpose8 (rows, reads);
        for (int s = 0; s < live; ++s)
        {
            damped = _mm256_add_ps (damped, _mm256_mul_ps (_mm256_sub_ps (reads[s], damped), damp));
            if constexpr (Frozen)
            {
                outs[s] = damped;
            }
            else
            {
                // Mask 0x01 replaces lane 0 and mask 0x20 lane 5, the swaying lines, with this
                // sample's gain. The other six keep the gain found once for the chunk.
                __m512d gain = _mm512_mask_mov_pd (steadyGain, (__mmask8) 0x01, _mm512_set1_pd (gains[0][s]));
                gain = _mm512_mask_mov_pd (gain, (__mmask8) 0x20, _mm512_set1_pd (gains[1][s]));
                outs[s] = _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_cvtps_pd (damped), gain));
            }
        }
        if (live == 8)
            storeTransposed (outs, p.y, c);
        else
            storeTransposedPart (outs, live, p.y, c);
    }
    _mm256_storeu_ps (p.damped, damped);
}

template <bool Held>
VORN_AVX512 void readLinesForOrder (const LinePass& p) noexcept
{
    // Turns the run-time order into a template argument once per chunk, so the loops themselves
    // contain no test for it. An order other than 3, 5 or 7 goes to the library's exp.
    if constexpr (Held)
    {
        switch (p.order)
        {
            case 3:  readHeldLinesAvx512<3, false> (p); break;
            case 5:  readHeldLinesAvx512<5, false> (p); break;
            case 7:  readHeldLinesAvx512<7, false> (p); break;
            default: readHeldLinesAvx512<0, false> (p); break;
        }
    }
    else
    {
        switch (p.order)
        {
            case 3:  readLinesAvx512<3, false> (p); break;
            case 5:  readLinesAvx512<5, false> (p); break;
            case 7:  readLinesAvx512<7, false> (p); break;
            default: readLinesAvx512<0, false> (p); break;
        }
    }
}

void readLinesWithAvx512 (const LinePass& p) noexcept
{
    // The frozen passes compute no gains, so their order argument of 0 has no effect and one
    // instance of each is enough.
    if (p.frozen)
        p.held ? readHeldLinesAvx512<0, true> (p) : readLinesAvx512<0, true> (p);
    else
        p.held ? readLinesForOrder<true> (p) : readLinesForOrder<false> (p);
}

// The same passes in 8-wide AVX2 registers, for CPUs without AVX-512: a line's double-precision
// values in two registers of four, and blends where AVX-512 takes masks (an add of zero would turn
// a -0 into +0).

struct Doubles8
{
    // lo holds lanes 0 to 3 and hi lanes 4 to 7, matching the two halves of a register of eight
    // floats or ints. The helpers below keep that order.
    __m256d lo, hi;
};

VORN_AVX2_LINES inline Doubles8 load8 (const double* x) noexcept { return { _mm256_loadu_pd (x), _mm256_loadu_pd (x + 4) }; }
VORN_AVX2_LINES inline Doubles8 broadcast8 (double x) noexcept { return { _mm256_set1_pd (x), _mm256_set1_pd (x) }; }
VORN_AVX2_LINES inline Doubles8 add8 (Doubles8 a, Doubles8 b) noexcept { return { _mm256_add_pd (a.lo, b.lo), _mm256_add_pd (a.hi, b.hi) }; }
VORN_AVX2_LINES inline Doubles8 sub8 (Doubles8 a, Doubles8 b) noexcept { return { _mm256_sub_pd (a.lo, b.lo), _mm256_sub_pd (a.hi, b.hi) }; }
VORN_AVX2_LINES inline Doubles8 mul8 (Doubles8 a, Doubles8 b) noexcept { return { _mm256_mul_pd (a.lo, b.lo), _mm256_mul_pd (a.hi, b.hi) }; }
VORN_AVX2_LINES inline Doubles8 min8 (Doubles8 a, Doubles8 b) noexcept { return { _mm256_min_pd (a.lo, b.lo), _mm256_min_pd (a.hi, b.hi) }; }
VORN_AVX2_LINES inline Doubles8 max8 (Doubles8 a, Doubles8 b) noexcept { return { _mm256_max_pd (a.lo, b.lo), _mm256_max_pd (a.hi, b.hi) }; }

VORN_AVX2_LINES inline Doubles8 doublesOf (__m256i k) noexcept
{
    // Splits the eight ints into halves and widens each. The conversion is exact, as a double can
    // hold any 32-bit int.
    return { _mm256_cvtepi32_pd (_mm256_castsi256_si128 (k)), _mm256_cvtepi32_pd (_mm256_extracti128_si256 (k, 1)) };
}

VORN_AVX2_LINES inline Doubles8 doublesOf (__m256 x) noexcept
{
    return { _mm256_cvtps_pd (_mm256_castps256_ps128 (x)), _mm256_cvtps_pd (_mm256_extractf128_ps (x, 1)) };
}

VORN_AVX2_LINES inline __m256i truncated (Doubles8 x) noexcept
{
    // Cuts towards zero like a cast to int. The positions passed in have already been wrapped to
    // be non-negative, so this is also the floor and the remainder is a fraction from 0 to below
    // 1.
    return _mm256_set_m128i (_mm256_cvttpd_epi32 (x.hi), _mm256_cvttpd_epi32 (x.lo));
}

VORN_AVX2_LINES inline __m256 floatsOf (Doubles8 x) noexcept
{
    return _mm256_set_m128 (_mm256_cvtpd_ps (x.hi), _mm256_cvtpd_ps (x.lo));
}

// x, with `wrap` added where x is below zero.
VORN_AVX2_LINES inline Doubles8 wrapBelowZero (Doubles8 x, Doubles8 wrap) noexcept
{
    const __m256d zero = _mm256_setzero_pd();
    // Adds the wrap once, so x must not lie further below zero than one ring length. The limits on
    // the delays guarantee this for the callers.
    return { _mm256_blendv_pd (x.lo, _mm256_add_pd (x.lo, wrap.lo), _mm256_cmp_pd (x.lo, zero, _CMP_LT_OQ)),
             _mm256_blendv_pd (x.hi, _mm256_add_pd (x.hi, wrap.hi), _mm256_cmp_pd (x.hi, zero, _CMP_LT_OQ)) };
}

// k, less `length` where k reaches it.
VORN_AVX2_LINES inline __m256i wrapAtLength (__m256i k, __m256i length) noexcept
{
    // Subtracts the length at most once, so k has to be below twice the length. With length 1000,
    // 999 stays 999, 1000 becomes 0 and 1003 becomes 3.
    return _mm256_blendv_epi8 (_mm256_sub_epi32 (k, length), k, _mm256_cmpgt_epi32 (length, k));
}

// k, or 0 where k equals `length`.
VORN_AVX2_LINES inline __m256i zeroAtLength (__m256i k, __m256i length) noexcept
{
    // For an index that has just moved on by one, where equality is the one way it can leave the
    // ring.
    return _mm256_andnot_si256 (_mm256_cmpeq_epi32 (k, length), k);
}

VORN_AVX2_LINES inline __m256d term4 (__m256d x, __m256d acc, double c) noexcept
{
    return _mm256_add_pd (_mm256_set1_pd (c), _mm256_mul_pd (x, acc));
}

// exponential() of four values, term for term in the same order.
template <int Order>
VORN_AVX2_LINES inline __m256d exponential4 (__m256d x) noexcept
{
    // The same split as in exponential8: the branches give the terms that depend on the order, the
    // return adds the shared ones.
    __m256d t;
    if constexpr (Order == 3)
        t = _mm256_set1_pd (1.0 / 6.0);
    else if constexpr (Order == 5)
        t = term4 (x, term4 (x, _mm256_set1_pd (1.0 / 120.0), 1.0 / 24.0), 1.0 / 6.0);
    else
        t = term4 (x, term4 (x, term4 (x, term4 (x, _mm256_set1_pd (1.0 / 5040.0), 1.0 / 720.0), 1.0 / 120.0), 1.0 / 24.0), 1.0 / 6.0);
    return term4 (x, term4 (x, term4 (x, t, 1.0 / 2.0), 1.0), 1.0);
}

// The line gains: anchor · exponential (change), the anchor itself where the change is nought.
template <int Order>
VORN_AVX2_LINES inline Doubles8 lineGains8 (Doubles8 change, Doubles8 anchor, const double* anchors) noexcept
{
    // anchors must hold the same eight values as anchor. The library route reads them from memory
    // lane by lane, the series route uses the registers.
    if constexpr (Order == 0)
    {
        alignas (32) double ch[8], g[8];
        _mm256_store_pd (ch, change.lo);
        _mm256_store_pd (ch + 4, change.hi);
        for (int j = 0; j < 8; ++j)
            g[j] = ch[j] == 0.0 ? anchors[j] : anchors[j] * std::exp (ch[j]);
        return { _mm256_load_pd (g), _mm256_load_pd (g + 4) };
    }
    else
    {
        const __m256d zero = _mm256_setzero_pd();
        return { _mm256_blendv_pd (_mm256_mul_pd (anchor.lo, exponential4<Order> (change.lo)), anchor.lo,
                                   _mm256_cmp_pd (change.lo, zero, _CMP_EQ_OQ)),
                 _mm256_blendv_pd (_mm256_mul_pd (anchor.hi, exponential4<Order> (change.hi)), anchor.hi,
                                   _mm256_cmp_pd (change.hi, zero, _CMP_EQ_OQ)) };
    }
}

// Lanes below `live` all ones, for AVX2's masked loads.
VORN_AVX2_LINES inline __m256i liveLanes (int live) noexcept
{
    // With live = 3 lanes 0 to 2 are set. A value of 8 or more sets all eight, so callers may pass
    // the plain number of samples that remain.
    return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (live), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
}

// The lanes below `live` of four doubles at x (the rest read as nought).
VORN_AVX2_LINES inline Doubles8 loadLive8 (const double* x, int live) noexcept
{
    // The mask is widened with its sign because the double-precision masked load looks at the top
    // bit of each 64-bit lane. A lane that is off is not read from memory and becomes 0.
    const __m256i lanes = liveLanes (live);
    return { _mm256_maskload_pd (x, _mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (lanes))),
             _mm256_maskload_pd (x + 4, _mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (lanes, 1))) };
}

// readLinesAvx512 in AVX2 registers.
template <int Order, bool Frozen>
VORN_AVX2_LINES void readLinesAvx2 (const LinePass& p) noexcept
{
    // The steps and their order follow readLinesAvx512, so a change to the arithmetic belongs in
    // both and in the sample loop. Unlike the ranges, the lanes are split over two registers
    // wherever doubles are needed.
    const Doubles8 lineSamples = load8 (p.lineSamples);
    const Doubles8 swayA = load8 (p.swayA), swayB = load8 (p.swayB);
    const Doubles8 longest = load8 (p.longest), wrapAt = load8 (p.wrapAt);
    const Doubles8 anchorDelay = load8 (p.anchorDelay), anchor = load8 (p.anchor);
    const Doubles8 two = broadcast8 (2.0), slope = broadcast8 (p.gainSlope);
    const __m256i length = _mm256_loadu_si256 ((const __m256i*) p.length);
    const __m256i start = _mm256_loadu_si256 ((const __m256i*) p.start);
    const __m256i one = _mm256_set1_epi32 (1);
    const __m256 damp = _mm256_set1_ps (p.damp);
    __m256i write = _mm256_loadu_si256 ((const __m256i*) p.write);
    __m256 damped = _mm256_loadu_ps (p.damped);
    __m256 rows[8];

    for (int c = 0; c < p.count; ++c)
    {
        Doubles8 len = mul8 (lineSamples, broadcast8 (p.factors[c]));
        len = add8 (len, mul8 (swayA, broadcast8 (p.sine1[c])));
        len = add8 (len, mul8 (swayB, broadcast8 (p.sine2[c])));
        const Doubles8 d = max8 (two, min8 (len, longest));
        const Doubles8 pos = wrapBelowZero (sub8 (doublesOf (write), d), wrapAt);
        __m256i k = truncated (pos);
        const __m256 f = floatsOf (sub8 (pos, doublesOf (k)));
        k = wrapAtLength (k, length);
        const __m256i k1 = _mm256_add_epi32 (k, one);
        const __m256i wraps = _mm256_cmpeq_epi32 (k1, length);
        __m256 a, b;
        // True when no line stands on the last sample of its ring. Only then may k and k + 1 be
        // fetched as one 64-bit element.
        if (_mm256_testz_si256 (wraps, wraps))
        {
            // Each line's two neighbours in one 64-bit element: two gathers of four instead of two of eight.
            const __m256i at = _mm256_add_epi32 (start, k);
            const __m256 low = _mm256_castpd_ps (_mm256_i32gather_pd ((const double*) p.store, _mm256_castsi256_si128 (at), 4));
            const __m256 high = _mm256_castpd_ps (_mm256_i32gather_pd ((const double*) p.store, _mm256_extracti128_si256 (at, 1), 4));
            a = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (low, high, 0x88)), 0xd8));
            b = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (low, high, 0xdd)), 0xd8));
        }
        else
        {
            a = _mm256_i32gather_ps (p.store, _mm256_add_epi32 (start, k), 4);
            // Clears the neighbour's index in the lanes that wrap, so those lines read the first
            // sample of their own ring.
            b = _mm256_i32gather_ps (p.store, _mm256_add_epi32 (start, _mm256_andnot_si256 (wraps, k1)), 4);
        }
        const __m256 read = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), f));
        damped = _mm256_add_ps (damped, _mm256_mul_ps (_mm256_sub_ps (read, damped), damp));

        __m256 y;
        if constexpr (Frozen)
            y = damped;
        else
            y = floatsOf (mul8 (doublesOf (damped), lineGains8<Order> (mul8 (slope, sub8 (d, anchorDelay)), anchor, p.anchor)));

        rows[c & 7] = y;
        if ((c & 7) == 7)
            storeTransposed (rows, p.y, c - 7);
        else if (c == p.count - 1)
            storeTransposedPart (rows, (c & 7) + 1, p.y, c - (c & 7));

        write = zeroAtLength (_mm256_add_epi32 (write, one), length);
    }
    _mm256_storeu_ps (p.damped, damped);
}

// readHeldLinesAvx512 in AVX2 registers.
template <int Order, bool Frozen>
VORN_AVX2_LINES void readHeldLinesAvx2 (const LinePass& p) noexcept
{
    // The swaying lines, as in readHeldLinesAvx512. The blend constants further down depend on
    // these numbers.
    constexpr int swaying[2] = { 0, 5 };
    const __m256i one = _mm256_set1_epi32 (1);
    const __m256i steps = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 damp = _mm256_set1_ps (p.damp);
    const Doubles8 two = broadcast8 (2.0), slope = broadcast8 (p.gainSlope);
    const Doubles8 steadyGain = load8 (p.steadyGain);
    __m256 damped = _mm256_loadu_ps (p.damped);

    alignas (64) float wrapped[8][64 + 1];
    const float* from[8] {};
    for (int j = 0; j < 8; ++j)
    {
        if (j == 0 || j == 5)
            continue;
        const float* ring = p.store + p.start[j];
        int k = p.write[j] - p.steadyBack[j];
        if (k < 0)
            k += p.length[j];
        // Strictly below the length because the run's last sample also reads the one after it; a
        // run that would touch the ring's end is copied into wrapped instead.
        if (k + p.count < p.length[j])
        {
            from[j] = ring + k;
            continue;
        }
        for (int i = 0; i <= p.count; ++i, k = k + 1 == p.length[j] ? 0 : k + 1)
            wrapped[j][i] = ring[k];
        from[j] = wrapped[j];
    }

    for (int c = 0; c < p.count; c += 8)
    {
        const int live = std::min (8, p.count - c);
        const __m256i liveMask = liveLanes (live);
        __m256 rows[8];
        for (int j = 0; j < 8; ++j)
        {
            if (j == 0 || j == 5)
                continue;
            // Full groups use plain loads. The last partial group uses the mask, so it reads no
            // further than the samples the run provides.
            const __m256 a = live == 8 ? _mm256_loadu_ps (from[j] + c) : _mm256_maskload_ps (from[j] + c, liveMask);
            const __m256 b = live == 8 ? _mm256_loadu_ps (from[j] + c + 1) : _mm256_maskload_ps (from[j] + c + 1, liveMask);
            rows[j] = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), _mm256_set1_ps (p.steadyBlend[j])));
        }

        alignas (64) double gains[2][8];
        // Missing samples read as 0 and lead to the shortest permitted delay, so their gathers
        // stay in the ring although the results are thrown away.
        const Doubles8 factor = loadLive8 (p.factors + c, live);
        const Doubles8 sine1 = loadLive8 (p.sine1 + c, live);
        const Doubles8 sine2 = loadLive8 (p.sine2 + c, live);
        for (int m = 0; m < 2; ++m)
        {
            const int j = swaying[m];
            const __m256i length = _mm256_set1_epi32 (p.length[j]);
            Doubles8 len = mul8 (broadcast8 (p.lineSamples[j]), factor);
            len = add8 (len, mul8 (broadcast8 (p.swayA[j]), sine1));
            len = add8 (len, mul8 (broadcast8 (p.swayB[j]), sine2));
            const Doubles8 d = max8 (two, min8 (len, broadcast8 (p.longest[j])));
            const __m256i write = wrapAtLength (_mm256_add_epi32 (_mm256_set1_epi32 (p.write[j] + c), steps), length);
            const Doubles8 pos = wrapBelowZero (sub8 (doublesOf (write), d), broadcast8 (p.wrapAt[j]));
            __m256i k = truncated (pos);
            const __m256 f = floatsOf (sub8 (pos, doublesOf (k)));
            k = wrapAtLength (k, length);
            const __m256i k1 = zeroAtLength (_mm256_add_epi32 (k, one), length);
            const float* ring = p.store + p.start[j];
            const __m256 a = _mm256_i32gather_ps (ring, k, 4);
            const __m256 b = _mm256_i32gather_ps (ring, k1, 4);
            rows[j] = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), f));

            if constexpr (! Frozen)
            {
                // The eight lanes are samples of a single line, so the anchor is repeated for
                // lineGains8, which expects one per lane.
                const double anchors[8] { p.anchor[j], p.anchor[j], p.anchor[j], p.anchor[j],
                                          p.anchor[j], p.anchor[j], p.anchor[j], p.anchor[j] };
                const Doubles8 g = lineGains8<Order> (mul8 (slope, sub8 (d, broadcast8 (p.anchorDelay[j]))),
                                                      broadcast8 (p.anchor[j]), anchors);
                _mm256_store_pd (gains[m], g.lo);
                _mm256_store_pd (gains[m] + 4, g.hi);
            }
        }

        __m256 reads[8], outs[8];
        transpose8 (rows, reads);
        for (int s = 0; s < live; ++s)
        {
            damped = _mm256_add_ps (damped, _mm256_mul_ps (_mm256_sub_ps (reads[s], damped), damp));
            if constexpr (Frozen)
            {
                outs[s] = damped;
            }
            else
            {
                const Doubles8 gain { _mm256_blend_pd (steadyGain.lo, _mm256_set1_pd (gains[0][s]), 0x1),
                                      _mm256_blend_pd (steadyGain.hi, _mm256_set1_pd (gains[1][s]), 0x2) };
                outs[s] = floatsOf (mul8 (doublesOf (damped), gain));
            }
        }
        if (live == 8)
            storeTransposed (outs, p.y, c);
        else
            storeTransposedPart (outs, live, p.y, c);
    }
    _mm256_storeu_ps (p.damped, damped);
}

template <bool Held>
VORN_AVX2_LINES void readLinesForOrderAvx2 (const LinePass& p) noexcept
{
    // Both sides of the choice are known at compile time, so each instance keeps just the calls
    // for its value of Held.
    switch (p.order)
    {
        case 3:  Held ? readHeldLinesAvx2<3, false> (p) : readLinesAvx2<3, false> (p); break;
        case 5:  Held ? readHeldLinesAvx2<5, false> (p) : readLinesAvx2<5, false> (p); break;
        case 7:  Held ? readHeldLinesAvx2<7, false> (p) : readLinesAvx2<7, false> (p); break;
        default: Held ? readHeldLinesAvx2<0, false> (p) : readLinesAvx2<0, false> (p); break;
    }
}

void readLinesWithAvx2 (const LinePass& p) noexcept
{
    if (p.frozen)
        p.held ? readHeldLinesAvx2<0, true> (p) : readLinesAvx2<0, true> (p);
    else
        p.held ? readLinesForOrderAvx2<true> (p) : readLinesForOrderAvx2<false> (p);
}

// The scalar shimmer step's arithmetic, eight samples per pass (so its bits).
VORN_AVX512 void runShimmer (ShimmerPass& p) noexcept
{
    // The ring is filled for the whole chunk before any head reads. That gives the same samples as
    // writing one at a time only because processNetwork requires the ring to exceed the window
    // plus the chunk plus 8, so the new samples overwrite nothing a head still needs.
    const int length = p.length;
    // Rounded up to whole groups of eight: 13 samples become 16.
    const int padded = (p.count + 7) & ~7;

    // The ring runs one sample behind the wet signal, as in shimmerStep. The chunk's first entry
    // is therefore the last wet sample of the chunk before.
    for (int c = 0, w = p.write; c < p.count; ++c, w = w + 1 == length ? 0 : w + 1)
        p.ring[w] = c == 0 ? p.previous : p.wet[c - 1];
    // Gives the lanes past the end a defined phase. At phase 0 their heads read inside the ring,
    // and the loops that store results stop at count.
    for (int c = p.count; c < padded; ++c)
        p.phases[c] = 0.0;

    const __m512d one = _mm512_set1_pd (1.0), two = _mm512_set1_pd (2.0), zero = _mm512_setzero_pd();
    const __m512d window = _mm512_set1_pd (p.window), wrap = _mm512_set1_pd ((double) length);
    const __m512d signBit = _mm512_set1_pd (-0.0);
    const __m256i lengths = _mm256_set1_epi32 (length), ones = _mm256_set1_epi32 (1);
    __m256i writes = _mm256_add_epi32 (_mm256_set1_epi32 (p.write), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
    writes = _mm256_mask_sub_epi32 (writes, _mm256_cmpge_epi32_mask (writes, lengths), writes, lengths);

    float highPass = p.highPass;
    const float coef = p.coef;
    float* const heard = p.heard;
    for (int c = 0; c < padded; c += 8)
    {
        const __m512d phaseNow = _mm512_load_pd (p.phases + c);
        const __m512d writeAt = _mm512_cvtepi32_pd (writes);
        __m256 v = _mm256_setzero_ps();
        for (const double offset : { 0.0, 0.5 })
        {
            // The second head runs half a cycle after the first, so one is at full weight when the
            // other jumps back.
            __m512d ph = _mm512_add_pd (phaseNow, _mm512_set1_pd (offset));
            ph = _mm512_mask_sub_pd (ph, _mm512_cmp_pd_mask (ph, one, _CMP_GE_OQ), ph, one);
            // The distance shrinks from window + 2 at phase 0 towards 2 at phase 1. The phase
            // grows by 1 / window per sample, so the distance falls by one while the write
            // position rises by one: the head covers two samples per sample and sounds an octave
            // higher.
            const __m512d back = _mm512_add_pd (_mm512_mul_pd (_mm512_sub_pd (one, ph), window), two);
            __m512d pos = _mm512_sub_pd (writeAt, back);
            pos = _mm512_mask_add_pd (pos, _mm512_cmp_pd_mask (pos, zero, _CMP_LT_OQ), pos, wrap);
            __m256i k = _mm512_cvttpd_epi32 (pos);
            const __m256 f = _mm512_cvtpd_ps (_mm512_sub_pd (pos, _mm512_cvtepi32_pd (k)));
            k = _mm256_mask_sub_epi32 (k, _mm256_cmpge_epi32_mask (k, lengths), k, lengths);
            __m256i k1 = _mm256_add_epi32 (k, ones);
            k1 = _mm256_mask_blend_epi32 (_mm256_cmpeq_epi32_mask (k1, lengths), k1, _mm256_setzero_si256());
            const __m256 a = _mm256_i32gather_ps (p.ring, k, 4);
            const __m256 b = _mm256_i32gather_ps (p.ring, k1, 4);
            const __m256 read = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), f));
            // Clearing the sign bit gives the absolute value, so the weight 1 - |2 ph - 1| is a
            // triangle: 0 at phase 0, 1 at phase 0.5. At phase 0.25 the heads stand at 0.25 and
            // 0.75 and weigh 0.5 each.
            const __m512d tilt = _mm512_andnot_pd (signBit, _mm512_sub_pd (_mm512_mul_pd (two, ph), one));
            const __m256 weight = _mm512_cvtpd_ps (_mm512_sub_pd (one, tilt));
            v = _mm256_add_ps (v, _mm256_mul_ps (weight, read));
        }
        // Moves on by a whole group, with one subtraction for the wrap; the lanes may pass the
        // ring's end at different places within the group.
        writes = _mm256_add_epi32 (writes, _mm256_set1_epi32 (8));
        writes = _mm256_mask_sub_epi32 (writes, _mm256_cmpge_epi32_mask (writes, lengths), writes, lengths);

        // The high-pass runs sample after sample while the next eight samples' heads are read.
        alignas (32) float heads[8];
        _mm256_store_ps (heads, v);
        for (int r = 0; r < 8 && c + r < p.count; ++r)
        {
            // A one-pole low-pass follows the heads, and subtracting it leaves the part above its
            // corner. The padded samples must not enter here, since they would disturb the state
            // carried into the next chunk.
            highPass += (heads[r] - highPass) * coef;
            heard[c + r] = heads[r] - highPass;
        }
    }
    p.write = (p.write + p.count) % length;
    p.highPass = highPass;

    // softClip (2 z), with the scalar comparisons' handling of a NaN.
    const __m256 three = _mm256_set1_ps (3.0f), minusThree = _mm256_set1_ps (-3.0f);
    const __m256 c27 = _mm256_set1_ps (27.0f), c9 = _mm256_set1_ps (9.0f), twoF = _mm256_set1_ps (2.0f);
    for (int c = 0; c < p.count; c += 8)
    {
        // Bits for the samples that remain, so the final store leaves the rest of fed untouched.
        const __mmask8 live = (__mmask8) (p.count - c >= 8 ? 0xff : (1u << (p.count - c)) - 1u);
        __m256 x = _mm256_mul_ps (twoF, _mm256_maskz_loadu_ps (live, p.heard + c));
        const __mmask8 low = _mm256_cmp_ps_mask (x, minusThree, _CMP_LT_OQ);
        const __mmask8 high = _mm256_cmp_ps_mask (x, three, _CMP_GT_OQ);
        x = _mm256_mask_blend_ps (high, x, three);
        x = _mm256_mask_blend_ps (low, x, minusThree);
        const __m256 x2 = _mm256_mul_ps (x, x);
        // The curve x (27 + x²) / (27 + 9 x²). At the limit x = 3 it gives 3 · 36 / 108 = 1, so
        // the clamp before it keeps what returns to the network within -1 to 1.
        const __m256 y = _mm256_div_ps (_mm256_mul_ps (x, _mm256_add_ps (c27, x2)), _mm256_add_ps (c27, _mm256_mul_ps (c9, x2)));
        _mm256_mask_storeu_ps (p.fed + c, live, y);
    }
}
// runShimmer in AVX2 registers.
VORN_AVX2_LINES void runShimmerAvx2 (ShimmerPass& p) noexcept
{
    // Needs the same ring length and phase alignment as runShimmer and must keep the same order of
    // operations. What differs is the use of blends and split doubles instead of masks.
    const int length = p.length;
    const int padded = (p.count + 7) & ~7;

    for (int c = 0, w = p.write; c < p.count; ++c, w = w + 1 == length ? 0 : w + 1)
        p.ring[w] = c == 0 ? p.previous : p.wet[c - 1];
    for (int c = p.count; c < padded; ++c)
        p.phases[c] = 0.0;

    const Doubles8 one = broadcast8 (1.0), two = broadcast8 (2.0);
    const Doubles8 window = broadcast8 (p.window), wrap = broadcast8 ((double) length);
    const __m256d signBit = _mm256_set1_pd (-0.0);
    const __m256i lengths = _mm256_set1_epi32 (length), ones = _mm256_set1_epi32 (1);
    __m256i writes = wrapAtLength (_mm256_add_epi32 (_mm256_set1_epi32 (p.write), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)), lengths);

    float highPass = p.highPass;
    const float coef = p.coef;
    float* const heard = p.heard;
    for (int c = 0; c < padded; c += 8)
    {
        const Doubles8 phaseNow { _mm256_load_pd (p.phases + c), _mm256_load_pd (p.phases + c + 4) };
        const Doubles8 writeAt = doublesOf (writes);
        __m256 v = _mm256_setzero_ps();
        for (const double offset : { 0.0, 0.5 })
        {
            Doubles8 ph = add8 (phaseNow, broadcast8 (offset));
            const Doubles8 less = sub8 (ph, one);
            // Chooses the reduced phase only where the sum reached 1, which takes the second
            // head's phase back into the range from 0 to below 1.
            ph = { _mm256_blendv_pd (ph.lo, less.lo, _mm256_cmp_pd (ph.lo, one.lo, _CMP_GE_OQ)),
                   _mm256_blendv_pd (ph.hi, less.hi, _mm256_cmp_pd (ph.hi, one.hi, _CMP_GE_OQ)) };
            const Doubles8 back = add8 (mul8 (sub8 (one, ph), window), two);
            const Doubles8 pos = wrapBelowZero (sub8 (writeAt, back), wrap);
            __m256i k = truncated (pos);
            const __m256 f = floatsOf (sub8 (pos, doublesOf (k)));
            k = wrapAtLength (k, lengths);
            const __m256i k1 = zeroAtLength (_mm256_add_epi32 (k, ones), lengths);
            const __m256 a = _mm256_i32gather_ps (p.ring, k, 4);
            const __m256 b = _mm256_i32gather_ps (p.ring, k1, 4);
            const __m256 read = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), f));
            const Doubles8 tilted = sub8 (mul8 (two, ph), one);
            // Clears the sign bits for the absolute value, half by half; the weight is then the
            // same triangle as in runShimmer.
            const Doubles8 tilt { _mm256_andnot_pd (signBit, tilted.lo), _mm256_andnot_pd (signBit, tilted.hi) };
            const __m256 weight = floatsOf (sub8 (one, tilt));
            v = _mm256_add_ps (v, _mm256_mul_ps (weight, read));
        }
        writes = wrapAtLength (_mm256_add_epi32 (writes, _mm256_set1_epi32 (8)), lengths);

        alignas (32) float heads[8];
        _mm256_store_ps (heads, v);
        // Stops at count, so the padded lanes reach neither the high-pass state nor heard.
        for (int r = 0; r < 8 && c + r < p.count; ++r)
        {
            highPass += (heads[r] - highPass) * coef;
            heard[c + r] = heads[r] - highPass;
        }
    }
    p.write = (p.write + p.count) % length;
    p.highPass = highPass;

    const __m256 three = _mm256_set1_ps (3.0f), minusThree = _mm256_set1_ps (-3.0f);
    const __m256 c27 = _mm256_set1_ps (27.0f), c9 = _mm256_set1_ps (9.0f), twoF = _mm256_set1_ps (2.0f);
    for (int c = 0; c < p.count; c += 8)
    {
        // liveLanes accepts a count above eight, so full and partial groups need no separate
        // handling here.
        const __m256i live = liveLanes (p.count - c);
        __m256 x = _mm256_mul_ps (twoF, _mm256_maskload_ps (p.heard + c, live));
        const __m256 low = _mm256_cmp_ps (x, minusThree, _CMP_LT_OQ);
        const __m256 high = _mm256_cmp_ps (x, three, _CMP_GT_OQ);
        // The upper limit goes in first and the lower one second. A NaN fails both ordered
        // comparisons and so passes through unchanged.
        x = _mm256_blendv_ps (x, three, high);
        x = _mm256_blendv_ps (x, minusThree, low);
        const __m256 x2 = _mm256_mul_ps (x, x);
        const __m256 y = _mm256_div_ps (_mm256_mul_ps (x, _mm256_add_ps (c27, x2)), _mm256_add_ps (c27, _mm256_mul_ps (c9, x2)));
        _mm256_maskstore_ps (p.fed + c, live, y);
    }
}
} // namespace
#else
namespace
{
void readLinesWithAvx512 (const LinePass&) noexcept {}
void readLinesWithAvx2 (const LinePass&) noexcept {}
void runShimmer (ShimmerPass&) noexcept {}
void runShimmerAvx2 (ShimmerPass&) noexcept {}
}
#endif

float SpaceReverb::onePole (double frequency, double sampleRate) noexcept
{
    // The share of the distance to the input that a one-pole filter covers per sample. For example
    // 300 Hz at 48000 Hz gives about 0.0385. It lies between 0 and 1 for positive frequencies.
    return (float) (1.0 - std::exp (-twoPi * frequency / sampleRate));
}

SpaceReverb::SvfTuning SpaceReverb::svfTuning (double frequency, double sampleRate) noexcept
{
    SvfTuning t;
    // The tangent compensates for the frequency warping of the digital filter. The frequency must
    // stay below half the sample rate, where the tangent has its pole; prepare caps its higher
    // frequencies at 0.45 of the rate for this reason.
    t.g = std::tan ((float) (3.141592653589793 * frequency / sampleRate));
    // The added constant is the square root of two, the damping that gives a maximally flat
    // response at the corner. norm is the common divisor 1 + g (g + k), inverted once so that each
    // sample needs just a multiplication.
    t.gPlusK = t.g + 1.41421356f;
    t.norm = 1.0f / (1.0f + t.g * t.gPlusK);
    return t;
}

double SpaceReverb::nextRandom() noexcept
{
    // A 48-bit linear congruential generator. The result uses the upper 32 bits, as the low bits
    // of such a generator repeat in short cycles. Neither prepare nor reset restarts the sequence.
    randomState = (randomState * 0x5DEECE66Dull + 0xBull) & ((1ull << 48) - 1);
    const double u = (double) (std::uint32_t) (randomState >> 16) * (1.0 / 4294967296.0);
    // Without the cap the largest value, 1 - 2^-32, would round to 1 when converted to float. The
    // capped value remains below 1 as a float as well.
    return std::min (u, 0.9999999);
}

void SpaceReverb::prepare (double sampleRate)
{
    // A zero, negative or NaN rate falls back to 44100, as the comparison is false for each of
    // them.
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double r = rate;

    // Slightly longer than the 250 ms that preDelaySamples permits: at 48000 Hz 12488 places for a
    // delay of at most 12000.
    preDelay.assign ((size_t) std::floor (0.26 * r) + 8, 0.0f);

    for (size_t d = 0; d < diffusers.size(); ++d)
    {
        diffuserLength[d] = roundedLength (r, diffuserMs[d]);
        diffusers[d].assign ((size_t) diffuserLength[d], 0.0f);
    }

    int storeLength = 0;
    for (size_t j = 0; j < lineMs.size(); ++j)
    {
        lineStart[j] = storeLength;
        lineLength[j] = (int) std::floor (r * 2.2 * lineMs[j] / 1000.0) + 64;
        storeLength += lineLength[j];
        lineSamples[j] = lineMs[j] * r / 1000.0;
    }
    lineStore.assign ((size_t) storeLength, 0.0f);

    // 100 ms for a shimmer window of 45 ms. The surplus lets the vector pass write a whole chunk
    // ahead of the heads: at 48000 Hz 4808 places against 2160 + 64 + 8.
    shimmerRing.assign ((size_t) std::floor (0.1 * r) + 8, 0.0f);

    // Each stage's inputs are the previous stage's outputs, so only the first stage keeps its own.
    dispersionIn.assign ((size_t) (dispersionSlots * springLines), 0.0f);
    dispersionOut.assign ((size_t) (dispersionStages * dispersionSlots * springLines), 0.0f);
    dispersionEdge.assign ((size_t) ((dispersionStages + 1) * 8 * springLines + 16), 0.0f);
    dispersionEdgeCurrent = false;

    // At 48000 Hz 5760 + 64 gives 5824, rounded up to 8192. The power of two allows wrapping with
    // the mask stored for each spring.
    const int springLength = nextPowerOfTwo ((int) std::floor (0.12 * r) + 64);
    // Eight slots past the last ring, so a run read at a ring's end stays inside the allocation.
    springStore.assign ((size_t) (springLength * springLines + 8), 0.0f);
    for (size_t k = 0; k < springs.size(); ++k)
    {
        springs[k].start = (int) k * springLength;
        springs[k].mask = springLength - 1;
    }

    const int chirpLength = nextPowerOfTwo ((int) std::floor (0.05 * r) + 64);
    chirpRing.assign ((size_t) chirpLength, 0.0f);
    chirpMask = chirpLength - 1;

    // The size follows its control with a 2 Hz one-pole, a time constant of about 80 ms, so
    // turning it glides the line lengths instead of making them jump.
    sizeCoef = onePole (2.0, r);
    shimmerCoef = onePole (300.0, r);
    chirpCoef2k = onePole (2000.0, r);
    chirpCoef7k = onePole (std::min (0.45 * r, 7000.0), r);
    inputHigh = svfTuning (90.0, r);
    inputLow = svfTuning (std::min (0.45 * r, 4800.0), r);
    outputHigh = svfTuning (100.0, r);
    outputLow = svfTuning (std::min (0.45 * r, 5000.0), r);
    // Grows with the sample rate to keep roughly the same time: 48000 / 8800 is 5.45 and gives 5.
    // The result is held between 1 and 31.
    dispersionDelay = (int) limit (std::lround (r / 8800.0), 1L, 31L);

    // Values that no real factor or decay time can have, so the first chunk after prepare computes
    // its gains afresh even if the size and decay are the same as before; the rate may have
    // changed.
    gainFactor = -1.0;
    gainDecayTime = -1.0;
    springDampingValue = -1.0f;
    springGains = {};

    reset();
}

void SpaceReverb::reset()
{
    // Clears the signal and its positions but leaves smoothedSize, the gain cache and the filter
    // tunings alone. A change of type therefore silences the tail while the size goes on gliding
    // from where it was.
    std::fill (preDelay.begin(), preDelay.end(), 0.0f);
    preDelayWrite = 0;

    for (auto& ring : diffusers)
        std::fill (ring.begin(), ring.end(), 0.0f);
    diffuserPos = {};

    std::fill (lineStore.begin(), lineStore.end(), 0.0f);
    lineWrite = {};
    lineDamp = {};
    modPhase = 0.0;

    std::fill (springStore.begin(), springStore.end(), 0.0f);
    for (auto& line : springs)
    {
        line.write = 0;
        line.feedbackState = 0.0f;
        line.wanderOffset = 0.0f;
        line.wanderStep = 0.0f;
        line.wanderCountdown = 0;
    }

    std::fill (dispersionIn.begin(), dispersionIn.end(), 0.0f);
    std::fill (dispersionOut.begin(), dispersionOut.end(), 0.0f);
    dispersionSlot = 0;
    dispersionEdgeCurrent = false;

    std::fill (chirpRing.begin(), chirpRing.end(), 0.0f);
    chirpWrite = 0;
    chirpX1 = {};
    chirpY1 = {};
    chirpLow2k = 0.0f;
    chirpLow7k = 0.0f;

    springInput = {};
    springOutput = {};

    std::fill (shimmerRing.begin(), shimmerRing.end(), 0.0f);
    shimmerWrite = 0;
    shimmerPhase = 0.0;
    lastWetMono = 0.0f;
    shimmerHighPass = 0.0f;
    lastShimmerOut = 0.0f;
}

void SpaceReverb::process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& params)
{
    // Before prepare there are no rings to index, so the call leaves the outputs as they are.
    // Otherwise the wet signal is added to the outputs rather than replacing them.
    if (lineStore.empty() || springStore.empty())
        return;

    // Limited because the type indexes the shapes table further on.
    const int t = limit (params.type, 0, numTypes - 1);
    // The network types share the same rings, and a tail left by one would sound on with another's
    // lengths and gains. A new type starts from silence.
    if (t != currentType)
    {
        currentType = t;
        reset();
    }

    if (t == 3)
        processSpring (inL, inR, outL, outR, n, params);
    else
        processNetwork (inL, inR, outL, outR, n, params);
}

int SpaceReverb::preDelaySamples (float preDelayMs) const noexcept
{
    // The fraction is cut off, so 20 ms at 48000 Hz is 960 samples. The second limit keeps the
    // delay inside the ring whatever the rate, which the single wrap in preDelayStep depends on.
    const int p = (int) ((double) limit (preDelayMs, 0.0f, 250.0f) * rate / 1000.0);
    return limit (p, 0, (int) preDelay.size() - 2);
}

float SpaceReverb::preDelayStep (float x, int delay) noexcept
{
    const int length = (int) preDelay.size();
    // Written before the read, so a delay of 0 returns x itself.
    preDelay[(size_t) preDelayWrite] = x;
    int read = preDelayWrite - delay;
    if (read < 0)
        read += length;
    const float y = preDelay[(size_t) read];
    if (++preDelayWrite == length)
        preDelayWrite = 0;
    return y;
}

// Two heads sweep the recent wet signal at twice its speed; their triangular weights sum to one
// and hide each head's jump back.
inline float SpaceReverb::shimmerStep (double window, double phaseStep) noexcept
{
    const int length = (int) shimmerRing.size();
    // lastWetMono is updated near the end of the sample loop, so this stores the previous sample's
    // wet signal. That one-sample gap is what makes the shimmer's feedback computable.
    shimmerRing[(size_t) shimmerWrite] = lastWetMono;

    float v = 0.0f;
    for (const double offset : { 0.0, 0.5 })
    {
        double p = shimmerPhase + offset;
        if (p >= 1.0)
            p -= 1.0;
        // A head reaches at most a window and two samples back, well inside the ring, so one wrap does.
        double pos = (double) shimmerWrite - ((1.0 - p) * window + 2.0);
        if (pos < 0.0)
            pos += length;
        int k = (int) pos;
        const float f = (float) (pos - k);
        // Reached when a tiny negative position rounds up to the length as it wraps; the fraction
        // is 0 then and index 0 is the right sample.
        if (k >= length)
            k -= length;
        const int k1 = k + 1 == length ? 0 : k + 1;
        const float a = shimmerRing[(size_t) k];
        const float read = a + (shimmerRing[(size_t) k1] - a) * f;
        v += (float) (1.0 - std::abs (2.0 * p - 1.0)) * read;
    }

    if (++shimmerWrite == length)
        shimmerWrite = 0;
    shimmerPhase += phaseStep;
    if (shimmerPhase >= 1.0)
        shimmerPhase -= 1.0;

    // Subtracting the slow follower removes the low end, about 300 Hz and below, which would
    // otherwise build up as the shimmer feeds itself.
    shimmerHighPass += (v - shimmerHighPass) * shimmerCoef;
    const float z = v - shimmerHighPass;
    // The caller mixes this unclipped value into the wet signal, while the returned clipped one
    // goes back into the network.
    lastShimmerOut = z;
    return softClip (2.0f * z);
}

void SpaceReverb::processNetwork (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& params)
{
    // The lines side by side on AVX-512, or in AVX2's narrower registers.
    const bool wide512 = vectorPathReaches (VectorPath::avx512);
    // Decides whether the vector route is open at all; wide512 then chooses between the two
    // widths.
    const bool wide = vectorPathReaches (VectorPath::avx2);
    const Shape& row = shapes[(size_t) currentType];
    const bool cloud = currentType == 5;
    // Freezing turns the shimmer off, as it would keep adding sound to a tail that is meant to
    // stand still.
    const bool shimmer = currentType == 4 && ! params.freeze;
    const bool freeze = params.freeze;

    const int delay = preDelaySamples (params.preDelayMs);
    // Limited in the parameter's own precision, so a DECAY of 0 is exactly a DECAY of 0.2.
    const double decayTime = (double) limit (params.decay, 0.2f, row.maxDecay);
    // With 1 the filter's state equals what was read, so a frozen tail loses no highs. Otherwise a
    // scaled damping of 0.5 gives 0.575 and full damping gives 0.15, the darkest setting.
    const float damp = freeze ? 1.0f
                              : 1.0f - 0.85f * limit (limit (params.damping, 0.0f, 1.0f) * row.dampScale, 0.0f, 1.0f);
    const float g = row.diffusion;
    // Phase per sample for a sway of 0.17 Hz in CLOUD and 0.31 Hz in the other types.
    const double modStep = (cloud ? 0.17 : 0.31) / rate;
    const double window = 0.045 * rate;
    // One cycle of the heads lasts one window of 45 ms; this exact relation is what makes them run
    // at double speed.
    const double shimmerPhaseStep = 1.0 / window;

    if (n < 1)
        return;

    const float targetSize = limit (params.size, 0.0f, 1.0f);
    const float level = params.level;
    // The slope of the logarithm of a line's gain per sample of delay, with 2.302585 as the
    // natural logarithm of 10. At 48000 Hz and 2 seconds it is -6.908 / 96000, about -7.2e-5.
    const double gainSlope = -3.0 * 2.302585092994046 / (rate * decayTime);

    // CLOUD sways every line, the others only lines 0 and 5.
    const double depth = row.modDepth;
    std::array<double, 8> swayA {}, swayB {};
    for (size_t j = 0; j < 8; ++j)
        if (cloud)
            ((j & 1) != 0 ? swayA : swayB)[j] = (0.6 + 0.08 * (double) j) * depth;
    if (! cloud)
    {
        swayA[0] = depth;
        swayB[5] = depth;
    }
    // The furthest a sway can push any line from its length. It feeds the choice of series order
    // and the test for the vector route, so it must cover the largest amplitude set above.
    const double largestSway = cloud ? (0.6 + 0.08 * 7.0) * depth : depth;

    std::array<float*, 8> ring;
    std::array<int, 8> length, write;
    std::array<double, 8> longest, wrapAt;
    // Local copies of the damping states and, below, the write positions. Both routes work on
    // these, and they go back to the members after the last chunk; an early return from the loop
    // would lose them.
    std::array<float, 8> damped = lineDamp;
    for (size_t j = 0; j < 8; ++j)
    {
        ring[j] = lineStore.data() + lineStart[j];
        length[j] = lineLength[j];
        // Four samples short of the ring, so that the read and its neighbour remain clear of the
        // write position.
        longest[j] = (double) (length[j] - 4);
        wrapAt[j] = (double) length[j];
        write[j] = lineWrite[j];
    }

    // The second sway restarts with the phase, as its 1.53 ratio is not a whole cycle.
    const auto syncSway = [modStep] (Sway& first, Sway& second, double phase)
    {
        // The angles are in radians, the phase in cycles. The starting offset of 1.1 on the second
        // sway keeps the two from rising together.
        first.sync (twoPi * phase, twoPi * modStep);
        second.sync (twoPi * phase * 1.53 + 1.1, twoPi * modStep * 1.53);
    };
    Sway sway1, sway2;
    syncSway (sway1, sway2, modPhase);

    // Also the column count of y in LinePass and, plus one, of wrapped in the held-line passes.
    // They have to change together.
    constexpr int chunk = 64;
    std::array<double, chunk> factors, sine1, sine2;
    alignas (64) double shimmerPhases[chunk];
    std::array<float, 8> y;

    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);

        // The size glide, the sways and the shimmer's phase over the chunk, ahead of the samples:
        // recurrences that do not wait for one another, so they run in one loop. A glide that has
        // come to rest (its next step rounds back to itself) stays there.
        double lowest = 3.0, highest = 0.0;
        float gliding = smoothedSize;
        // Tests in float, the precision the glide itself uses. Near its target the remaining step
        // becomes too small to change the value, and the glide stops there, perhaps a hair short
        // of the target.
        const bool resting = gliding + (targetSize - gliding) * sizeCoef == gliding;
        if (resting)
        {
            lowest = highest = std::min (row.sizeBase + row.sizeSlope * (double) gliding, 2.2);
            std::fill (factors.begin(), factors.begin() + count, lowest);
        }
        double phase = modPhase, shimmerAt = shimmerPhase;
        Sway first = sway1, second = sway2;
        for (int c = 0; c < count; ++c)
        {
            if (! resting)
            {
                gliding += (targetSize - gliding) * sizeCoef;
                factors[(size_t) c] = std::min (row.sizeBase + row.sizeSlope * (double) gliding, 2.2);
                lowest = std::min (lowest, factors[(size_t) c]);
                highest = std::max (highest, factors[(size_t) c]);
            }

            // Stored before the step, so entry 0 belongs to the chunk's first sample.
            sine1[(size_t) c] = first.sine;
            sine2[(size_t) c] = second.sine;
            phase += modStep;
            if (phase >= 1.0)
            {
                phase -= 1.0;
                // Restarting from exact values at each wrap stops the rounding error of the
                // rotation from growing over long calls.
                syncSway (first, second, phase);
            }
            else
            {
                first.advance();
                second.advance();
            }

            if (shimmer)
            {
                // Works on a copy of the phase. The vector route stores shimmerAt afterwards,
                // whereas in the sample loop shimmerStep advances shimmerPhase itself; storing it
                // here as well would move the heads twice.
                shimmerPhases[c] = shimmerAt;
                shimmerAt += shimmerPhaseStep;
                if (shimmerAt >= 1.0)
                    shimmerAt -= 1.0;
            }
        }
        // Both routes read the arrays filled above, so the glide and the sways move on once per
        // chunk whichever is taken.
        smoothedSize = gliding;
        modPhase = phase;
        sway1 = first;
        sway2 = second;

        // A line's gain is 10^(-3 d / (r T)), so that it loses 60 dB in the decay time whatever its
        // length. The gains are anchored at the chunk's first length and moved from there by the
        // exponential of the small change; only a new size or decay pays for powers, and lines
        // that neither sway nor glide keep their anchor.
        if (factors[0] != gainFactor || decayTime != gainDecayTime)
        {
            gainFactor = factors[0];
            gainDecayTime = decayTime;
            for (size_t j = 0; j < 8; ++j)
            {
                gainAnchorDelay[j] = lineSamples[j] * gainFactor;
                gainAnchor[j] = std::pow (10.0, -3.0 * gainAnchorDelay[j] / (rate * decayTime));
            }
        }

        // Lines that neither sway nor glide have no change, and the series of 0 is exactly 1.
        bool allHeld = true;
        for (size_t j = 0; j < 8; ++j)
        {
            // A length pressed against its ring's ends moves further than the bound below.
            allHeld = allHeld && gainAnchorDelay[j] >= 2.0 + largestSway && gainAnchorDelay[j] <= longest[j] - largestSway;
        }
        // The most that the glide moves the longest line away from its anchored delay within this
        // chunk; the shorter lines move less.
        const double glide = lineSamples[7] * std::max (highest - gainFactor, gainFactor - lowest);
        // The slope times the largest move bounds the exponent. At -7.2e-5 per sample and a sway
        // of 6 samples with no glide it is 4.3e-4, so five terms suffice. If a length is near its
        // limits the bound may not hold, and 0 selects the library's exp.
        const int order = allHeld ? seriesOrder (std::abs (gainSlope) * (largestSway + glide)) : 0;

        // When the size holds for the whole chunk, a line that does not sway has one length, so its
        // read offset, blend and gain are found once here instead of on every sample.
        const bool steady = ! cloud && lowest == highest;
        std::array<int, 8> steadyBack {};
        std::array<float, 8> steadyBlend {};
        std::array<double, 8> steadyGain {};
        if (steady)
        {
            for (size_t j = 0; j < 8; ++j)
            {
                const double d = std::max (2.0, std::min (lineSamples[j] * factors[0], longest[j]));
                // Rounding up leaves a fraction from 0 to below 1 towards the newer sample. A
                // delay of 1425.6 gives 1426 back and a blend of 0.4.
                const double whole = std::ceil (d);
                steadyBack[j] = (int) whole;
                steadyBlend[j] = (float) (whole - d);
                // Zero unless the length was limited, because the anchor was taken at this same
                // factor.
                const double change = gainSlope * (d - gainAnchorDelay[j]);
                steadyGain[j] = change == 0.0 ? gainAnchor[j] : gainAnchor[j] * exponential (change, order);
            }
        }

        // Lines longer than the chunk are read side by side, as no read sees a sample the chunk
        // writes: the sways and the lines first, then the wet signal (which the shimmer feeds on,
        // two samples late at the earliest), the input through the pre-delay and the diffusers, and
        // last the mixing that writes the lines.
        if (VORN_SPACE_AVX512 && wide && lineSamples[0] * lowest - largestSway >= (double) count + 3.0
            && std::min ({ diffuserLength[0], diffuserLength[1], diffuserLength[2], diffuserLength[3] }) > count
            && (int) preDelay.size() - delay > count
            && (! shimmer || (double) shimmerRing.size() > window + (double) count + 8.0))
        {
            // Reaching this point means the shortest possible read lies beyond the chunk, the
            // diffuser and pre-delay rings outlast it, and the shimmer ring, when used, has room
            // for it. A chunk that fails any of these goes to the sample loop below and leaves the
            // state in the same form.
            alignas (64) float ys[8][chunk];
            // Initialised by position: the order here must follow the fields of LinePass.
            const LinePass pass { lineStore.data(), lineStart.data(), length.data(), longest.data(), wrapAt.data(),
                                  lineSamples.data(), swayA.data(), swayB.data(), gainAnchorDelay.data(), gainAnchor.data(),
                                  steadyBack.data(), steadyBlend.data(), steadyGain.data(), steady, freeze, order,
                                  gainSlope, damp, count, factors.data(), sine1.data(), sine2.data(), write.data(),
                                  damped.data(), ys };
            // Updates damped through its pointer and fills ys. The write positions do not move
            // until the mixing has stored its results.
            wide512 ? readLinesWithAvx512 (pass) : readLinesWithAvx2 (pass);

            alignas (64) float wetL[chunk], wetR[chunk];
            for (int c = 0; c < count; ++c)
            {
                // Even lines go to the left and odd lines to the right, the same split by which
                // the input is fed in with opposite signs.
                wetL[c] = 0.3f * (ys[0][c] + ys[2][c] + ys[4][c] + ys[6][c]);
                wetR[c] = 0.3f * (ys[1][c] + ys[3][c] + ys[5][c] + ys[7][c]);
            }

            alignas (64) float x[chunk];
            for (int c = 0; c < count; ++c)
            {
                // A missing input channel counts as silence. When frozen, nothing new enters and
                // the tail circulates alone.
                const float left = inL != nullptr ? inL[start + c] : 0.0f;
                const float right = inR != nullptr ? inR[start + c] : 0.0f;
                x[c] = freeze ? 0.0f : (left + right) / 2.0f;
            }

            // Each sample's shimmer hears the wet signal up to the sample before.
            alignas (64) float shimmerOut[chunk];
            if (shimmer)
            {
                alignas (64) float mono[chunk], fed[chunk];
                for (int c = 0; c < count; ++c)
                    mono[c] = (wetL[c] + wetR[c]) / 2.0f;
                ShimmerPass shimmerPass { shimmerRing.data(), (int) shimmerRing.size(), shimmerWrite, shimmerPhases,
                                          window, shimmerHighPass, shimmerCoef, lastWetMono, mono, count, fed, shimmerOut };
                wide512 ? runShimmer (shimmerPass) : runShimmerAvx2 (shimmerPass);
                // The pass worked on copies, so the position, phase and filter state have to be
                // put back for the next chunk.
                shimmerWrite = shimmerPass.write;
                shimmerPhase = shimmerAt;
                shimmerHighPass = shimmerPass.highPass;
                for (int c = 0; c < count; ++c)
                    x[c] += fed[c];
            }
            // Taken before the shimmer is added to the wet signal below. The next chunk's first
            // ring entry needs this plain value; with the shimmer in it, the shimmer would feed on
            // itself directly.
            lastWetMono = (wetL[count - 1] + wetR[count - 1]) / 2.0f;
            lastShimmerOut = 0.0f;

            // The input, through the pre-delay and the diffusers. Each stage's ring is longer than
            // the chunk, so every read is of a sample written before it: the stages run sample
            // after sample over the whole chunk, in runs between the rings' wraps.
            {
                const int size = (int) preDelay.size();
                float* ringData = preDelay.data();
                // The whole chunk is written before it is read back, so short delays find their
                // samples in place. The entry test that the ring's length less the delay exceeds
                // the chunk makes sure no sample still to be read is overwritten.
                for (int c = 0, w = preDelayWrite; c < count; ++c, w = w + 1 == size ? 0 : w + 1)
                    ringData[w] = x[c];
                int read = preDelayWrite - delay;
                if (read < 0)
                    read += size;
                for (int c = 0; c < count; ++c, read = read + 1 == size ? 0 : read + 1)
                    x[c] = ringData[read];
                preDelayWrite = (preDelayWrite + count) % size;
            }
            for (size_t d = 0; d < 4; ++d)
            {
                float* ringData = diffusers[d].data();
                for (int c = 0; c < count;)
                {
                    // The run ends at the chunk's end or at the ring's wrap, whichever comes
                    // first, so the inner loop needs no wrap test. A ring of 172 at position 150
                    // gives a run of 22 and then goes on from 0.
                    const int run = std::min (count - c, diffuserLength[d] - diffuserPos[d]);
                    float* slot = ringData + diffuserPos[d];
                    float* in = x + c;
                    for (int k = 0; k < run; ++k)
                    {
                        // An all-pass: it smears the signal in time and leaves the level of each
                        // frequency alone. The result replaces the input in place and so becomes
                        // the next diffuser's input.
                        const float out = slot[k] - g * in[k];
                        slot[k] = in[k] + g * out;
                        in[k] = out;
                    }
                    c += run;
                    diffuserPos[d] += run;
                    if (diffuserPos[d] == diffuserLength[d])
                        diffuserPos[d] = 0;
                }
            }

            // The mixing, sample after sample over the chunk, then each line's run written.
            alignas (64) float mixed[8][chunk], feedIn[2][chunk];
            for (int c = 0; c < count; ++c)
            {
                // Sums and differences in three rounds replace the 64 products of the 8 by 8
                // mixing matrix. The sample loop has the same steps in the same order.
                const float a0 = ys[0][c] + ys[1][c], a1 = ys[0][c] - ys[1][c], a2 = ys[2][c] + ys[3][c], a3 = ys[2][c] - ys[3][c];
                const float a4 = ys[4][c] + ys[5][c], a5 = ys[4][c] - ys[5][c], a6 = ys[6][c] + ys[7][c], a7 = ys[6][c] - ys[7][c];
                const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
                const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
                mixed[0][c] = b0 + b4;
                mixed[1][c] = b1 + b5;
                mixed[2][c] = b2 + b6;
                mixed[3][c] = b3 + b7;
                mixed[4][c] = b0 - b4;
                mixed[5][c] = b1 - b5;
                mixed[6][c] = b2 - b6;
                mixed[7][c] = b3 - b7;
                feedIn[0][c] = 0.35f * x[c];
                feedIn[1][c] = -0.35f * x[c];
            }
            for (size_t j = 0; j < 8; ++j)
            {
                const float* feed = feedIn[j & 1];
                for (int c = 0; c < count;)
                {
                    // Split at the ring's wrap like the diffusers. This is the first write to the
                    // lines in this chunk, after all of its reads.
                    const int run = std::min (count - c, length[j] - write[j]);
                    float* slot = ring[j] + write[j];
                    for (int k = 0; k < run; ++k)
                        slot[k] = 0.35355338f * mixed[j][c + k] + feed[c + k];
                    c += run;
                    write[j] += run;
                    if (write[j] == length[j])
                        write[j] = 0;
                }
            }
            if (shimmer)
                for (int c = 0; c < count; ++c)
                {
                    // Added after the feedback has been formed, so this share is heard but does
                    // not circulate.
                    wetL[c] += 0.7f * shimmerOut[c];
                    wetR[c] += 0.7f * shimmerOut[c];
                }
            for (int c = 0; c < count; ++c)
            {
                outL[start + c] += level * wetL[c];
                outR[start + c] += level * wetR[c];
            }
            // The chunk is finished; falling through would process it a second time.
            continue;
        }

        // The sample loop is built once for each case, so the type, freeze and series order cost
        // no branch per line and per sample.
        const auto run = [&] (auto orderTag, auto freezeTag, auto shimmerTag, auto cloudTag, auto steadyTag)
        {
            // The arguments carry their values in their types, so these are compile-time constants
            // and the unused branches disappear from each instance.
            constexpr int seriesTerms = decltype (orderTag)::value;
            constexpr bool frozen = decltype (freezeTag)::value;
            constexpr bool shimmering = decltype (shimmerTag)::value;
            constexpr bool swayAll = decltype (cloudTag)::value;
            constexpr bool held = decltype (steadyTag)::value && ! swayAll;

            for (int c = 0; c < count; ++c)
            {
                const int i = start + c;
                const double factor = factors[(size_t) c];

                const float left = inL != nullptr ? inL[i] : 0.0f;
                const float right = inR != nullptr ? inR[i] : 0.0f;
                float x = frozen ? 0.0f : (left + right) / 2.0f;
                // Cleared so that the sample has no shimmer unless shimmerStep sets it just below.
                lastShimmerOut = 0.0f;

                if constexpr (shimmering)
                    x += shimmerStep (window, shimmerPhaseStep);

                x = preDelayStep (x, delay);

                for (size_t d = 0; d < 4; ++d)
                {
                    // The same all-pass as in the vector route, with the slot read and rewritten
                    // in one step, so the delay equals the ring's length.
                    float& slot = diffusers[d][(size_t) diffuserPos[d]];
                    const float out = slot - g * x;
                    slot = x + g * out;
                    if (++diffuserPos[d] == diffuserLength[d])
                        diffuserPos[d] = 0;
                    x = out;
                }
                const float h = x;

                const double m1 = sine1[(size_t) c], m2 = sine2[(size_t) c];

                // One pass per line, kept scalar: the reads are scattered, and mixing scalar and vector
                // accesses to the same few values costs more than it saves.
                for (size_t j = 0; j < 8; ++j)
                {
                    if (held && j != 0 && j != 5)
                    {
                        // A fixed whole offset and blend replace the whole position calculation;
                        // one wrap is enough, as steadyBack is at most the ring's length less 4.
                        int k = write[j] - steadyBack[j];
                        if (k < 0)
                            k += length[j];
                        const int k1 = k + 1 == length[j] ? 0 : k + 1;
                        const float a = ring[j][k];
                        const float read = a + (ring[j][k1] - a) * steadyBlend[j];
                        damped[j] += (read - damped[j]) * damp;
                        y[j] = frozen ? damped[j] : (float) ((double) damped[j] * steadyGain[j]);
                        continue;
                    }

                    // Outside CLOUD only line 0 sways with the first sine and line 5 with the second;
                    // the zero terms the others would add change nothing.
                    double length0 = lineSamples[j] * factor;
                    if constexpr (swayAll)
                        length0 = length0 + swayA[j] * m1 + swayB[j] * m2;
                    else if (j == 0)
                        length0 = length0 + swayA[0] * m1;
                    else if (j == 5)
                        length0 = length0 + swayB[5] * m2;
                    const double d = std::max (2.0, std::min (length0, longest[j]));
                    double pos = (double) write[j] - d;
                    if (pos < 0.0)
                        pos += wrapAt[j];
                    int k = (int) pos;
                    const float f = (float) (pos - k);
                    // The position may have rounded up to the length when it wrapped, as in the
                    // vector passes.
                    if (k >= length[j])
                        k -= length[j];
                    const int k1 = k + 1 == length[j] ? 0 : k + 1;
                    const float a = ring[j][k];
                    const float read = a + (ring[j][k1] - a) * f;

                    damped[j] += (read - damped[j]) * damp;
                    if constexpr (frozen)
                    {
                        y[j] = damped[j];
                    }
                    else
                    {
                        // Depends on the limited delay d and not on the wanted length, so a line
                        // held at its limit has the gain of the delay it really has.
                        const double change = gainSlope * (d - gainAnchorDelay[j]);
                        // Lines that neither sway nor glide skip the series (which would give exactly 1).
                        const double gain = change == 0.0 ? gainAnchor[j] : gainAnchor[j] * exponential (change, seriesTerms);
                        y[j] = (float) ((double) damped[j] * gain);
                    }
                }

                // Hadamard mixing by butterflies: each line hears every other with equal energy.
                const float a0 = y[0] + y[1], a1 = y[0] - y[1], a2 = y[2] + y[3], a3 = y[2] - y[3];
                const float a4 = y[4] + y[5], a5 = y[4] - y[5], a6 = y[6] + y[7], a7 = y[6] - y[7];
                const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
                const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
                const float mix[8] = { b0 + b4, b1 + b5, b2 + b6, b3 + b7, b0 - b4, b1 - b5, b2 - b6, b3 - b7 };

                for (size_t j = 0; j < 8; ++j)
                {
                    // Written after the eight reads of this sample. The alternating sign of the
                    // input separates the left and right sums.
                    ring[j][write[j]] = 0.35355338f * mix[j] + ((j & 1) == 0 ? 0.35f * h : -0.35f * h);
                    if (++write[j] == length[j])
                        write[j] = 0;
                }

                float wetL = 0.3f * (y[0] + y[2] + y[4] + y[6]);
                float wetR = 0.3f * (y[1] + y[3] + y[5] + y[7]);
                // Stored before the shimmer is added, since the next shimmerStep is to hear the
                // plain tail.
                lastWetMono = (wetL + wetR) / 2.0f;
                if constexpr (shimmering)
                {
                    wetL += 0.7f * lastShimmerOut;
                    wetR += 0.7f * lastShimmerOut;
                }

                outL[i] += level * wetL;
                outR[i] += level * wetR;
            }
        };

        using No = std::false_type;
        using Yes = std::true_type;
        const auto runOrder = [&] (auto freezeTag, auto shimmerTag, auto cloudTag, auto steadyTag)
        {
            // Turns the order found for this chunk into a type. The freeze cases below bypass
            // this, as they use no gains and need one instance each.
            switch (order)
            {
                case 3:  run (std::integral_constant<int, 3>{}, freezeTag, shimmerTag, cloudTag, steadyTag); break;
                case 5:  run (std::integral_constant<int, 5>{}, freezeTag, shimmerTag, cloudTag, steadyTag); break;
                case 7:  run (std::integral_constant<int, 7>{}, freezeTag, shimmerTag, cloudTag, steadyTag); break;
                default: run (std::integral_constant<int, 0>{}, freezeTag, shimmerTag, cloudTag, steadyTag); break;
            }
        };

        if (freeze)
        {
            // CLOUD passes No for the steady case because steady is false for it.
            if (cloud)
                run (std::integral_constant<int, 0>{}, Yes{}, No{}, Yes{}, No{});
            else if (steady)
                run (std::integral_constant<int, 0>{}, Yes{}, No{}, No{}, Yes{});
            else
                run (std::integral_constant<int, 0>{}, Yes{}, No{}, No{}, No{});
        }
        else if (cloud)
            runOrder (No{}, No{}, Yes{}, No{});
        else if (shimmer)
        {
            if (steady)
                runOrder (No{}, Yes{}, No{}, Yes{});
            else
                runOrder (No{}, Yes{}, No{}, No{});
        }
        else if (steady)
            runOrder (No{}, No{}, No{}, Yes{});
        else
            runOrder (No{}, No{}, No{}, No{});
    }

    // Hands the states and positions to the next call; without this the lines would jump back to
    // where this call began.
    lineDamp = damped;
    lineWrite = write;
}

} // namespace vorn
