// Drop scheduling and spawning.
#include "engine/Engine.h"
#include "engine/Phase.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{

namespace
{
    constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t kMixA = 0xBF58476D1CE4E5B9ull;
    constexpr std::uint64_t kMixB = 0x94D049BB133111EBull;

    // The result depends only on the step and the stream, not on nextRandom, so playing the same
    // grid steps again skips the same ones.
    double stepHash (std::int64_t step, int streamIndex) noexcept
    {
        const std::uint64_t c = streamIndex < 0 ? 97ull * kMixA : (std::uint64_t) (31 + streamIndex) * kMixA;
        std::uint64_t h = ((std::uint64_t) step * kGolden) ^ c;
        // The shift leaves 24 bits, and the division by 2^24 then keeps the result in 0 to just
        // under 1. A skip threshold of 0 therefore never skips and one of 1 skips every step.
        const std::uint64_t z = ((h ^ (h >> 31)) * kMixB) >> 40;
        return (double) z * (1.0 / 16777216.0);
    }

    // Nearest of 12k + degrees for k = c-1, c, c+1; the first smallest distance wins.
    template <size_t N>
    double nearestInScale (double v, const double (&degrees)[N]) noexcept
    {
        const double c = std::floor (v / 12.0);
        double best = v, bestDistance = std::numeric_limits<double>::max();
        // The neighbouring octaves matter near the edges: 11.5 in the minor scale is nearer to 12,
        // found at dk = 1, than to 10 in its own octave.
        for (int dk = -1; dk <= 1; ++dk)
            for (double degree : degrees)
            {
                const double candidate = 12.0 * (c + dk) + degree;
                const double distance = std::abs (candidate - v);
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    best = candidate;
                }
            }
        return best;
    }

    // Rounds an offset in semitones: below 1 leaves it alone, 1 gives semitones, 2 octaves, and
    // higher values the scales. An offset of 7 with steps 2 becomes 12, since 7 / 12 rounds to 1.
    double quantise (double v, int steps) noexcept
    {
        static constexpr double fifth[] { 0.0, 7.0 };
        static constexpr double minor[] { 0.0, 2.0, 3.0, 5.0, 7.0, 8.0, 10.0 };
        static constexpr double penta[] { 0.0, 3.0, 5.0, 7.0, 10.0 };
        if (steps < 1) return v;
        switch (steps)
        {
            case 1: return std::round (v);
            case 2: return 12.0 * std::round (v / 12.0);
            case 3: return nearestInScale (v, fifth);
            case 4: return nearestInScale (v, minor);
            default: return nearestInScale (v, penta);
        }
    }
}

void Engine::checkGridStep (const CallValues& cv, double ppq) noexcept
{
    // The small addition stops rounding from holding a boundary back: a quotient of 3.9999999999
    // counts as step 4. gridBeats must not be zero.
    const auto step = (std::int64_t) std::floor (ppq / cv.gridBeats + 1e-9);
    // Any change of step passes, so a jump backwards in the song starts bursts too.
    if (step == lastGridStep)
        return;
    lastGridStep = step;

    auto startBurst = [&] (Stream& s, int index)
    {
        if (cv.skipThreshold > stepHash (step, index))
        {
            // A skipped step also cuts off what was left of the burst from the step before.
            s.burstLeft = 0;
            return;
        }
        s.burstLeft = cv.burstCount;
        s.burstInterval = cv.burstInterval;
        // With zero here, runStream's first decrement is already due, so the burst opens without
        // waiting an interval.
        s.countdown = 0.0;
    };

    for (int i = 0; i < kNumVoices; ++i)
        startBurst (voices[(size_t) i], i);
    startBurst (mainStream, -1);
}

void Engine::startDueDrops (const ParamValues& values, const CallValues& cv, int sampleIndex) noexcept
{
    if (! cv.hasSource)
        return;
    if (cv.keysOn)
    {
        // Each voice that is not idle runs its own stream, and its index travels with the drop so
        // that level, note and gain come from the right voice.
        for (int i = 0; i < kNumVoices; ++i)
        {
            auto& v = voices[(size_t) i];
            if (v.state == envelope::idle)
                continue;
            // Most samples only count down, in runStream's arithmetic, without the call.
            if (cv.gridIndex == 0 && v.countdown - 1.0 > 0.0)
                v.countdown -= 1.0;
            else
                runStream (values, cv, v, i, sampleIndex);
        }
    }
    else if (mainLevel > 0.0f)
    {
        runStream (values, cv, mainStream, -1, sampleIndex);
    }
}

void Engine::runStream (const ParamValues& values, const CallValues& cv, Stream& s, int streamIndex,
                        int sampleIndex) noexcept
{
    if (cv.gridIndex == 0)
    {
        s.countdown -= 1.0;
        if (s.countdown <= 0.0)
        {
            // The floor keeps the logarithm finite: -log(0.0001) is about 9.21, so at full chaos a
            // wait is at most 9.21 times freeBase.
            const double u = std::max (nextRandom(), 0.0001);
            const double chaos = cv.chaos;
            // Chaos blends a fixed interval with an exponentially spread one. With chaos 0.5, u
            // 0.5 and freeBase 1000 the wait is (0.5 + 0.693 * 0.5) * 1000, about 847 samples.
            // Adding to the countdown, not setting it, carries over the fraction by which the drop
            // was late.
            s.countdown += ((1.0 - chaos) - std::log (u) * chaos) * cv.freeBase;
            spawn (values, s, streamIndex, position, cv.live, sampleIndex);
        }
    }
    else if (s.burstLeft > 0)
    {
        s.countdown -= 1.0;
        if (s.countdown <= 0.0)
        {
            // The burst is used up before spawn runs, so a drop that finds no free slot is lost,
            // not retried.
            s.burstLeft -= 1;
            s.countdown += s.burstInterval;
            spawn (values, s, streamIndex, position, cv.live, sampleIndex);
        }
    }
}

// Picks a loaded slot at random by weight, or returns -1 when none is loaded, which makes spawn
// give up.
int Engine::chooseThread (const ParamValues& values) noexcept
{
    const double m = std::clamp ((double) values[row::thread], 0.0, 4.0);
    int below = -1, above = -1;
    bool loaded[kNumSlots];
    for (int i = 0; i < kNumSlots; ++i)
    {
        loaded[i] = holdsSound (activeSlots[(size_t) i]);
        if (! loaded[i])
            continue;
        // Below ends as the highest loaded slot at or under m and above as the lowest at or over
        // it, so empty slots between them are bridged.
        if ((double) i <= m)
            below = i;
        if ((double) i >= m && above < 0)
            above = i;
    }
    if (below < 0 && above < 0)
        return -1;

    double w[kNumSlots] {};
    if (below >= 0 && above >= 0 && below != above)
    {
        // With slots 0 and 3 loaded and m = 1.5, l is 0.5 and both are equally likely. The branch
        // condition rules out a zero divisor.
        const double l = (m - below) / (double) (above - below);
        w[below] = 1.0 - l;
        w[above] = l;
    }
    else
    {
        w[below >= 0 ? below : above] = 1.0;
    }
    const int fallback = below >= 0 ? below : above;

    const double v = std::clamp ((double) values[row::weave], 0.0, 1.0);
    double a[kNumSlots] {};
    double total = 0.0;
    for (int i = 0; i < kNumSlots; ++i)
    {
        if (! loaded[i])
            continue;
        const double on = values[(size_t) row::threadLevel (i)] > 0.001f ? 1.0 : 0.0;
        // At weave 0 only the position counts; at 1 every loaded thread that is turned up weighs
        // the same. Position weights 0.75 and 0.25 at weave 0.5 become 0.875 and 0.625 if both
        // threads are up.
        a[i] = w[i] * (1.0 - v) + v * on;
        total += a[i];
    }
    // Reached with weave at 1 and every loaded thread turned down.
    if (total <= 0.0)
        return fallback;

    double r = total * nextRandom();
    for (int i = 0; i < kNumSlots; ++i)
    {
        // The draw is used up weight by weight: with weights 0.875 and 0.625, r = 1 leaves 0.125
        // after the first slot and falls below zero at the second, which is chosen.
        r -= a[i];
        if (a[i] > 0.0 && r < 0.0)
            return i;
    }
    return fallback;
}

void Engine::spawn (const ParamValues& values, Stream& stream, int streamIndex, float lightPosition,
                    bool live, int startOffset)
{
    int slot = 0;
    const Sample* sample = nullptr;
    if (! live)
    {
        slot = chooseThread (values);
        if (slot < 0)
            return;
        sample = activeSlots[(size_t) slot].get();
    }

    // A full pool discards the new drop; no sounding one is cut short for it.
    if (activeDrops >= kNumDrops)
        return;
    Drop* drop = nullptr;
    for (auto& d : drops)
        if (! d.active)
        {
            drop = &d;
            break;
        }
    if (drop == nullptr)
        return;

    const bool keysOn = values[row::keysOn] >= 0.5f;
    const bool voice = keysOn && streamIndex >= 0;
    const int keysMode = (int) values[row::keysMode];

    double pitch = (double) values[row::pitch] + (double) values[row::fine] * 0.01 + (double) pitchBend;
    // Note 60 plays untransposed. In keys mode 1 the note moves the start position instead of the
    // pitch.
    if (voice && keysMode != 1)
        pitch += stream.note - 60;

    const double scatter = values[row::scatter];
    if (values[row::scatter] > 0.001f)
    {
        const double v = (2.0 * nextRandom() - 1.0) * scatter;
        // Only the random offset is quantised, so pitch, fine tuning and bend keep their exact
        // values. With scatter 12, a draw of 0.75 gives +6, which steps 3 turns into 7.
        pitch += quantise (v, (int) values[row::steps]);
    }

    // KEYS PLACE moves the start by the note, two octaves over the whole source.
    double x = lightPosition;
    if (voice && keysMode == 1)
        x = fractionalPart (x + (stream.note - 60) / 24.0);
    // Spray 1 reaches half the source to either side, and frost 1 cancels it; the next line wraps
    // what runs past an end.
    x += (1.0 - (double) frost) * (2.0 * nextRandom() - 1.0) * (double) values[row::spray] * 0.5;
    const double startFraction = fractionalPart (x);

    const int length = std::max (16, (int) ((double) values[row::size] * 0.001 * sampleRate));

    // Clamped after every offset is added, which bounds the pitch part of the rate to 1/16 to 16.
    pitch = std::clamp (pitch, -48.0, 48.0);
    const double rate = std::exp2 (pitch / 12.0) * (live ? 1.0 : sample->sampleRate / sampleRate);
    const double span = rate * length;

    const bool reversed = (double) values[row::reverse] > nextRandom();

    // A live drop starts far enough behind the write head that its whole span, forwards or
    // backwards at its rate, stays in what has already been written.
    const int sourceLength = live ? liveLength : sample->buffer.getNumSamples();
    double start;
    if (! live)
    {
        start = startFraction * sourceLength;
    }
    else
    {
        const double hist = (double) std::min (liveWritten, (std::int64_t) liveLength);
        // A drop faster than the write head gains span - length frames on it. At rate 2 over 4800
        // samples the span is 9600 and the margin 4864, so a forward drop ends 64 frames behind
        // the head. A reversed one begins at start + span, hence the extra span.
        const double margin = (span - length > 0.0 ? span - length + 64.0 : 64.0) + (reversed ? span : 0.0);
        // With too little written yet, room is 0 and the start fraction has no effect.
        const double room = std::max (hist - margin - span - 256.0, 0.0);
        start = liveWrite - ((1.0 - startFraction) * room + margin);
    }
    double readPos = reversed ? start + span : start;
    // Kept wrapped into 0..Z: the renderer reads frame positions modulo Z anyway.
    const double z = (double) std::max (sourceLength, 1);
    // A position of -100 in a source of 48000 becomes 47900. The check after it catches a sum that
    // rounds up to z.
    readPos -= std::floor (readPos / z) * z;
    if (readPos >= z)
        readPos -= z;

    // Overlapping drops add up: the gain falls with the square root of how many overlap, and a
    // thread's level is relative to its default of 0.8.
    double g = (voice ? (double) stream.gain : 1.0)
               * 0.8 / std::sqrt (std::max (1.0, length * effectiveDensity / sampleRate))
               * (live ? 1.0 : (double) values[(size_t) row::threadLevel (slot)] / 0.8);

    const double pan = std::clamp (0.5 + (2.0 * nextRandom() - 1.0) * 0.5 * (double) values[row::pan], 0.0, 1.0);
    constexpr double halfPi = 1.57079632679489661923;

    Drop& d = *drop;
    d.active = true;
    d.live = live;
    d.slot = slot;
    d.readPos = readPos;
    d.step = reversed ? -rate : rate;
    d.length = length;
    d.age = 0;
    // Cosine and sine keep the summed power constant across the pan: the centre gives each side
    // 0.707 of g.
    d.gainLeft = (float) (g * std::cos (pan * halfPi));
    d.gainRight = (float) (g * std::sin (pan * halfPi));
    // Shape indexes the window tables, so it is clamped here before fillSnapshot reads it back.
    d.shape = std::clamp ((int) values[row::shape], 0, 3);
    d.stream = streamIndex;
    d.pitch = (float) pitch;
    d.startFraction = (float) startFraction;
    d.spanFraction = (float) (span / (double) std::max (sourceLength, 1));
    d.pan = (float) pan;
    d.reversed = reversed;
    d.startOffset = startOffset;
    ++dropsSpawned;
    // This count must match the active flags: the pool check above relies on it, and fillSnapshot
    // stops looking after that many drops.
    ++activeDrops;
}

} // namespace vorn::tessiva
