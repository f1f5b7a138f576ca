#pragma once

// Shared helpers for the engine tests: default values, putting sounds on threads, running the
// engine in chunks, feeding KEYS voices the way the block processing does, and a
// Goertzel tone detector.

#include "engine/Engine.h"
#include "processor/NoteStep.h"
#include "support/SyntheticSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace vorn::test
{

using tessiva::Engine;
using tessiva::ParamValues;
using tessiva::Transport;
namespace row = tessiva::row;
namespace take = tessiva::take;
namespace envelope = tessiva::envelope;

// INIT: every row at its table default.
inline ParamValues defaultValues()
{
    ParamValues v {};
    for (int i = 0; i < tessiva::kNumParams; ++i)
        v[(size_t) i] = tessiva::getParamSpec (i).def;
    return v;
}

// Defaults with the effects still to be built switched off and no dry signal: the wet is the drops.
inline ParamValues dropsOnlyValues()
{
    auto v = defaultValues();
    v[row::spaceOn] = 0.0f;
    v[row::echoOn] = 0.0f;
    v[row::colorOn] = 0.0f;
    v[row::dryOn] = 0.0f;
    v[row::lowCut] = 20.0f;
    return v;
}

// An engine prepared at a rate; held by pointer, as it is large.
inline std::unique_ptr<Engine> preparedEngine (double rate = 48000.0)
{
    auto e = std::make_unique<Engine>();
    e->prepare (rate);
    return e;
}

inline void putOnThread (Engine& e, int slot, std::shared_ptr<const tessiva::Sample> s)
{
    const juce::SpinLock::ScopedLockType lock (e.slotLock);
    e.slots[(size_t) slot] = std::move (s);
}

inline void startAudition (Engine& e, std::shared_ptr<const tessiva::Sample> s)
{
    const juce::SpinLock::ScopedLockType lock (e.slotLock);
    e.audition = std::move (s);
    e.auditionChanged = true;
}

inline Engine::Snapshot readSnapshot (Engine& e)
{
    const juce::SpinLock::ScopedLockType lock (e.snapshotLock);
    return e.snapshot;
}

struct Output
{
    std::vector<float> left, right;
};

using InputFn = std::function<void (std::int64_t frame, float& left, float& right)>;

// Runs `samples` frames through the engine in `chunk`-sized calls. `perChunk` runs before each
// call (to feed notes or change values).
inline Output run (Engine& e, const ParamValues& values, int samples, int chunk = 64,
                   const Transport& transport = {}, const InputFn& input = {},
                   const std::function<void (std::int64_t)>& perChunk = {})
{
    Output out;
    out.left.reserve ((size_t) samples);
    out.right.reserve ((size_t) samples);
    juce::AudioBuffer<float> io (2, chunk);
    Transport t = transport;
    std::int64_t frame = 0;
    while (frame < samples)
    {
        const int n = (int) std::min<std::int64_t> (chunk, samples - frame);
        io.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            float l = 0.0f, r = 0.0f;
            if (input)
                input (frame + i, l, r);
            io.setSample (0, i, l);
            io.setSample (1, i, r);
        }
        if (perChunk)
            perChunk (frame);
        e.process (values, io, t);
        for (int i = 0; i < n; ++i)
        {
            out.left.push_back (io.getSample (0, i));
            out.right.push_back (io.getSample (1, i));
        }
        t.ppq += n * (t.bpm > 1.0 ? t.bpm : 120.0) / 60.0 / e.sampleRate;
        frame += n;
    }
    return out;
}

// Notes reach the voices through the block processing's own note step.
inline int noteOn (Engine& e, int note, int velocity = 100)
{
    const int chosen = tessiva::chooseVoice (e, note);
    const juce::uint8 message[] { 0x90, (juce::uint8) note, (juce::uint8) velocity };
    tessiva::feedNote (e, message, 3);
    return chosen;
}

inline void noteOff (Engine& e, int note)
{
    const juce::uint8 message[] { 0x80, (juce::uint8) note, 0 };
    tessiva::feedNote (e, message, 3);
}

// Magnitude of one frequency in a signal (Goertzel), normalised so a sine of peak A gives ~A.
inline double toneMagnitude (const float* x, size_t n, double frequency, double rate)
{
    const double w = 2.0 * 3.14159265358979323846 * frequency / rate;
    const double coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // Hann window keeps neighbouring bins apart.
        const double win = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * (double) i / (double) (n - 1));
        const double s0 = x[i] * win + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / (0.5 * (double) n);
}

inline float peakOf (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

inline bool allFinite (const Output& o)
{
    for (size_t i = 0; i < o.left.size(); ++i)
        if (! std::isfinite (o.left[i]) || ! std::isfinite (o.right[i]))
            return false;
    return true;
}

} // namespace vorn::test
