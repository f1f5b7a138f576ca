// Engine::process benchmarks: 64-sample chunks at 48 kHz after a 2 s warm-up, the synthetic
// stand-in sound on thread 1. Counters: rtf (seconds of audio per second of CPU time) and
// drops (mean number of active drops per call).
#include "engine/Engine.h"
#include "support/DenseSettings.h"
#include "support/SyntheticSound.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using vorn::tessiva::Engine;
using vorn::tessiva::ParamValues;
using vorn::tessiva::Transport;
namespace row = vorn::tessiva::row;
namespace envelope = vorn::tessiva::envelope;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kChunk = 64;

enum class Scenario { init, dense, keys, live };

ParamValues defaults()
{
    ParamValues v {};
    for (int i = 0; i < vorn::tessiva::kNumParams; ++i)
        v[(size_t) i] = vorn::tessiva::getParamSpec (i).def;
    return v;
}

void put (Engine& e, int slot, std::shared_ptr<const vorn::tessiva::Sample> s)
{
    const juce::SpinLock::ScopedLockType lock (e.slotLock);
    e.slots[(size_t) slot] = std::move (s);
}

void noteOn (Engine& e, int voice, int note)
{
    auto& v = e.voices[(size_t) voice];
    v.note = note;
    v.gain = 100.0f / 127.0f;
    v.held = true;
    v.sustained = false;
    v.state = envelope::attack;
    v.countdown = 0.0;
    v.burstLeft = 0;
    v.order = ++e.noteCounter;
}

double threadSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

void runScenario (benchmark::State& state, Scenario scenario)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<Engine>();
    Engine& e = *engine;
    e.prepare (kRate);
    auto v = defaults();

    put (e, 0, vorn::test::makeSyntheticThread (8.0, kRate, 1976));
    if (scenario == Scenario::dense || scenario == Scenario::keys)
    {
        for (int i = 1; i < 5; ++i)
            put (e, i, vorn::test::makeSyntheticThread (4.0, i == 4 ? 96000.0 : kRate, 1976u + (unsigned) i));
        v = vorn::test::withDenseDrops (v);
    }
    if (scenario == Scenario::keys)
    {
        v[row::keysOn] = 1.0f;
        const int notes[] { 48, 52, 55, 60, 64, 67, 72, 76 };
        for (int i = 0; i < 8; ++i)
            noteOn (e, i, notes[i]);
    }
    if (scenario == Scenario::live)
        v[row::source] = 1.0f;

    juce::AudioBuffer<float> io (2, kChunk);
    Transport t;
    std::uint32_t x = 12345;
    auto fill = [&]
    {
        for (int c = 0; c < 2; ++c)
        {
            float* d = io.getWritePointer (c);
            for (int i = 0; i < kChunk; ++i)
            {
                x = x * 1664525u + 1013904223u;
                d[i] = scenario == Scenario::live ? ((float) (x >> 8) / 16777216.0f - 0.5f) * 0.5f : 0.0f;
            }
        }
    };

    const int warmUpChunks = (int) (2.0 * kRate) / kChunk;
    for (int i = 0; i < warmUpChunks; ++i)
    {
        fill();
        e.process (v, io, t);
    }

    std::int64_t chunks = 0;
    double dropSum = 0.0;
    double cpu = 0.0;
    for (auto _ : state)
    {
        // 1 s of audio per iteration; the input fill is not timed.
        for (int i = 0; i < (int) kRate / kChunk; ++i)
        {
            fill();
            const double t0 = threadSeconds();
            e.process (v, io, t);
            cpu += threadSeconds() - t0;
            dropSum += e.activeDrops;
            ++chunks;
        }
        benchmark::DoNotOptimize (io.getReadPointer (0));
    }
    const double audioSeconds = (double) chunks * kChunk / kRate;
    state.counters["rtf"] = benchmark::Counter (audioSeconds / std::max (cpu, 1e-12));
    state.counters["drops"] = benchmark::Counter (dropSum / (double) std::max<std::int64_t> (chunks, 1));
}
}

static void BM_Engine_Init (benchmark::State& s) { runScenario (s, Scenario::init); }
static void BM_Engine_Dense (benchmark::State& s) { runScenario (s, Scenario::dense); }
static void BM_Engine_Keys8Dense (benchmark::State& s) { runScenario (s, Scenario::keys); }
static void BM_Engine_Live (benchmark::State& s) { runScenario (s, Scenario::live); }

BENCHMARK (BM_Engine_Init)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_Engine_Dense)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_Engine_Keys8Dense)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_Engine_Live)->Unit (benchmark::kMillisecond)->Iterations (10);
