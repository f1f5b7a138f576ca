// One tick of the pad engine's 16 ms timer on the message thread, at rest and with DRIVE moving
// the dot and its four targets. It runs 60 times a second for the processor's whole life.
#include "processor/VornTessivaProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

void PadTick (benchmark::State& state)
{
    VornTessivaProcessor processor;
    auto& pad = *processor.padEngine;
    if (state.range (0) != 0)
        pad.setDrive (true);

    for (auto _ : state)
    {
        pad.timerCallback();
        benchmark::DoNotOptimize (pad.changes);
    }
}

} // namespace

BENCHMARK (PadTick)->Arg (0)->Arg (1)->ArgNames ({ "drive" })->Unit (benchmark::kMicrosecond);
