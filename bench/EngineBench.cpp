// Engine::process benchmarks: 64-sample chunks at 48 kHz after a 2 s warm-up, the synthetic
// stand-in sound on thread 1. Counters: rtf (seconds of audio per second of CPU time) and
// drops (mean number of active drops per call).
#include "engine/Engine.h"
#include "EngineScenarios.h"

#include <benchmark/benchmark.h>

#include <ctime>

using vorn::tessiva::Engine;
using vorn::tessiva::Transport;

namespace
{
using vorn::bench::Scenario;

double threadSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

void runScenario (benchmark::State& state, Scenario scenario)
{
    juce::ScopedNoDenormals noDenormals;
    vorn::bench::ScenarioSetup setup (scenario);
    Engine& e = *setup.engine;
    const auto& v = setup.values;
    juce::AudioBuffer<float> io (2, vorn::bench::kChunk);
    Transport t;
    auto fill = [&] { setup.fill (io); };

    const int warmUpChunks = (int) (2.0 * vorn::bench::kRate) / vorn::bench::kChunk;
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
        for (int i = 0; i < (int) vorn::bench::kRate / vorn::bench::kChunk; ++i)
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
    const double audioSeconds = (double) chunks * vorn::bench::kChunk / vorn::bench::kRate;
    state.counters["rtf"] = benchmark::Counter (audioSeconds / std::max (cpu, 1e-12));
    state.counters["drops"] = benchmark::Counter (dropSum / (double) std::max<std::int64_t> (chunks, 1));
}
}

static void BM_Engine_Init (benchmark::State& s) { runScenario (s, Scenario::init); }
static void BM_Engine_Dense (benchmark::State& s) { runScenario (s, Scenario::dense); }
static void BM_Engine_Keys8Dense (benchmark::State& s) { runScenario (s, Scenario::keys); }
static void BM_Engine_Live (benchmark::State& s) { runScenario (s, Scenario::live); }

// About three seconds of CPU each on a machine like the one they were tuned on (dense runs some
// twenty times faster than real time, init and live over a hundred and fifty): with fewer, one
// pair of bench-compare runs spread wider than a fifth.
BENCHMARK (BM_Engine_Init)->Unit (benchmark::kMillisecond)->Iterations (450);
BENCHMARK (BM_Engine_Dense)->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK (BM_Engine_Keys8Dense)->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK (BM_Engine_Live)->Unit (benchmark::kMillisecond)->Iterations (450);
