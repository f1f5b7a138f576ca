/*
 * Measures how long a Map needs to take in a folder of sounds. The folder is written once, before
 * timing starts, and deleted after the last iteration. Each iteration gives a new Map the folder,
 * sleeps until it reports idle and counts its stones. The scan goes on while this thread sleeps,
 * so the benchmark runs on wall-clock time.
 */
#include "processor/Map.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int kSounds = 500;
constexpr double kRate = 44100.0;

// 500 one-second 16-bit stereo WAV files, each a different tone so that the figures differ.
juce::File writeSoundFolder()
{
    // A name not yet taken keeps the final recursive delete away from folders that were there
    // before.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vorn-map-bench", "", false);
    folder.createDirectory();

    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> tone (2, (int) kRate);
    for (int s = 0; s < kSounds; ++s)
    {
        // Tones run from 50 Hz to 50 + 20 * 499 = 10030 Hz, well below half the sample rate.
        const double hz = 50.0 + 20.0 * s;
        for (int i = 0; i < tone.getNumSamples(); ++i)
        {
            const auto value = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / kRate);
            tone.setSample (0, i, value);
            tone.setSample (1, i, value);
        }

        auto stream = std::make_unique<juce::FileOutputStream> (folder.getChildFile ("sound " + juce::String (s) + ".wav"));
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), kRate, 2, 16, {}, 0));
        if (writer == nullptr)
            continue;

        // The writer owns the stream only once it has been created, so the release waits until
        // after the null check. The file is completed when the writer is destroyed at the end of
        // the pass.
        stream.release();
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    return folder;
}

void mapScansAFolder (benchmark::State& state)
{
    const auto folder = writeSoundFolder();
    int stones = 0;

    for (auto _ : state)
    {
        vorn::tessiva::Map map;
        map.setFolder (folder, false);
        while (! map.idle.load())
            juce::Thread::sleep (1);

        const juce::ScopedLock lock (map.dataLock);
        stones = (int) map.stones.size();
    }

    state.counters["sounds"] = benchmark::Counter ((double) kSounds * (double) state.iterations(),
                                                   benchmark::Counter::kIsRate);
    // A file that could not be written shows up here: 499 stones would not match 500.
    if (stones != kSounds)
        state.SkipWithError ("not every sound was mapped");

    folder.deleteRecursively();
}

} // namespace

BENCHMARK (mapScansAFolder)->Unit (benchmark::kMillisecond)->UseRealTime();
