// Mixer, live ring and limiter.
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{

void Engine::writeLiveRing (float left, float right) noexcept
{
    const int w = liveWrite;
    liveLeft[(size_t) w] = left;
    liveRight[(size_t) w] = right;

    // Bin b holds the positions w with w·kNumPeaks / length = b; its bounds are worked out only
    // when the write position leaves it, not with two divisions a sample.
    if (w < liveBinStart || w >= liveBinEnd)
    {
        const auto length = (std::int64_t) liveLength;
        liveBin = (int) ((std::int64_t) w * kNumPeaks / length);
        liveBinStart = (int) (((std::int64_t) liveBin * length + kNumPeaks - 1) / kNumPeaks);
        liveBinEnd = (int) (((std::int64_t) (liveBin + 1) * length + kNumPeaks - 1) / kNumPeaks);
    }
    const int bin = liveBin;
    const bool entered = w == liveBinStart;
    const float before = entered ? 0.0f : livePeaks[(size_t) bin];
    livePeaks[(size_t) bin] = std::max ({ std::abs (left), std::abs (right), before });

    liveWrite = w + 1 < liveLength ? w + 1 : 0;
    ++liveWritten;
}

float Engine::limit (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.89f)
        return x;
    const float y = 0.89f + 0.11f * std::tanh ((a - 0.89f) / 0.11f);
    return x < 0.0f ? -y : y;
}

void Engine::mixAndOutput (const ParamValues& values, juce::AudioBuffer<float>& io, int offset, int n,
                           float& blockOutputPeak) noexcept
{
    const double sr = sampleRate;
    const float c = (float) std::exp (-2.0 * 3.14159265358979323846 * (double) values[row::lowCut] / sr);
    const float volume = values[row::output];
    const float targetGain = volume > -100.0f ? std::pow (10.0f, volume / 20.0f) : 0.0f;
    const float targetMix = values[row::mix];
    const float targetWidth = values[row::width];
    const bool dryOn = values[row::dryOn] >= 0.5f;

    if (mixSmoothed < 0.0f)
    {
        mixSmoothed = targetMix;
        gainSmoothed = targetGain;
        widthSmoothed = targetWidth;
    }

    const float* wetL = dropBus[0].data();
    const float* wetR = dropBus[1].data();
    const float* dryL = inputCopy[0].data();
    const float* dryR = inputCopy[1].data();
    const int numChannels = io.getNumChannels();
    float* outL = io.getWritePointer (0, offset);
    float* outR = numChannels > 1 ? io.getWritePointer (1, offset) : nullptr;

    // Neither can start inside the sub-block (both begin at the start of a call), so when idle
    // at its start they are idle throughout.
    const bool auditioning = holdsSound (auditionCurrent) || holdsSound (auditionPrevious);
    const int takeState = recordState.load (std::memory_order_relaxed);
    const bool recording = takeState == 1 || takeState == 2;

    // A smoother whose step no longer moves it stays where it is for the whole sub-block (its
    // target holds), so once all three rest, the sub-block skips them with the same bits.
    const auto rests = [] (float smoothed, float target) { return smoothed + 0.002f * (target - smoothed) == smoothed; };
    const bool settled = rests (mixSmoothed, targetMix) && rests (gainSmoothed, targetGain)
                         && rests (widthSmoothed, targetWidth);

    // The filter and smoother states in locals for the loop: the output stores could alias the
    // members, which would then go through memory on every sample.
    float lowLeft = lowCutLeft, lowRight = lowCutRight;
    float mixNow = mixSmoothed, gainNow = gainSmoothed, widthNow = widthSmoothed;
    float peak = blockOutputPeak;
    const auto keepState = [&]
    {
        lowCutLeft = lowLeft;
        lowCutRight = lowRight;
        mixSmoothed = mixNow;
        gainSmoothed = gainNow;
        widthSmoothed = widthNow;
        blockOutputPeak = peak;
    };

    for (int j = 0; j < n; ++j)
    {
        if (! settled)
        {
            mixNow += 0.002f * (targetMix - mixNow);
            gainNow += 0.002f * (targetGain - gainNow);
            widthNow += 0.002f * (targetWidth - widthNow);
        }

        float L = wetL[j], R = wetR[j];
        lowLeft = L + c * (lowLeft - L);
        L -= lowLeft;
        lowRight = R + c * (lowRight - R);
        R -= lowRight;

        const float mid = (L + R) * 0.5f;
        const float side = (L - R) * 0.5f * widthNow;
        L = (mid + side) * mixNow;
        R = (mid - side) * mixNow;

        const float l = dryL[j], r = dryR[j];
        if (dryOn)
        {
            L += l * (1.0f - mixNow);
            R += r * (1.0f - mixNow);
        }
        L *= gainNow;
        R *= gainNow;

        float voiceL = 0.0f, voiceR = 0.0f;
        if (auditioning)
            auditionPair (voiceL, voiceR);
        L += 0.8f * voiceL;
        R += 0.8f * voiceR;

        if (recording)
            recordSample (l, r, voiceL, voiceR);

        // Finiteness is tested before the limiter (which would map an infinity to 1): reset once
        // and output silence for the rest of this sub-block; the smoothers restart from their
        // targets at the next one.
        if (! std::isfinite (L) || ! std::isfinite (R))
        {
            keepState();
            reset();
            for (int k = j; k < n; ++k)
            {
                outL[k] = 0.0f;
                if (outR != nullptr)
                    outR[k] = 0.0f;
                if (k > j)
                    recordSample (dryL[k], dryR[k], 0.0f, 0.0f);
            }
            return;
        }

        // Below the knee the limiter passes the sample as it is.
        L = std::abs (L) <= 0.89f ? L : limit (L);
        R = std::abs (R) <= 0.89f ? R : limit (R);

        if (outR != nullptr)
        {
            outL[j] = L;
            outR[j] = R;
        }
        else
        {
            outL[j] = (L + R) * 0.5f;
        }
        peak = std::max ({ peak, std::abs (L), std::abs (R) });
    }
    keepState();
}

} // namespace vorn::tessiva
