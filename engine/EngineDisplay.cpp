// The display block: what the editor and the views draw, copied once per process call.
#include "engine/Engine.h"
#include "engine/Phase.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{

void Engine::fillSnapshot (const ParamValues& values, const CallValues& cv) noexcept
{
    // This only tries the lock: when it is held elsewhere, the call leaves the snapshot with its
    // earlier values rather than wait.
    const juce::SpinLock::ScopedTryLockType lock (snapshotLock);
    if (! lock.isLocked())
        return;

    auto& s = snapshot;
    int count = 0;
    for (const auto& d : drops)
    {
        // Past the last active drop (usually early: new drops take the first free slot) the
        // slots are idle.
        if (count >= kSnapshotDrops || count >= activeDrops)
            break;
        if (! d.active)
            continue;
        auto& out = s.drops[(size_t) count++];
        if (d.live)
        {
            const double z = (double) liveLength;
            // The distance behind the write head is wrapped into the ring. With z 48000, liveWrite
            // 1000 and readPos 47000, back goes from -46000 to 2000 and the position becomes
            // 0.958, where 1 is the write head.
            double back = (double) liveWrite - d.readPos;
            back -= std::floor (back / z) * z;
            // A tiny negative distance plus z can round to z itself, which would otherwise show as
            // the oldest position.
            if (back >= z)
                back = 0.0;
            out.position = (float) (1.0 - back / z);
        }
        else
        {
            const auto& sample = activeSlots[(size_t) d.slot];
            if (holdsSound (sample))
            {
                out.position = (float) fractionalPart (d.readPos / (double) std::max (sample->buffer.getNumSamples(), 1));
            }
            else
            {
                out.position = 0.0f;
            }
        }
        const float x = std::clamp ((float) d.age / (float) std::max (d.length, 1), 0.0f, 1.0f);
        // Drops of the main stream carry stream -1, which must not index voices.
        const float streamLevel = d.stream >= 0 ? voices[(size_t) d.stream].level : mainLevel;
        // The window from the table the drops sound with (within a thousandth of the curve), not
        // a cosine for each of up to 64 drops every call.
        const float* table = windows[d.shape];
        const float f = x * (float) kWindowSize;
        // The cap keeps i + 1 within kWindowSize: at x = 1 the fraction becomes 1 and the read
        // lands exactly on that last entry.
        const int i = std::min ((int) f, kWindowSize - 1);
        const float w = table[i] + (f - (float) i) * (table[i + 1] - table[i]);
        out.level = (std::abs (d.gainLeft) + std::abs (d.gainRight)) * w * streamLevel * 1.25f;
        out.start = d.startFraction;
        out.length = d.spanFraction;
        out.pitch = d.pitch;
        out.pan = d.pan;
        out.reversed = d.reversed;
        out.thread = d.slot;
    }
    // Entries from count onwards keep what an earlier call wrote, so a reader must stop at
    // dropCount.
    s.dropCount = count;
    s.livePeaks = livePeaks;
    s.liveWrite = (float) liveWrite / (float) std::max (liveLength, 1);
    s.playPosition = position;
    // Scaled by frost as in spawn, so the spray shown shrinks to nothing at frost 1.
    s.spray = (1.0f - frost) * values[row::spray];
    // Size is in milliseconds: 100 ms at 48000 Hz is 4800 samples, or 0.1 of a scan length of
    // 48000. Pitch is not counted here, unlike in a drop's own spanFraction.
    s.sizeFraction = (float) ((double) values[row::size] * 0.001 * sampleRate / std::max (cv.scanLength, 1.0));
    s.freeze = frost;
    s.outputPeak = outputPeak;
    s.inputPeak = inputPeak;
    // A logarithmic scale: tone 200 gives 0, 2000 gives 0.5 and 20000 gives 1.
    s.tone = values[row::colorOn] >= 0.5f ? (float) (std::log ((double) values[row::tone] / 200.0) / std::log (100.0))
                                        : 1.0f;
    s.live = cv.live ? 1 : 0;
    int voicesActive = 0;
    for (const auto& v : voices)
        voicesActive += v.state != envelope::idle ? 1 : 0;
    s.keyVoices = voicesActive;
    // This counts every active drop, while dropCount stops at kSnapshotDrops.
    s.sounding = activeDrops;
    s.activeDrops = activeDrops;
    // The same test by which startDueDrops picks its streams: a voice that is not idle with keys
    // on, the main level otherwise.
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
