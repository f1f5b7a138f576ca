// Mixer, live ring, audition voice, take recorder, limiter and display block.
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

void Engine::takeRecordCommand() noexcept
{
    // The new state is published before the command word is cleared, and a command written
    // after our read is left for the next call (compare-exchange), so no take is lost.
    int cmd = recordCommand.load (std::memory_order_acquire);
    if (cmd == 0)
        return;

    switch (cmd)
    {
        case 1:
        case 2:
            recordInput = cmd == 1;
            recordCount.store (0, std::memory_order_relaxed);
            recordPeak = 0.0f;
            recordState.store (cmd == 1 ? 1 : 2, std::memory_order_release);
            break;
        case 3:
        {
            const int state = recordState.load (std::memory_order_relaxed);
            if (state == 1 || state == 2)
                recordState.store (recordCount.load (std::memory_order_relaxed) >= 65 ? 3 : 0,
                                   std::memory_order_release);
            break;
        }
        case 4:
            recordState.store (0, std::memory_order_release);
            break;
        default:
            break;
    }
    recordCommand.compare_exchange_strong (cmd, 0, std::memory_order_acq_rel);
}

void Engine::recordSample (float inLeft, float inRight, float auditionLeft, float auditionRight) noexcept
{
    int state = recordState.load (std::memory_order_relaxed);
    if (state != 1 && state != 2)
        return;

    if (state == 1)
    {
        if (! recordInput)
            return;
        if (std::abs (inLeft) + std::abs (inRight) > 0.004f)
        {
            state = 2;
            recordState.store (2, std::memory_order_release);
        }
        else
        {
            return;
        }
    }

    const int count = recordCount.load (std::memory_order_relaxed);
    const int size = (int) std::min (recordLeft.size(), recordRight.size());
    if (count >= size)
    {
        recordState.store (3, std::memory_order_release);
        return;
    }
    const float left = recordInput ? inLeft : auditionLeft;
    const float right = recordInput ? inRight : auditionRight;
    recordLeft[(size_t) count] = left;
    recordRight[(size_t) count] = right;
    recordPeak = std::max ({ std::abs (left), std::abs (right), 0.99995f * recordPeak });
    recordCount.store (count + 1, std::memory_order_release);
    if (count + 1 >= size)
        recordState.store (3, std::memory_order_release);
}

namespace
{
    // Linear read of frames i and i + 1 of a sound; false when the position is outside.
    inline bool readAudition (const Sample& s, double pos, float& left, float& right) noexcept
    {
        const int frames = s.buffer.getNumSamples();
        if (! (pos >= 0.0) || pos >= (double) frames)
            return false;
        const int i = (int) pos;
        if (i + 1 >= frames)
            return false;
        const float t = (float) (pos - (double) i);
        const float* l = s.buffer.getReadPointer (0);
        const float* r = s.buffer.getReadPointer (s.buffer.getNumChannels() > 1 ? 1 : 0);
        left = l[i] + t * (l[i + 1] - l[i]);
        right = r[i] + t * (r[i + 1] - r[i]);
        return true;
    }
}

void Engine::auditionPair (float& left, float& right) noexcept
{
    left = right = 0.0f;
    const bool currentOn = holdsSound (auditionCurrent);
    const bool previousOn = holdsSound (auditionPrevious);
    if (! currentOn && ! previousOn)
        return;

    auditionFade = std::min (auditionFade + (float) (1.0 / (0.015 * sampleRate)), 1.0f);

    if (currentOn)
    {
        const Sample& s = *auditionCurrent;
        float l, r;
        if (readAudition (s, auditionPosition, l, r))
        {
            left += l * auditionFade;
            right += r * auditionFade;
        }
        if (auditionPosition < (double) s.buffer.getNumSamples())
            auditionPosition += s.sampleRate / sampleRate;
        if (auditionPosition >= (double) s.buffer.getNumSamples())
            handBack (auditionCurrent);
    }

    if (previousOn)
    {
        const Sample& s = *auditionPrevious;
        float l, r;
        if (readAudition (s, auditionPreviousPosition, l, r))
        {
            left += l * (1.0f - auditionFade);
            right += r * (1.0f - auditionFade);
        }
        if (auditionPreviousPosition < (double) s.buffer.getNumSamples())
            auditionPreviousPosition += s.sampleRate / sampleRate;
        if (auditionFade >= 1.0f || auditionPreviousPosition >= (double) s.buffer.getNumSamples())
            handBack (auditionPrevious);
    }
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

    for (int j = 0; j < n; ++j)
    {
        mixSmoothed += 0.002f * (targetMix - mixSmoothed);
        gainSmoothed += 0.002f * (targetGain - gainSmoothed);
        widthSmoothed += 0.002f * (targetWidth - widthSmoothed);

        float L = wetL[j], R = wetR[j];
        lowCutLeft = L + c * (lowCutLeft - L);
        L -= lowCutLeft;
        lowCutRight = R + c * (lowCutRight - R);
        R -= lowCutRight;

        const float mid = (L + R) * 0.5f;
        const float side = (L - R) * 0.5f * widthSmoothed;
        L = (mid + side) * mixSmoothed;
        R = (mid - side) * mixSmoothed;

        const float l = dryL[j], r = dryR[j];
        if (dryOn)
        {
            L += l * (1.0f - mixSmoothed);
            R += r * (1.0f - mixSmoothed);
        }
        L *= gainSmoothed;
        R *= gainSmoothed;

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

        L = limit (L);
        R = limit (R);

        if (outR != nullptr)
        {
            outL[j] = L;
            outR[j] = R;
        }
        else
        {
            outL[j] = (L + R) * 0.5f;
        }
        blockOutputPeak = std::max ({ blockOutputPeak, std::abs (L), std::abs (R) });
    }
}

void Engine::fillSnapshot (const ParamValues& values, const CallValues& cv) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (snapshotLock);
    if (! lock.isLocked())
        return;

    auto& s = snapshot;
    int count = 0;
    for (const auto& d : drops)
    {
        if (count >= kSnapshotDrops)
            break;
        if (! d.active)
            continue;
        auto& out = s.drops[(size_t) count++];
        if (d.live)
        {
            const double z = (double) liveLength;
            double back = (double) liveWrite - d.readPos;
            back -= std::floor (back / z) * z;
            if (back >= z)
                back = 0.0;
            out.position = (float) (1.0 - back / z);
        }
        else
        {
            const auto& sample = activeSlots[(size_t) d.slot];
            if (holdsSound (sample))
            {
                const double p = d.readPos / (double) std::max (sample->buffer.getNumSamples(), 1);
                const double f = p - std::floor (p);
                out.position = (float) (f < 1.0 ? f : 0.0);
            }
            else
            {
                out.position = 0.0f;
            }
        }
        const float x = std::clamp ((float) d.age / (float) std::max (d.length, 1), 0.0f, 1.0f);
        const float streamLevel = d.stream >= 0 ? voices[(size_t) d.stream].level : mainLevel;
        out.level = (std::abs (d.gainLeft) + std::abs (d.gainRight)) * windowValue (d.shape, x) * streamLevel * 1.25f;
        out.start = d.startFraction;
        out.length = d.spanFraction;
        out.pitch = d.pitch;
        out.pan = d.pan;
        out.reversed = d.reversed;
        out.thread = d.slot;
    }
    s.dropCount = count;
    s.livePeaks = livePeaks;
    s.liveWrite = (float) liveWrite / (float) std::max (liveLength, 1);
    s.playPosition = position;
    s.spray = (1.0f - frost) * values[row::spray];
    s.sizeFraction = (float) ((double) values[row::size] * 0.001 * sampleRate / std::max (cv.scanLength, 1.0));
    s.freeze = frost;
    s.outputPeak = outputPeak;
    s.inputPeak = inputPeak;
    s.tone = values[row::colorOn] >= 0.5f ? (float) (std::log ((double) values[row::tone] / 200.0) / std::log (100.0))
                                        : 1.0f;
    s.live = cv.live ? 1 : 0;
    int voicesActive = 0;
    for (const auto& v : voices)
        voicesActive += v.state != 0 ? 1 : 0;
    s.keyVoices = voicesActive;
    s.sounding = activeDrops;
    s.activeDrops = activeDrops;
    s.forming = cv.keysOn ? voicesActive > 0 : mainLevel > 0.0f;
    s.hasSound = cv.hasSource;
    s.seconds = cv.scanLength / sampleRate;
    s.thread = values[row::thread];
    for (int i = 0; i < kNumSlots; ++i)
        s.loaded[(size_t) i] = holdsSound (activeSlots[(size_t) i]);
    s.recordState = recordState.load (std::memory_order_acquire);
    s.recordSeconds = (float) ((double) recordCount.load (std::memory_order_relaxed) / sampleRate);
    s.recordPeak = recordPeak;
    s.auditioning = auditionCurrent != nullptr;
    s.dropsSpawned = dropsSpawned;
}

} // namespace vorn::tessiva
