// The light, the KEYS envelopes and drop rendering.
#include "engine/Engine.h"
#include "engine/DropSpan.h"
#include "engine/Phase.h"
#include "engine/VectorPath.h"

#include <algorithm>
#include <cmath>

// Inlined into each vector path, so the AVX2 lanes are built with that path's instructions and
// never cross a call: the compiler's note on passing AVX vectors between functions does not apply
// (it is given where the templates are instantiated, at the end of this file).
#if defined(__GNUC__)
 #define VORN_LANES_INLINE __attribute__ ((always_inline)) inline
 #pragma GCC diagnostic ignored "-Wpsabi"
#else
 #define VORN_LANES_INLINE inline
#endif

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #include <xmmintrin.h>
 #if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  #include <immintrin.h> // AVX2 types and intrinsics, used only in target("avx2") functions
 #endif
 #define VORN_ENGINE_SSE 1
#else
 #define VORN_ENGINE_SSE 0
#endif

namespace vorn::tessiva
{

namespace
{
    struct Source
    {
        const float* left;
        const float* right;
        int frames;
    };

    // The cubic Hermite read of four taps at fraction t, and the window weight between table
    // values w0 and w1 at fraction fr times the stream's level. One form for a single sample
    // and for vector lanes (the compiler's vector types take the same operators), so every path
    // does the same IEEE operations in the same order and gives the same bits.
    template <typename V>
    VORN_LANES_INLINE V hermiteOf (V xm1, V x0, V x1, V x2, V t, V half) noexcept
    {
        const V c1 = half * (x1 - xm1);
        const V v = x0 - x1;
        const V s = c1 + v;
        const V a = s + v + half * (x2 - x0);
        const V b = s + a;
        return ((a * t - b) * t + c1) * t + x0;
    }

    template <typename V>
    VORN_LANES_INLINE V windowWeightOf (V w0, V w1, V fr, V level) noexcept
    {
        return (w0 + fr * (w1 - w0)) * level;
    }

    inline float hermite (const float* x, int km1, int k, int k1, int k2, float t) noexcept
    {
        return hermiteOf (x[km1], x[k], x[k1], x[k2], t, 0.5f);
    }

    inline int wrapIndex (int i, int z) noexcept
    {
        i %= z;
        return i < 0 ? i + z : i;
    }

    // Wraps a read position into 0..z.
    inline double wrapPosition (double r, double zd) noexcept
    {
        if (r >= zd || r < 0.0)
        {
            r -= std::floor (r / zd) * zd;
            if (r >= zd || r < 0.0)
                r = 0.0;
        }
        return r;
    }

    // Renders `count` samples of one drop from bus index `from`; returns the new read position.
    // The read position of the span's sample i is r0 + i·step (r0 wrapped into 0..Z at the span's
    // start: a read that steps by `step` per sample without the drift of a running sum), taken
    // modulo Z, so every frame index wraps around the source.
    template <bool Stereo>
    double renderSpan (const Source& src, double readPos, double step, int age, float scale,
                       const float* table, const float* level, float gainLeft, float gainRight,
                       float* busL, float* busR, int from, int count) noexcept
    {
        const int z = src.frames;
        const double zd = (double) z;
        const float* srcL = src.left;
        const float* srcR = Stereo ? src.right : src.left;
        const double r0 = readPos;

        for (int i = 0; i < count; ++i)
        {
            const int j = from + i;
            const float f = (float) (age + i) * scale;
            const int wi = std::min ((int) f, 1023);
            const float w = windowWeightOf (table[wi], table[wi + 1], f - (float) wi, level[j]);

            const double p = r0 + (double) i * step;
            const double r = (p >= 0.0 && p < zd) ? p : wrapPosition (p, zd);
            const int k = (int) r;
            const float t = (float) (r - (double) k);
            float yl, yr;
            if (k >= 1 && k + 2 < z)
            {
                yl = hermite (srcL, k - 1, k, k + 1, k + 2, t);
                yr = Stereo ? hermite (srcR, k - 1, k, k + 1, k + 2, t) : yl;
            }
            else
            {
                const int km1 = wrapIndex (k - 1, z), k0 = wrapIndex (k, z);
                const int k1 = wrapIndex (k + 1, z), k2 = wrapIndex (k + 2, z);
                yl = hermite (srcL, km1, k0, k1, k2, t);
                yr = Stereo ? hermite (srcR, km1, k0, k1, k2, t) : yl;
            }

            busL[j] += yl * gainLeft * w;
            busR[j] += yr * gainRight * w;
        }
        return wrapPosition (r0 + (double) count * step, zd);
    }

#if VORN_ENGINE_SSE
    // Samples `begin` to `count` of a span whose taps all lie inside the source, one at a time:
    // the vector paths' last few samples, in the same arithmetic (so the same bits).
    template <bool Stereo>
    inline void renderInside (const float* srcL, const float* srcR, double r0, double step, int age, float scale,
                              const float* table, const float* level, float gainLeft, float gainRight,
                              float* busL, float* busR, int from, int begin, int count) noexcept
    {
        for (int i = begin; i < count; ++i)
        {
            const int j = from + i;
            const float f = (float) (age + i) * scale;
            const int wi = std::min ((int) f, 1023);
            const float w = windowWeightOf (table[wi], table[wi + 1], f - (float) wi, level[j]);
            const double r = r0 + (double) i * step;
            const int k = (int) r;
            const float t = (float) (r - (double) k);
            const float yl = hermite (srcL, k - 1, k, k + 1, k + 2, t);
            const float yr = Stereo ? hermite (srcR, k - 1, k, k + 1, k + 2, t) : yl;
            busL[j] += yl * gainLeft * w;
            busR[j] += yr * gainRight * w;
        }
    }

    // A vector path over one span. Only for spans whose taps all lie inside 0..Z-1 without
    // wrapping (returns false otherwise, having changed nothing; renderSpan then does the span):
    // the body renders as many samples as its lanes allow and says how many, renderInside the rest.
    template <bool Stereo, typename Body>
    inline bool renderSpanVector (Body body, const Source& src, double& readPos, double step, int age, float scale,
                                  const float* table, const float* level, float gainLeft, float gainRight,
                                  float* busL, float* busR, int from, int count) noexcept
    {
        const int z = src.frames;
        const double zd = (double) z;
        const double r0 = readPos;
        const double rLast = r0 + (double) (count - 1) * step;
        const double lo = std::min (r0, rLast), hi = std::max (r0, rLast);
        if (! (lo >= 1.0) || ! (hi < zd) || (int) hi + 2 >= z)
            return false;

        const int done = body (src.left, src.right, r0, step, age, scale, table, level, gainLeft, gainRight,
                               busL, busR, from, count, z);
        renderInside<Stereo> (src.left, src.right, r0, step, age, scale, table, level, gainLeft, gainRight,
                              busL, busR, from, done, count);
        readPos = wrapPosition (r0 + (double) count * step, zd);
        return true;
    }

    // The drop's samples added into both buses, as renderSpan adds them.
    inline void addToBuses (float* bl, float* br, __m128 yl, __m128 yr, __m128 gl, __m128 gr, __m128 w) noexcept
    {
        _mm_storeu_ps (bl, _mm_add_ps (_mm_loadu_ps (bl), _mm_mul_ps (_mm_mul_ps (yl, gl), w)));
        _mm_storeu_ps (br, _mm_add_ps (_mm_loadu_ps (br), _mm_mul_ps (_mm_mul_ps (yr, gr), w)));
    }

    // The same arithmetic as renderSpan, in the same order (so the same bits), four samples at a
    // time: positions, window weights and the Hermite reads (four unaligned loads of the four taps
    // of four samples, transposed).
    template <bool Stereo>
    int renderFours (const float* srcL, const float* srcR, double r0, double step, int age, float scale,
                     const float* table, const float* level, float gainLeft, float gainRight,
                     float* busL, float* busR, int from, int count, int /*frames*/) noexcept
    {
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 gl = _mm_set1_ps (gainLeft), gr = _mm_set1_ps (gainRight);
        const __m128 vscale = _mm_set1_ps (scale);
        const __m128 top = _mm_set1_ps (1023.0f);
        const __m128d vr0 = _mm_set1_pd (r0), vstep = _mm_set1_pd (step);
        alignas (16) int first[4];
        alignas (16) int index[4];

        auto interpolate = [half] (const float* x, const int* k, __m128 t) noexcept
        {
            __m128 xm1 = _mm_loadu_ps (x + k[0]);
            __m128 x0 = _mm_loadu_ps (x + k[1]);
            __m128 x1 = _mm_loadu_ps (x + k[2]);
            __m128 x2 = _mm_loadu_ps (x + k[3]);
            _MM_TRANSPOSE4_PS (xm1, x0, x1, x2); // now x[k-1], x[k], x[k+1], x[k+2] of the four samples
            return hermiteOf (xm1, x0, x1, x2, t, half);
        };

        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            // positions p = r0 + i·step; k = int p; t = p - k
            const __m128i n = _mm_add_epi32 (_mm_set1_epi32 (i), _mm_setr_epi32 (0, 1, 2, 3));
            const __m128d p01 = _mm_add_pd (vr0, _mm_mul_pd (_mm_cvtepi32_pd (n), vstep));
            const __m128d p23 = _mm_add_pd (vr0, _mm_mul_pd (_mm_cvtepi32_pd (_mm_shuffle_epi32 (n, _MM_SHUFFLE (1, 0, 3, 2))), vstep));
            const __m128i k01 = _mm_cvttpd_epi32 (p01);
            const __m128i k23 = _mm_cvttpd_epi32 (p23);
            const __m128 t01 = _mm_cvtpd_ps (_mm_sub_pd (p01, _mm_cvtepi32_pd (k01)));
            const __m128 t23 = _mm_cvtpd_ps (_mm_sub_pd (p23, _mm_cvtepi32_pd (k23)));
            const __m128 t = _mm_movelh_ps (t01, t23);
            const __m128i k = _mm_unpacklo_epi64 (k01, k23);
            _mm_store_si128 ((__m128i*) first, _mm_sub_epi32 (k, _mm_set1_epi32 (1)));

            // window: f = age·scale; i = min(int f, 1023) (f is never negative, so limiting f to
            // 1023 first gives the same index); w = T[i] + (f - i)·(T[i+1] - T[i]), times the level
            const __m128i ages = _mm_add_epi32 (_mm_set1_epi32 (age), n);
            const __m128 f = _mm_mul_ps (_mm_cvtepi32_ps (ages), vscale);
            const __m128i wi = _mm_cvttps_epi32 (_mm_min_ps (f, top));
            _mm_store_si128 ((__m128i*) index, wi);
            const __m128 q01 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (table + index[0])),
                                             (const __m64*) (table + index[1]));
            const __m128 q23 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (table + index[2])),
                                             (const __m64*) (table + index[3]));
            const __m128 w0 = _mm_shuffle_ps (q01, q23, _MM_SHUFFLE (2, 0, 2, 0));
            const __m128 w1 = _mm_shuffle_ps (q01, q23, _MM_SHUFFLE (3, 1, 3, 1));
            const __m128 w = windowWeightOf (w0, w1, _mm_sub_ps (f, _mm_cvtepi32_ps (wi)), _mm_loadu_ps (level + from + i));
            const __m128 yl = interpolate (srcL, first, t);
            addToBuses (busL + from + i, busR + from + i, yl, Stereo ? interpolate (srcR, first, t) : yl, gl, gr, w);
        }
        return i;
    }
#endif

#if VORN_ENGINE_SSE && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define VORN_ENGINE_AVX2 1
    __attribute__ ((target ("avx2"), always_inline))
    inline void addToBuses (float* bl, float* br, __m256 yl, __m256 yr, __m256 gl, __m256 gr, __m256 w) noexcept
    {
        _mm256_storeu_ps (bl, _mm256_add_ps (_mm256_loadu_ps (bl), _mm256_mul_ps (_mm256_mul_ps (yl, gl), w)));
        _mm256_storeu_ps (br, _mm256_add_ps (_mm256_loadu_ps (br), _mm256_mul_ps (_mm256_mul_ps (yr, gr), w)));
    }

    // renderFours eight samples at a time with AVX2 (no FMA: the same IEEE operations in the
    // same order, so the same bits as the scalar loop). Chosen at run time when the CPU has AVX2.
    __attribute__ ((target ("avx2"), always_inline)) inline __m256 interpolate8 (const float* x, const int* k, __m256 t) noexcept
    {
        // rows: the four taps of samples 0..3 in the low lanes, of samples 4..7 in the high lanes
        __m256 r0 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (x + k[0])), _mm_loadu_ps (x + k[4]), 1);
        __m256 r1 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (x + k[1])), _mm_loadu_ps (x + k[5]), 1);
        __m256 r2 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (x + k[2])), _mm_loadu_ps (x + k[6]), 1);
        __m256 r3 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (x + k[3])), _mm_loadu_ps (x + k[7]), 1);
        const __m256 u0 = _mm256_unpacklo_ps (r0, r1), u1 = _mm256_unpackhi_ps (r0, r1);
        const __m256 u2 = _mm256_unpacklo_ps (r2, r3), u3 = _mm256_unpackhi_ps (r2, r3);
        const __m256 xm1 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (u0), _mm256_castps_pd (u2)));
        const __m256 x0 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (u0), _mm256_castps_pd (u2)));
        const __m256 x1 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (u1), _mm256_castps_pd (u3)));
        const __m256 x2 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (u1), _mm256_castps_pd (u3)));
        return hermiteOf (xm1, x0, x1, x2, t, _mm256_set1_ps (0.5f));
    }

    // The taps of eight samples whose reads all lie within 8·Loads frames from `base`: whole
    // loads, each sample's taps picked out by permutes (cheaper than eight loads and a transpose,
    // and with no index leaving the vector registers). A sample's tap j sits at offset o[j].
    template <int Loads>
    struct Window8
    {
        __m256 lo, hi;

        __attribute__ ((target ("avx2"), always_inline)) Window8 (const float* x, int base) noexcept
            : lo (_mm256_loadu_ps (x + base)), hi (Loads > 1 ? _mm256_loadu_ps (x + base + 8) : lo) {}

        // `high` is set where the offset reaches the second load
        __attribute__ ((target ("avx2"), always_inline)) __m256 tap (__m256i o, __m256 high) const noexcept
        {
            const __m256 a = _mm256_permutevar8x32_ps (lo, o);
            return Loads > 1 ? _mm256_blendv_ps (a, _mm256_permutevar8x32_ps (hi, o), high) : a;
        }

        __attribute__ ((target ("avx2"), always_inline))
        __m256 interpolate (const __m256i* o, const __m256* high, __m256 t) const noexcept
        {
            return hermiteOf (tap (o[0], high[0]), tap (o[1], high[1]), tap (o[2], high[2]), tap (o[3], high[3]),
                              t, _mm256_set1_ps (0.5f));
        }
    };

    // Reads: 0, eight loads and a transpose per channel; 1 or 2, whole loads (Window8), for
    // steps small enough that eight samples' taps fit in them.
    template <bool Stereo, int Reads, bool Forward>
    __attribute__ ((target ("avx2")))
    int renderEightsReading (const DropSpan& span) noexcept
    {
        const float* const srcL = span.left;
        const float* const srcR = span.right;
        const double r0 = span.readPos, step = span.step;
        const float* const table = span.table;
        const float* const level = span.level + span.from;
        float* const busL = span.busL + span.from;
        float* const busR = span.busR + span.from;
        const int count = span.count, frames = span.frames;
        const int ahead = (int) ((double) count * step);
        const __m256 gl = _mm256_set1_ps (span.gainLeft), gr = _mm256_set1_ps (span.gainRight);
        const __m256 vscale = _mm256_set1_ps (span.scale);
        const __m256 top = _mm256_set1_ps (1023.0f);
        const __m256d vr0 = _mm256_set1_pd (r0), vstep = _mm256_set1_pd (step);
        const __m256d eight = _mm256_set1_pd (8.0);
        const __m256i one = _mm256_set1_epi32 (1);
        // the sample numbers i of lanes 0..3 and 4..7 (exact in doubles), and their ages
        __m256d n0 = _mm256_setr_pd (0.0, 1.0, 2.0, 3.0), n1 = _mm256_setr_pd (4.0, 5.0, 6.0, 7.0);
        __m256i ages = _mm256_add_epi32 (_mm256_set1_epi32 (span.age), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
        // the lane whose first tap is lowest: the first for a forward read, the last backwards
        const __m256i lowestLane = _mm256_set1_epi32 (Forward ? 0 : 7);
        alignas (32) int first[8];

        // The frames the span's successors read, a chunk on, settled once: from the first sample's
        // taps to the last one's, inside the source. `next` is the next stretch to ask for.
        const int kFirst = (int) r0, kLast = (int) (r0 + (double) (count - 1) * step);
        int next = std::clamp (Forward ? kFirst - 1 + ahead : kFirst + 2 + ahead, 0, frames - 1);
        const int last = std::clamp (Forward ? kLast + 2 + ahead : kLast - 1 + ahead, 0, frames - 1);
        _mm_prefetch ((const char*) (srcL + last), _MM_HINT_T0);
        if (Stereo)
            _mm_prefetch ((const char*) (srcR + last), _MM_HINT_T0);

        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            // positions p = r0 + i·step; k = int p; t = p - k
            const __m256d p0 = _mm256_add_pd (vr0, _mm256_mul_pd (n0, vstep));
            const __m256d p1 = _mm256_add_pd (vr0, _mm256_mul_pd (n1, vstep));
            n0 = _mm256_add_pd (n0, eight);
            n1 = _mm256_add_pd (n1, eight);
            const __m128i k0 = _mm256_cvttpd_epi32 (p0);
            const __m128i k1 = _mm256_cvttpd_epi32 (p1);
            const __m128 t0 = _mm256_cvtpd_ps (_mm256_sub_pd (p0, _mm256_cvtepi32_pd (k0)));
            const __m128 t1 = _mm256_cvtpd_ps (_mm256_sub_pd (p1, _mm256_cvtepi32_pd (k1)));
            const __m256 t = _mm256_insertf128_ps (_mm256_castps128_ps256 (t0), t1, 1);
            const __m256i k = _mm256_inserti128_si256 (_mm256_castsi128_si256 (k0), k1, 1);

            // What these samples' successors read a chunk later, asked for between the arithmetic
            // as the AVX-512 kernel does: each stretch of frames once, as the reads reach it.
            if constexpr (Forward)
                for (const int reach = std::min (_mm256_extract_epi32 (k, 7) + 2 + ahead, last); next <= reach; next += 16)
                {
                    _mm_prefetch ((const char*) (srcL + next), _MM_HINT_T0);
                    if (Stereo)
                        _mm_prefetch ((const char*) (srcR + next), _MM_HINT_T0);
                }
            else
                for (const int reach = std::max (_mm256_extract_epi32 (k, 7) - 1 + ahead, last); next >= reach; next -= 16)
                {
                    _mm_prefetch ((const char*) (srcL + next), _MM_HINT_T0);
                    if (Stereo)
                        _mm_prefetch ((const char*) (srcR + next), _MM_HINT_T0);
                }

            // window: f = age·scale; i = min(int f, 1023) (f is never negative, so limiting f to
            // 1023 first gives the same index); w = T[i] + (f - i)·(T[i+1] - T[i]), times the level
            const __m256 f = _mm256_mul_ps (_mm256_cvtepi32_ps (ages), vscale);
            ages = _mm256_add_epi32 (ages, _mm256_set1_epi32 (8));
            const __m256i wi = _mm256_cvttps_epi32 (_mm256_min_ps (f, top));
            // The indices rise with the age: when the eight lie within eight entries, two loads
            // and a permute pick them out (two broadcasts when they share one segment, as long
            // drops mostly do); the gathers only for drops short enough to skip through the table.
            const int wiFirst = _mm256_cvtsi256_si32 (wi);
            const int wiLast = _mm256_extract_epi32 (wi, 7);
            __m256 w0, w1;
            if (wiFirst == wiLast)
            {
                w0 = _mm256_set1_ps (table[wiFirst]);
                w1 = _mm256_set1_ps (table[wiFirst + 1]);
            }
            else if (const int wiBase = std::min (wiFirst, 1016); wiLast - wiBase < 8)
            {
                const __m256i at = _mm256_sub_epi32 (wi, _mm256_set1_epi32 (wiBase));
                w0 = _mm256_permutevar8x32_ps (_mm256_loadu_ps (table + wiBase), at);
                w1 = _mm256_permutevar8x32_ps (_mm256_loadu_ps (table + wiBase + 1), at);
            }
            else
            {
                w0 = _mm256_i32gather_ps (table, wi, 4);
                w1 = _mm256_i32gather_ps (table + 1, wi, 4);
            }
            const __m256 w = windowWeightOf (w0, w1, _mm256_sub_ps (f, _mm256_cvtepi32_ps (wi)),
                                             _mm256_loadu_ps (level + i));
            if constexpr (Reads == 0)
            {
                _mm256_store_si256 ((__m256i*) first, _mm256_sub_epi32 (k, one));
                const __m256 yl = interpolate8 (srcL, first, t);
                addToBuses (busL + i, busR + i, yl, Stereo ? interpolate8 (srcR, first, t) : yl, gl, gr, w);
            }
            else
            {
                // every lane's first tap k - 1 as an offset from the lowest one's
                const __m256i lowest = _mm256_permutevar8x32_epi32 (k, lowestLane);
                const int base = _mm256_cvtsi256_si32 (lowest) - 1;
                const __m256i seven = _mm256_set1_epi32 (7);
                __m256i o[4];
                __m256 high[4];
                o[0] = _mm256_sub_epi32 (k, lowest);
                for (int j = 0; j < 4; ++j)
                {
                    if (j > 0)
                        o[j] = _mm256_add_epi32 (o[j - 1], one);
                    high[j] = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (o[j], seven));
                }
                const __m256 yl = Window8<Reads> (srcL, base).interpolate (o, high, t);
                addToBuses (busL + i, busR + i, yl,
                            Stereo ? Window8<Reads> (srcR, base).interpolate (o, high, t) : yl, gl, gr, w);
            }
        }
        return i;
    }

    // A span on the AVX2 path, for spans whose taps all lie inside 0..frames-1 (returns false
    // otherwise, having changed nothing). Eight samples' taps reach over 7·|step| + 4 frames:
    // whole loads where that fits in one or two (and the loads stay inside the source for the
    // whole span), the transpose otherwise; the last few samples one at a time.
    template <bool Stereo>
    __attribute__ ((target ("avx2")))
    bool renderSpanAvx2 (const DropSpan& span) noexcept
    {
        const double r0 = span.readPos, step = span.step;
        const int count = span.count, frames = span.frames;
        const double rLast = r0 + (double) (count - 1) * step;
        const double lo = std::min (r0, rLast), hi = std::max (r0, rLast);
        if (! (lo >= 1.0) || ! (hi < (double) frames) || (int) hi + 2 >= frames)
            return false;

        const double pace = std::abs (step);
        const int highestBase = (int) hi - 1;
        const int reads = pace <= 0.5 && highestBase + 8 <= frames ? 1
                        : pace <= 1.5 && highestBase + 16 <= frames ? 2 : 0;
        int done;
        if (step >= 0.0)
            done = reads == 1 ? renderEightsReading<Stereo, 1, true> (span)
                 : reads == 2 ? renderEightsReading<Stereo, 2, true> (span) : renderEightsReading<Stereo, 0, true> (span);
        else
            done = reads == 1 ? renderEightsReading<Stereo, 1, false> (span)
                 : reads == 2 ? renderEightsReading<Stereo, 2, false> (span) : renderEightsReading<Stereo, 0, false> (span);
        if (done < count)
            renderInside<Stereo> (span.left, span.right, r0, step, span.age, span.scale, span.table, span.level,
                                  span.gainLeft, span.gainRight, span.busL, span.busR, span.from, done, count);
        return true;
    }
#else
 #define VORN_ENGINE_AVX2 0
#endif

#if VORN_ENGINE_SSE
    // Asks for the frames a drop reads in the next chunk, into the second-level cache (the
    // first holds too few for a couple of hundred drops): each drop reads a fresh stretch every
    // chunk, too many streams for the hardware to foresee, and the reads would wait on memory.
    inline void prefetchSpan (const Source& src, bool stereo, double readPos, double step, int n) noexcept
    {
        const double end = readPos + (double) n * step;
        const int a = (int) std::max (0.0, std::min (readPos, end) - 1.0);
        const int b = (int) std::min ((double) src.frames - 1.0, std::max (readPos, end) + 2.0);
        for (int i = a; i < b + 16; i += 16)
        {
            _mm_prefetch ((const char*) (src.left + std::min (i, b)), _MM_HINT_T1);
            if (stereo)
                _mm_prefetch ((const char*) (src.right + std::min (i, b)), _MM_HINT_T1);
        }
    }
#endif
}

void Engine::moveLight (const CallValues& cv) noexcept
{
    // frost and the scan phase have already moved for this sample (process).
    const double c = fractionalPart ((double) cv.positionRow + scanPhase);
    if (frost <= 0.0f)
    {
        frozenPosition = c;
        position = (float) c;
        return;
    }
    double d = frozenPosition - c;
    d -= std::round (d);
    position = (float) fractionalPart (c + (double) frost * d);
}

std::uint32_t Engine::holdSteadyEnvelopes (int n) noexcept
{
    // Voices change state between calls; inside one only the attack and the release move.
    std::uint32_t moving = 0;
    for (int i = 0; i < kNumVoices; ++i)
    {
        const auto& v = voices[(size_t) i];
        if (v.state == envelope::attack || v.state == envelope::release)
            moving |= 1u << i;
        else
            std::fill (levelCurves[i], levelCurves[i] + n, v.level);
    }
    return moving;
}

void Engine::advanceEnvelopes (const CallValues& cv, int sampleIndex, std::uint32_t moving) noexcept
{
    for (int i = 0; moving != 0; ++i, moving >>= 1)
    {
        if ((moving & 1u) == 0)
            continue;
        auto& v = voices[(size_t) i];
        switch (v.state)
        {
            case envelope::attack:
                v.level += cv.attackStep;
                if (v.level >= 1.0f)
                {
                    v.level = 1.0f;
                    v.state = envelope::sustain;
                }
                break;
            case envelope::release:
                v.level -= cv.releaseStep;
                if (v.level <= 0.0f)
                {
                    v.level = 0.0f;
                    v.state = envelope::idle;
                    v.note = -1;
                }
                break;
            default:
                break;
        }
        levelCurves[i][sampleIndex] = v.level;
    }
}

void Engine::endDrop (Drop& drop) noexcept
{
    drop.active = false;
    drop.startOffset = 0;
    --activeDrops;
}

void Engine::renderDrops (int n) noexcept
{
    float* busL = dropBus[0].data();
    float* busR = dropBus[1].data();
    std::fill (busL, busL + n, 0.0f);
    std::fill (busR, busR + n, 0.0f);

    if (activeDrops <= 0)
        return;

    // The sound each thread holds, and the live ring, looked up once for all the drops.
    struct Held
    {
        Source src {};
        bool stereo = true;
        bool sounds = false;
    };
    std::array<Held, kNumSlots + 1> held;
    for (int i = 0; i < kNumSlots; ++i)
    {
        const Sample* s = activeSlots[(size_t) i].get();
        auto& h = held[(size_t) i];
        h.sounds = s != nullptr && s->buffer.getNumSamples() > 0 && s->buffer.getNumChannels() > 0;
        if (! h.sounds)
            continue;
        h.stereo = s->buffer.getNumChannels() > 1;
        h.src = { s->buffer.getReadPointer (0), s->buffer.getReadPointer (h.stereo ? 1 : 0), s->buffer.getNumSamples() };
    }
    held[kNumSlots] = { { liveLeft.data(), liveRight.data(), liveLength }, true, true };
    const VectorPath path = vectorPath();

    for (size_t index = 0; index < drops.size(); ++index)
    {
        auto& d = drops[index];
        if (! d.active)
            continue;

        const Held& h = held[d.live ? (size_t) kNumSlots : (size_t) d.slot];
        if (! h.sounds)
        {
            endDrop (d);
            continue;
        }
        const Source& src = h.src;
        const bool stereo = h.stereo;

        const float* level = levelCurves[d.stream >= 0 ? d.stream : kNumVoices];
        const int from = d.startOffset;
        const int count = std::min (n - from, d.length - d.age);
        if (count > 0)
        {
            const float scale = 1024.0f / (float) d.length;
            const float* table = windows[d.shape];
            bool done = false, askedAhead = false;
            if (path >= VectorPath::avx2)
            {
                DropSpan span { src.left, src.right, src.frames, stereo, d.readPos, d.step, d.age, scale, table, level,
                                d.gainLeft, d.gainRight, busL, busR, from, count };
                if (path >= VectorPath::avx512)
                    done = renderDropSpanAvx512 (span);
#if VORN_ENGINE_AVX2
                if (! done)
                    done = stereo ? renderSpanAvx2<true> (span) : renderSpanAvx2<false> (span);
#endif
                askedAhead = done;
                if (done)
                    d.readPos = wrapPosition (d.readPos + (double) count * d.step, (double) src.frames);
            }
#if VORN_ENGINE_SSE
            if (! done && path >= VectorPath::sse2)
                done = stereo
                    ? renderSpanVector<true> (renderFours<true>, src, d.readPos, d.step, d.age, scale, table, level,
                                              d.gainLeft, d.gainRight, busL, busR, from, count)
                    : renderSpanVector<false> (renderFours<false>, src, d.readPos, d.step, d.age, scale, table, level,
                                               d.gainLeft, d.gainRight, busL, busR, from, count);
#endif
            if (! done)
                d.readPos = stereo
                ? renderSpan<true> (src, d.readPos, d.step, d.age, scale, table, level, d.gainLeft, d.gainRight,
                                    busL, busR, from, count)
                : renderSpan<false> (src, d.readPos, d.step, d.age, scale, table, level, d.gainLeft, d.gainRight,
                                     busL, busR, from, count);
            d.age += count;
#if VORN_ENGINE_SSE
            // The AVX-512 and AVX2 loops ask for a full chunk's next frames themselves, spread over the loop.
            if (! (askedAhead && count == n))
                prefetchSpan (src, stereo, d.readPos, d.step, n);
#endif
        }

        // A drop whose age reached its length ends at the next sample it would render.
        if (d.age >= d.length && from + std::max (count, 0) < n)
        {
            endDrop (d);
            continue;
        }
        d.startOffset = 0;

        const bool streamSilent = d.stream >= 0 ? voices[(size_t) d.stream].state == envelope::idle : mainLevel <= 0.0f;
        if (level[n - 1] <= 0.0f && streamSilent)
            endDrop (d);
    }
}

} // namespace vorn::tessiva
