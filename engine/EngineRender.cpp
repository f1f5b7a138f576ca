// The light, the KEYS envelopes and drop rendering (Part 1.112).
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #include <xmmintrin.h>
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

    inline float hermite (const float* x, int km1, int k, int k1, int k2, float t) noexcept
    {
        const float xm1 = x[km1], x0 = x[k], x1 = x[k1], x2 = x[k2];
        const float c1 = 0.5f * (x1 - xm1);
        const float v = x0 - x1;
        const float s = c1 + v;
        const float a = s + v + 0.5f * (x2 - x0);
        const float b = s + a;
        return ((a * t - b) * t + c1) * t + x0;
    }

    inline int wrapIndex (int i, int z) noexcept
    {
        i %= z;
        return i < 0 ? i + z : i;
    }

    // Renders `count` samples of one drop from bus index `from`; returns the new read position.
    template <bool Stereo>
    double renderSpan (const Source& src, double readPos, double step, int age, float scale,
                       const float* table, const float* level, float gainLeft, float gainRight,
                       float* busL, float* busR, int from, int count) noexcept
    {
        const int z = src.frames;
        const double zd = (double) z;
        const float* srcL = src.left;
        const float* srcR = Stereo ? src.right : src.left;
        double r = readPos;

        for (int j = from; j < from + count; ++j, ++age)
        {
            const float f = (float) age * scale;
            const int wi = std::min ((int) f, 1023);
            const float w = (table[wi] + (f - (float) wi) * (table[wi + 1] - table[wi])) * level[j];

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

            r += step;
            if (r >= zd)
            {
                r -= zd;
                if (r >= zd)
                    r -= std::floor (r / zd) * zd;
            }
            else if (r < 0.0)
            {
                r += zd;
                if (r < 0.0)
                    r -= std::floor (r / zd) * zd;
            }
        }
        return r;
    }

#if VORN_ENGINE_SSE
    // The same arithmetic as renderSpan, in the same order (so the same bits), in two passes:
    // a scalar pass that advances the read position exactly as renderSpan does and stores each
    // sample's window weight, first tap index and fraction; then an SSE pass that reads the four
    // taps of four samples with four unaligned loads, transposes them and interpolates four
    // samples at once. Returns false (nothing rendered, nothing changed) when a tap of the span
    // would fall outside 0..Z-1 without wrapping; renderSpan then renders the span.
    template <bool Stereo>
    bool renderSpanSimd (const Source& src, double& readPos, double step, int age, float scale,
                         const float* table, const float* level, float gainLeft, float gainRight,
                         float* busL, float* busR, int from, int count) noexcept
    {
        alignas (16) float weight[Engine::kSubBlock];
        alignas (16) float frac[Engine::kSubBlock];
        alignas (16) int first[Engine::kSubBlock];

        const int z = src.frames;
        const double zd = (double) z;
        double r = readPos;
        int lowest = z, highest = -1;

        // Positions: the exact per-sample accumulation of renderSpan.
        for (int i = 0; i < count; ++i)
        {
            const int k = (int) r;
            first[i] = k - 1;
            frac[i] = (float) (r - (double) k);
            lowest = std::min (lowest, k);
            highest = std::max (highest, k);

            r += step;
            if (r >= zd)
            {
                r -= zd;
                if (r >= zd)
                    r -= std::floor (r / zd) * zd;
            }
            else if (r < 0.0)
            {
                r += zd;
                if (r < 0.0)
                    r -= std::floor (r / zd) * zd;
            }
        }
        if (lowest < 1 || highest + 2 >= z)
            return false;

        // Window weights, four at a time: f = age·scale; i = min(int f, 1023) (f is never
        // negative, so limiting f to 1023 first gives the same index); w = T[i] + (f - i)·(T[i+1] - T[i]).
        {
            const __m128 vscale = _mm_set1_ps (scale);
            const __m128 top = _mm_set1_ps (1023.0f);
            alignas (16) int index[4];
            int i = 0;
            for (; i + 4 <= count; i += 4)
            {
                const __m128i ages = _mm_add_epi32 (_mm_set1_epi32 (age + i), _mm_setr_epi32 (0, 1, 2, 3));
                const __m128 f = _mm_mul_ps (_mm_cvtepi32_ps (ages), vscale);
                const __m128i wi = _mm_cvttps_epi32 (_mm_min_ps (f, top));
                _mm_store_si128 ((__m128i*) index, wi);
                const __m128 p01 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (table + index[0])),
                                                 (const __m64*) (table + index[1]));
                const __m128 p23 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (table + index[2])),
                                                 (const __m64*) (table + index[3]));
                const __m128 t0 = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (2, 0, 2, 0));
                const __m128 t1 = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (3, 1, 3, 1));
                const __m128 fr = _mm_sub_ps (f, _mm_cvtepi32_ps (wi));
                const __m128 w = _mm_add_ps (t0, _mm_mul_ps (fr, _mm_sub_ps (t1, t0)));
                _mm_store_ps (weight + i, _mm_mul_ps (w, _mm_loadu_ps (level + from + i)));
            }
            for (; i < count; ++i)
            {
                const float f = (float) (age + i) * scale;
                const int wi = std::min ((int) f, 1023);
                weight[i] = (table[wi] + (f - (float) wi) * (table[wi + 1] - table[wi])) * level[from + i];
            }
        }
        const float* srcL = src.left;
        const float* srcR = src.right;
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 gl = _mm_set1_ps (gainLeft), gr = _mm_set1_ps (gainRight);

        auto interpolate = [half] (const float* x, const int* k, __m128 t) noexcept
        {
            __m128 xm1 = _mm_loadu_ps (x + k[0]);
            __m128 x0 = _mm_loadu_ps (x + k[1]);
            __m128 x1 = _mm_loadu_ps (x + k[2]);
            __m128 x2 = _mm_loadu_ps (x + k[3]);
            _MM_TRANSPOSE4_PS (xm1, x0, x1, x2); // now x[k-1], x[k], x[k+1], x[k+2] of the four samples
            const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (x1, xm1));
            const __m128 v = _mm_sub_ps (x0, x1);
            const __m128 s = _mm_add_ps (c1, v);
            const __m128 a = _mm_add_ps (_mm_add_ps (s, v), _mm_mul_ps (half, _mm_sub_ps (x2, x0)));
            const __m128 b = _mm_add_ps (s, a);
            return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_mul_ps (a, t), b), t), c1), t), x0);
        };

        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const __m128 t = _mm_load_ps (frac + i);
            const __m128 w = _mm_load_ps (weight + i);
            const __m128 yl = interpolate (srcL, first + i, t);
            const __m128 yr = Stereo ? interpolate (srcR, first + i, t) : yl;
            float* bl = busL + from + i;
            float* br = busR + from + i;
            _mm_storeu_ps (bl, _mm_add_ps (_mm_loadu_ps (bl), _mm_mul_ps (_mm_mul_ps (yl, gl), w)));
            _mm_storeu_ps (br, _mm_add_ps (_mm_loadu_ps (br), _mm_mul_ps (_mm_mul_ps (yr, gr), w)));
        }
        for (; i < count; ++i)
        {
            const int k = first[i] + 1;
            const float yl = hermite (srcL, k - 1, k, k + 1, k + 2, frac[i]);
            const float yr = Stereo ? hermite (srcR, k - 1, k, k + 1, k + 2, frac[i]) : yl;
            busL[from + i] += yl * gainLeft * weight[i];
            busR[from + i] += yr * gainRight * weight[i];
        }
        readPos = r;
        return true;
    }
#endif

    inline double fractionalPart (double x) noexcept
    {
        const double f = x - std::floor (x);
        return f < 1.0 ? f : 0.0;
    }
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

void Engine::advanceEnvelopes (const CallValues& cv, int sampleIndex) noexcept
{
    for (int i = 0; i < kNumVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        switch (v.state)
        {
            case 1:
                v.level += cv.attackStep;
                if (v.level >= 1.0f)
                {
                    v.level = 1.0f;
                    v.state = 2;
                }
                break;
            case 3:
                v.level -= cv.releaseStep;
                if (v.level <= 0.0f)
                {
                    v.level = 0.0f;
                    v.state = 0;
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

    for (auto& d : drops)
    {
        if (! d.active)
            continue;

        Source src {};
        bool stereo = true;
        if (d.live)
        {
            src = { liveLeft.data(), liveRight.data(), liveLength };
        }
        else
        {
            const Sample* s = activeSlots[(size_t) d.slot].get();
            if (s == nullptr || s->buffer.getNumSamples() <= 0 || s->buffer.getNumChannels() <= 0)
            {
                endDrop (d);
                continue;
            }
            stereo = s->buffer.getNumChannels() > 1;
            src = { s->buffer.getReadPointer (0), s->buffer.getReadPointer (stereo ? 1 : 0),
                    s->buffer.getNumSamples() };
        }

        const float* level = levelCurves[d.stream >= 0 ? d.stream : kNumVoices];
        const int from = d.startOffset;
        const int count = std::min (n - from, d.length - d.age);
        if (count > 0)
        {
            const float scale = 1024.0f / (float) d.length;
            const float* table = windows[d.shape];
#if VORN_ENGINE_SSE
            const bool done = ! vectorRendering ? false
                : stereo
                ? renderSpanSimd<true> (src, d.readPos, d.step, d.age, scale, table, level, d.gainLeft, d.gainRight,
                                        busL, busR, from, count)
                : renderSpanSimd<false> (src, d.readPos, d.step, d.age, scale, table, level, d.gainLeft, d.gainRight,
                                         busL, busR, from, count);
#else
            const bool done = false;
#endif
            if (! done)
                d.readPos = stereo
                ? renderSpan<true> (src, d.readPos, d.step, d.age, scale, table, level, d.gainLeft, d.gainRight,
                                    busL, busR, from, count)
                : renderSpan<false> (src, d.readPos, d.step, d.age, scale, table, level, d.gainLeft, d.gainRight,
                                     busL, busR, from, count);
            d.age += count;
        }

        // A drop whose age reached its length ends at the next sample it would render.
        if (d.age >= d.length && from + std::max (count, 0) < n)
        {
            endDrop (d);
            continue;
        }
        d.startOffset = 0;

        const bool streamSilent = d.stream >= 0 ? voices[(size_t) d.stream].state == 0 : mainLevel <= 0.0f;
        if (level[n - 1] <= 0.0f && streamSilent)
            endDrop (d);
    }
}

} // namespace vorn::tessiva
