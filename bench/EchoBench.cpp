/*
 * Times the echo and the colour stage, each alone, on repeatable stereo noise at 48 kHz. Each
 * benchmark makes its noise and prepares its effect before the timed loop, then steps through the
 * noise one block per iteration, starting over at the end. The effect keeps its state from one
 * call to the next, as in running audio. Both finish by turning the iteration count into seconds
 * of audio.
 */
#include "engine/ColorStage.h"
#include "engine/Echo.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

constexpr double rate = 48000.0;
constexpr int block = 64;
// Must stay a power of two, because the loops wrap their position with a mask, and a multiple of
// block, so that no call reads past the end. The last block starts at 65472, and 65472 + 64 wraps
// to 0.
constexpr int noiseLength = 1 << 16;

struct Noise
{
    std::vector<float> left, right;

    Noise() : left (noiseLength), right (noiseLength)
    {
        // The fixed seed gives the same noise on every run, so figures can be compared. Left and
        // right take alternate draws and therefore differ.
        std::mt19937 gen (42);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (int i = 0; i < noiseLength; ++i)
        {
            left[(size_t) i] = dist (gen);
            right[(size_t) i] = dist (gen);
        }
    }
};

void reportRealTime (benchmark::State& state)
{
    const double seconds = (double) state.iterations() * block / rate;
    state.counters["rtf"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
}

// One ECHO type alone on stereo noise in 64-sample calls; type -1 is ECHO off after its fade,
// which should cost next to nothing.
void echoType (benchmark::State& state)
{
    static const char* names[] = { "OFF", "TAPE", "DIGITAL", "BUCKET", "REVERSE" };
    const int type = (int) state.range (0);
    // Type -1 lands on index 0, OFF. The registered range follows Echo::numTypes, so a new type
    // needs a name here too.
    state.SetLabel (names[type + 1]);

    const Noise noise;
    std::vector<float> effectsLeft (block), effectsRight (block);
    vorn::tessiva::Echo echo;
    echo.prepare (rate);
    vorn::tessiva::Echo::Params params;
    params.on = type >= 0;
    // With ECHO off the type still has to be a real one, so -1 becomes 0.
    params.type = std::max (type, 0);
    params.timeChoice = 5;
    params.feedback = 0.7f;
    params.wow = 0.5f;
    params.send = 1.0f;

    juce::ScopedNoDenormals noDenormals;
    int at = 0;
    for (auto _ : state)
    {
        // Both outputs start each call from silence, so nothing can build up in them over the
        // iterations. The fills are inside the timed part.
        std::fill (effectsLeft.begin(), effectsLeft.end(), 0.0f);
        std::fill (effectsRight.begin(), effectsRight.end(), 0.0f);
        echo.process (noise.left.data() + at, noise.right.data() + at, effectsLeft.data(), effectsRight.data(),
                      block, params);
        benchmark::DoNotOptimize (effectsLeft.data());
        benchmark::ClobberMemory();
        at = (at + block) & (noiseLength - 1);
    }
    reportRealTime (state);
}

// COLOR on stereo noise: the filter alone (0), then with drive and crusher (1).
void colorStage (benchmark::State& state)
{
    const bool shaped = state.range (0) != 0;
    state.SetLabel (shaped ? "drive+filter+bits" : "filter");

    const Noise noise;
    std::vector<float> left (block), right (block);
    vorn::tessiva::ColorStage stage;
    stage.prepare (rate);

    juce::ScopedNoDenormals noDenormals;
    int at = 0;
    for (auto _ : state)
    {
        // The stage works in place, so each call gets fresh noise; otherwise it would filter its
        // own output again and again. The copies are timed too.
        std::copy_n (noise.left.data() + at, block, left.data());
        std::copy_n (noise.right.data() + at, block, right.data());
        stage.process (left.data(), right.data(), block, 1.0f, 2500.0f, 0.5f, shaped ? 0.6f : 0.0f,
                       shaped ? 0.5f : 0.0f);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
        at = (at + block) & (noiseLength - 1);
    }
    reportRealTime (state);
}

} // namespace

BENCHMARK (echoType)->Name ("Echo")->ArgName ("type")->DenseRange (-1, vorn::tessiva::Echo::numTypes - 1)->MinTime (2.0);
BENCHMARK (colorStage)->Name ("ColorStage")->ArgName ("shaped")->DenseRange (0, 1)->MinTime (2.0);
