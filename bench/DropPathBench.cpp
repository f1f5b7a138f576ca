// Drop rendering alone on each vector path: dense drops at one pitch (so one step), SPACE off.
// Counter: rtf (seconds of audio per CPU second).
#include "EngineScenarios.h"
#include "engine/VectorPath.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
void dropPath (benchmark::State& state)
{
    namespace row = vorn::tessiva::row;
    juce::ScopedNoDenormals noDenormals;
    const auto asked = (vorn::VectorPath) state.range (0);
    const vorn::ScopedVectorPath chosen (asked);
    // The scoped choice can settle on another path than the one asked for, so the result is read
    // back. Without this check the figure would be filed under a path that never ran.
    if (chosen.path() != asked)
    {
        state.SkipWithError ((std::string ("this CPU lacks ") + vorn::nameOf (asked)).c_str());
        return;
    }
    state.SetLabel (vorn::nameOf (asked));
    vorn::bench::ScenarioSetup setup (vorn::bench::Scenario::dense);
    auto& v = setup.values;
    v[row::scatter] = 0.0f;
    v[row::weave] = 0.0f;
    v[row::reverse] = 0.0f;
    v[row::spaceOn] = 0.0f;
    v[row::pitch] = (float) state.range (1);
    juce::AudioBuffer<float> io (2, vorn::bench::kChunk);
    // 2 * 48000 / 64 gives 1500 calls, two seconds of audio, so the timed loop starts with drops
    // already sounding.
    for (int i = 0; i < 2 * 48000 / vorn::bench::kChunk; ++i)
        setup.engine->process (v, io, {});
    for (auto _ : state)
    {
        // The buffer carries input in and output back, so it is silenced before each call.
        io.clear();
        setup.engine->process (v, io, {});
        benchmark::DoNotOptimize (io.getReadPointer (0));
    }
    // 750 iterations make one second of audio; kIsRate then divides by the CPU time spent.
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * vorn::bench::kChunk / vorn::bench::kRate,
                                                benchmark::Counter::kIsRate);
}
}

BENCHMARK (dropPath)->ArgNames ({ "path", "pitch" })->ArgsProduct ({ { (int) vorn::VectorPath::avx2, (int) vorn::VectorPath::avx512 }, { 0, 12, 24 } })->MinTime (0.5);
