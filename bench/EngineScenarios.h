/*
 * Builds engines that are ready to run, so that different callers measure exactly the same work.
 * Constructing a ScenarioSetup prepares the engine, places its sounds, and settles the parameter
 * values and any held notes. The caller then passes the setup's values to the engine's process
 * call, after fill has written the next input when the scenario needs it. The input generator
 * keeps its state in the setup, so a new setup repeats the same input from the start.
 */
#pragma once

// The engine scenarios the benchmarks time and scripts/render-hash fingerprints: 48 kHz, the
// synthetic stand-in sound on thread 1, 64-sample chunks.

#include "engine/Engine.h"
#include "support/DenseSettings.h"
#include "support/SyntheticSound.h"

#include <cstdint>
#include <memory>

namespace vorn::bench
{

constexpr double kRate = 48000.0;
constexpr int kChunk = 64;

enum class Scenario { init, dense, keys, live };

inline tessiva::ParamValues defaultValues()
{
    tessiva::ParamValues v {};
    for (int i = 0; i < tessiva::kNumParams; ++i)
        v[(size_t) i] = tessiva::getParamSpec (i).def;
    return v;
}

// Slots count from 0, so slot 0 is thread 1. The slot is replaced only while slotLock is held.
inline void putOnThread (tessiva::Engine& e, int slot, std::shared_ptr<const tessiva::Sample> s)
{
    const juce::SpinLock::ScopedLockType lock (e.slotLock);
    e.slots[(size_t) slot] = std::move (s);
}

// Puts a voice straight into the state of a held key, without MIDI. It takes no lock, so call it
// only while the engine is not processing. The gain is that of velocity 100, about 0.79, and each
// later note gets a higher order.
inline void noteOn (tessiva::Engine& e, int voice, int note)
{
    auto& v = e.voices[(size_t) voice];
    v.note = note;
    v.gain = 100.0f / 127.0f;
    v.held = true;
    v.sustained = false;
    v.state = tessiva::envelope::attack;
    v.countdown = 0.0;
    v.burstLeft = 0;
    v.order = ++e.noteCounter;
}

// A prepared engine with the scenario's sounds, notes and values.
struct ScenarioSetup
{
    explicit ScenarioSetup (Scenario s) : scenario (s), engine (std::make_unique<tessiva::Engine>())
    {
        namespace row = tessiva::row;
        auto& e = *engine;
        e.prepare (kRate);
        values = defaultValues();
        putOnThread (e, 0, test::makeSyntheticThread (8.0, kRate, 1976));
        if (scenario == Scenario::dense || scenario == Scenario::keys)
        {
            // Slots 1 to 4 get shorter sounds, the last one made at 96 kHz, twice the engine's
            // rate.
            for (int i = 1; i < 5; ++i)
                putOnThread (e, i, test::makeSyntheticThread (4.0, i == 4 ? 96000.0 : kRate, 1976u + (unsigned) i));
            values = test::withDenseDrops (values);
        }
        if (scenario == Scenario::keys)
        {
            // Set after the dense values, which replace the whole set.
            values[row::keysOn] = 1.0f;
            const int notes[] { 48, 52, 55, 60, 64, 67, 72, 76 };
            for (int i = 0; i < 8; ++i)
                noteOn (e, i, notes[i]);
        }
        if (scenario == Scenario::live)
            values[row::source] = 1.0f;
    }

    // The next chunk's input: noise for SOURCE LIVE, silence otherwise.
    void fill (juce::AudioBuffer<float>& io) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            float* d = io.getWritePointer (c);
            for (int i = 0; i < io.getNumSamples(); ++i)
            {
                // The generator steps in silent scenarios too. Its top 24 bits are used, as the
                // low bits of such a generator repeat soonest; they scale to the range from -0.25
                // up to just under 0.25, so 8388608 gives 0.
                noise = noise * 1664525u + 1013904223u;
                d[i] = scenario == Scenario::live ? ((float) (noise >> 8) / 16777216.0f - 0.5f) * 0.5f : 0.0f;
            }
        }
    }

    Scenario scenario;
    std::unique_ptr<tessiva::Engine> engine;
    tessiva::ParamValues values {};
    std::uint32_t noise = 12345;
};

} // namespace vorn::bench
