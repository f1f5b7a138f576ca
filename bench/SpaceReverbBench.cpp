/*
 * Measures how fast each reverb type runs by itself. The benchmark argument picks the type, one
 * prepared reverb then works through 64-sample slices of a looping noise buffer, and the audio
 * time it produced becomes the rtf counter.
 */
#include "StereoNoise.h"
#include "engine/SpaceReverb.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <random>
#include <vector>

namespace
{

// One SPACE type alone on stereo noise at 48 kHz in 64-sample calls; rtf is seconds of audio per CPU second.
void spaceType (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    constexpr int noiseLength = 1 << 16;

    const vorn::bench::StereoNoise noise (noiseLength);
    const auto& left = noise.left;
    const auto& right = noise.right;
    std::vector<float> outL (block), outR (block);

    vorn::SpaceReverb reverb;
    reverb.prepare (rate);
    // Indexed by the benchmark argument, so it needs a name for each type up to numTypes - 1.
    static const char* names[] = { "HALL", "ROOM", "PLATE", "SPRING", "SHIMMER", "CLOUD" };
    vorn::SpaceReverb::Params params;
    params.type = (int) state.range (0);
    state.SetLabel (names[params.type]);
    params.size = 0.6f;
    params.decay = 4.0f;
    params.level = 1.0f;

    juce::ScopedNoDenormals noDenormals;
    int at = 0;
    for (auto _ : state)
    {
        reverb.process (left.data() + at, right.data() + at, outL.data(), outR.data(), block, params);
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
        // The mask wraps the offset only because noiseLength is a power of two. 65536 is also a
        // multiple of 64, so the last slice starts at 65472 and ends exactly at the buffer's end.
        at = (at + block) & (noiseLength - 1);
    }

    const double seconds = (double) state.iterations() * block / rate;
    state.counters["rtf"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK (spaceType)
    ->Name ("SpaceReverb")
    ->ArgName ("type")
    ->DenseRange (0, vorn::SpaceReverb::numTypes - 1)
    ->MinTime (2.0);
