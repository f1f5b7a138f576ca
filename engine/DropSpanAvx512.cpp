// The AVX-512 drop kernel. Built with -ffp-contract=off: a fused multiply-add would round once
// where the scalar loop rounds twice, and change the bits.
#include "engine/DropSpan.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 // GCC 12's AVX-512 headers start some casts from an undefined register and warn about it.
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
 #define VORN_DROP_AVX512 1
#else
 #define VORN_DROP_AVX512 0
#endif

namespace vorn::tessiva
{

#if VORN_DROP_AVX512
 #define VORN_AVX512 __attribute__ ((target ("avx512f,avx512dq")))

namespace
{
    VORN_AVX512 inline __mmask16 lowLanes (int n) noexcept
    {
        return n >= 16 ? (__mmask16) 0xffff : n <= 0 ? (__mmask16) 0 : (__mmask16) ((1u << n) - 1u);
    }

    // x[lo + o] for sixteen offsets o in 0..16·Loads-1, out of whole loads by permutes (cheaper
    // than a gather). The masked loads read nothing at or past x[end].
    template <int Loads>
    struct Reader
    {
        __m512 v[Loads];

        VORN_AVX512 Reader (const float* x, int lo, int end) noexcept
        {
            const float* p = x + lo;
            const int left = end - lo;
            if (left >= 16 * Loads)
                for (int i = 0; i < Loads; ++i)
                    v[i] = _mm512_loadu_ps (p + 16 * i);
            else
                for (int i = 0; i < Loads; ++i)
                    v[i] = _mm512_maskz_loadu_ps (lowLanes (left - 16 * i), p + 16 * i);
        }

        VORN_AVX512 __m512 operator() (__m512i o) const noexcept
        {
            if constexpr (Loads == 1)
                return _mm512_permutexvar_ps (o, v[0]);
            if constexpr (Loads == 2)
                return _mm512_permutex2var_ps (v[0], o, v[1]);
            // pairs of loads by permutes, then the pair by the offset's bits 5 and 6
            const __mmask16 odd = _mm512_test_epi32_mask (o, _mm512_set1_epi32 (32));
            const __m512 low = _mm512_mask_blend_ps (odd, _mm512_permutex2var_ps (v[0], o, v[1]),
                                                     _mm512_permutex2var_ps (v[2], o, v[3]));
            if constexpr (Loads == 4)
                return low;
            __m512 high = _mm512_permutex2var_ps (v[4], o, v[5]);
            if constexpr (Loads == 8)
                high = _mm512_mask_blend_ps (odd, high, _mm512_permutex2var_ps (v[6], o, v[7]));
            return _mm512_mask_blend_ps (_mm512_test_epi32_mask (o, _mm512_set1_epi32 (64)), low, high);
        }
    };

    // The Hermite read of sixteen samples whose tap x[k-1] sits at offset o of the reader.
    template <typename Taps>
    VORN_AVX512 inline __m512 interpolate (const Taps& x, __m512i o, __m512 t) noexcept
    {
        const __m512i one = _mm512_set1_epi32 (1);
        const __m512i o1 = _mm512_add_epi32 (o, one);
        const __m512i o2 = _mm512_add_epi32 (o1, one);
        const __m512i o3 = _mm512_add_epi32 (o2, one);
        const __m512 xm1 = x (o), x0 = x (o1), x1 = x (o2), x2 = x (o3);
        const __m512 half = _mm512_set1_ps (0.5f);
        const __m512 c1 = _mm512_mul_ps (half, _mm512_sub_ps (x1, xm1));
        const __m512 v = _mm512_sub_ps (x0, x1);
        const __m512 s = _mm512_add_ps (c1, v);
        const __m512 a = _mm512_add_ps (_mm512_add_ps (s, v), _mm512_mul_ps (half, _mm512_sub_ps (x2, x0)));
        const __m512 b = _mm512_add_ps (s, a);
        return _mm512_add_ps (_mm512_mul_ps (_mm512_add_ps (_mm512_mul_ps (_mm512_sub_ps (_mm512_mul_ps (a, t), b), t), c1), t), x0);
    }

    // Window entries for short drops, whose sixteen samples cross more of the table than two loads hold.
    struct WindowGather
    {
        const float* table;
        VORN_AVX512 __m512 operator() (__m512i o) const noexcept { return _mm512_i32gather_ps (o, table, 4); }
    };

    // The scalar loop's frame index of sample i.
    inline int frameAt (double r0, double step, int i) noexcept { return (int) (r0 + (double) i * step); }

    // TapLoads: 2 while sixteen samples' taps span at most 32 frames, 4, 6 or 8 up to 64, 96 or
    // 128 (steps up to about 8; wider ones are left to the AVX2 path). WindowLoads: 1 or
    // 2 while their window entries span at most 16 or 32, 0 to gather them.
    template <bool Stereo, int TapLoads, int WindowLoads>
    VORN_AVX512 void renderSpan (const DropSpan& s) noexcept
    {
        // Everything the loop needs, held in locals: the stores into the buses could otherwise
        // alias the span's fields and have them read again for every sixteen samples.
        constexpr int tableEnd = 1025;
        const float* const left = s.left;
        const float* const right = s.right;
        const int frames = s.frames;
        const float* const table = s.table;
        const float* const level = s.level + s.from;
        float* const busL = s.busL + s.from;
        float* const busR = s.busR + s.from;
        const int count = s.count;
        const double r0 = s.readPos, step = s.step;
        const bool forward = step >= 0.0;
        // Frames between a sample's read and its successor's one chunk later.
        const int ahead = (int) ((double) count * step);
        // Lines a group of sixteen samples moves on by, and one for where it straddles.
        const int fresh = std::min (TapLoads, (int) (16.0 * std::abs (step)) / 16 + 1);
        const __m512 gl = _mm512_set1_ps (s.gainLeft), gr = _mm512_set1_ps (s.gainRight);
        const __m512 vscale = _mm512_set1_ps (s.scale);
        const __m512 top = _mm512_set1_ps (1023.0f);
        const __m512d vr0 = _mm512_set1_pd (r0), vstep = _mm512_set1_pd (step);
        const __m512i ages = _mm512_add_epi32 (_mm512_set1_epi32 (s.age),
                                               _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        // The samples' indices i + lane as doubles: whole numbers, so adding 16 is exact.
        __m512d n0 = _mm512_setr_pd (0, 1, 2, 3, 4, 5, 6, 7), n1 = _mm512_setr_pd (8, 9, 10, 11, 12, 13, 14, 15);
        const __m512d sixteen = _mm512_set1_pd (16.0);

        const auto sixteenSamples = [&] (int i, auto wholeTag) VORN_AVX512
        {
            constexpr bool whole = decltype (wholeTag)::value;
            const int last = whole ? 15 : count - i - 1;
            const __mmask16 active = whole ? (__mmask16) 0xffff : lowLanes (last + 1);

            // positions p = r0 + i·step; k = int p; t = p - k
            const __m512d p0 = _mm512_add_pd (vr0, _mm512_mul_pd (n0, vstep));
            const __m512d p1 = _mm512_add_pd (vr0, _mm512_mul_pd (n1, vstep));
            const __m256i k0 = _mm512_cvttpd_epi32 (p0);
            const __m256i k1 = _mm512_cvttpd_epi32 (p1);
            const __m256 t0 = _mm512_cvtpd_ps (_mm512_sub_pd (p0, _mm512_cvtepi32_pd (k0)));
            const __m256 t1 = _mm512_cvtpd_ps (_mm512_sub_pd (p1, _mm512_cvtepi32_pd (k1)));
            const __m512 t = _mm512_insertf32x8 (_mm512_castps256_ps512 (t0), t1, 1);
            const __m512i k = _mm512_inserti64x4 (_mm512_castsi256_si512 (k0), k1, 1);

            // positions move one way: the first (forward) or the last sample holds the lowest tap
            const int lo = (forward ? _mm256_cvtsi256_si32 (k0) : frameAt (r0, step, i + last)) - 1;
            const __m512i tap = _mm512_sub_epi32 (k, _mm512_set1_epi32 (lo + 1)); // offset of x[k-1]

            // window: f = age·scale; w = T[i] + (f - i)·(T[i+1] - T[i]), times the level
            const __m512 f = _mm512_mul_ps (_mm512_cvtepi32_ps (_mm512_add_epi32 (ages, _mm512_set1_epi32 (i))), vscale);
            const __m512i wi = _mm512_cvttps_epi32 (_mm512_min_ps (f, top));
            __m512 w0, w1;
            if constexpr (WindowLoads == 0)
            {
                const WindowGather window { table };
                w0 = window (wi);
                w1 = window (_mm512_add_epi32 (wi, _mm512_set1_epi32 (1)));
            }
            else
            {
                const int wiFirst = _mm_cvtsi128_si32 (_mm512_castsi512_si128 (wi));
                const Reader<WindowLoads> window (table, wiFirst, tableEnd);
                const __m512i wo = _mm512_sub_epi32 (wi, _mm512_set1_epi32 (wiFirst));
                w0 = window (wo);
                w1 = window (_mm512_add_epi32 (wo, _mm512_set1_epi32 (1)));
            }
            const __m512 fr = _mm512_sub_ps (f, _mm512_cvtepi32_ps (wi));
            const __m512 lv = whole ? _mm512_loadu_ps (level + i) : _mm512_maskz_loadu_ps (active, level + i);
            const __m512 w = _mm512_mul_ps (_mm512_add_ps (w0, _mm512_mul_ps (fr, _mm512_sub_ps (w1, w0))), lv);

            // The frames these samples' successors read one chunk later, asked for while this
            // chunk's arithmetic runs. Spread over the loop, the requests never queue up in a burst
            // (a couple of hundred drops each start a fresh stretch of source every chunk, too many
            // streams for the hardware to foresee). The first sixteen ask for all they will read,
            // the others only for the lines they move into.
            const int lines = i == 0 ? TapLoads : fresh;
            const int from = i == 0 || ! forward ? lo + ahead : lo + ahead + 16 * (TapLoads - fresh);
            for (int line = 0; line < lines; ++line)
            {
                const int at = std::clamp (from + 16 * line, 0, frames - 1);
                _mm_prefetch ((const char*) (left + at), _MM_HINT_T0);
                if (Stereo)
                    _mm_prefetch ((const char*) (right + at), _MM_HINT_T0);
            }
            const __m512 yl = interpolate (Reader<TapLoads> (left, lo, frames), tap, t);
            const __m512 yr = Stereo ? interpolate (Reader<TapLoads> (right, lo, frames), tap, t) : yl;
            float* bl = busL + i;
            float* br = busR + i;
            if constexpr (whole)
            {
                _mm512_storeu_ps (bl, _mm512_add_ps (_mm512_loadu_ps (bl), _mm512_mul_ps (_mm512_mul_ps (yl, gl), w)));
                _mm512_storeu_ps (br, _mm512_add_ps (_mm512_loadu_ps (br), _mm512_mul_ps (_mm512_mul_ps (yr, gr), w)));
            }
            else
            {
                _mm512_mask_storeu_ps (bl, active, _mm512_add_ps (_mm512_maskz_loadu_ps (active, bl), _mm512_mul_ps (_mm512_mul_ps (yl, gl), w)));
                _mm512_mask_storeu_ps (br, active, _mm512_add_ps (_mm512_maskz_loadu_ps (active, br), _mm512_mul_ps (_mm512_mul_ps (yr, gr), w)));
            }
            n0 = _mm512_add_pd (n0, sixteen);
            n1 = _mm512_add_pd (n1, sixteen);
        };

        int i = 0;
        for (; i + 16 <= count; i += 16)
            sixteenSamples (i, std::true_type {});
        if (i < count)
            sixteenSamples (i, std::false_type {});
    }

    template <bool Stereo, int TapLoads>
    VORN_AVX512 void renderSpanForWindow (const DropSpan& s) noexcept
    {
        // sixteen samples cross at most 15·scale + 1 entries, and read one more
        if (s.scale * 15.0f + 3.0f <= 16.0f)
            renderSpan<Stereo, TapLoads, 1> (s);
        else if (s.scale * 15.0f + 3.0f <= 32.0f)
            renderSpan<Stereo, TapLoads, 2> (s);
        else
            renderSpan<Stereo, TapLoads, 0> (s);
    }

    template <bool Stereo>
    VORN_AVX512 bool renderSpanForStep (const DropSpan& s) noexcept
    {
        // sixteen samples' taps span at most 15·|step| + 1 frames, and three more
        const double span = std::abs (s.step) * 15.0 + 6.0;
        if (span <= 32.0)
            renderSpanForWindow<Stereo, 2> (s);
        else if (span <= 64.0)
            renderSpanForWindow<Stereo, 4> (s);
        else if (span <= 96.0)
            renderSpanForWindow<Stereo, 6> (s);
        else if (span <= 128.0)
            renderSpanForWindow<Stereo, 8> (s);
        else
            return false;
        return true;
    }
}

bool renderDropSpanAvx512 (DropSpan& s) noexcept
{
    const double zd = (double) s.frames;
    const double rLast = s.readPos + (double) (s.count - 1) * s.step;
    const double lo = std::min (s.readPos, rLast), hi = std::max (s.readPos, rLast);
    if (! (lo >= 1.0) || ! (hi < zd) || (int) hi + 2 >= s.frames)
        return false;
    return s.stereo ? renderSpanForStep<true> (s) : renderSpanForStep<false> (s);
}
#else
bool renderDropSpanAvx512 (DropSpan&) noexcept { return false; }
#endif

} // namespace vorn::tessiva
