// The whole processor's block: 512-sample blocks at 48 kHz with INIT on the factory sound, as the
// standalone application runs it. Counter: rtf (seconds of audio per second of CPU time).
#include "processor/VornTessivaProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{

double threadSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

void ProcessorBlockInit (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    VornTessivaProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < (int) (2.0 * rate / block); ++i) // warm-up: let the cloud form
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    long blocks = 0;
    const double cpuStart = threadSeconds();
    for (auto _ : state)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++blocks;
    }
    const double cpu = threadSeconds() - cpuStart;
    state.counters["rtf"] = cpu > 0.0 ? (double) blocks * block / rate / cpu : 0.0;
}

} // namespace

BENCHMARK (ProcessorBlockInit)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
