// The VAIVÉN crossing of one block: the ferry moved and 75 rows blended from seven shores, on the
// line (gliding over eight shores) and on the pad (a HOLD tide). Once per audio block.
#include "processor/Ferry.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace vorn::tessiva;

void crossBlocks (benchmark::State& state, bool pad)
{
    vorn::vaiven::Ferry ferry;
    ParamValues values {};
    for (int i = 0; i < kNumParams; ++i)
        values[(size_t) i] = getParamSpec (i).def;
    values[row::vaivenOn] = 1.0f;
    values[row::vaivenRoute] = 6.0f;
    values[row::vaivenCrossing] = 8.0f;
    values[row::vaivenPos] = 1.0f;
    values[row::vaivenPad] = pad ? 1.0f : 0.0f;
    values[row::vaivenTide] = pad ? 1.0f : 0.0f;
    values[row::vaivenTideShape] = 3.0f;

    std::array<float, kNumParams> knobs {}, crossed {};
    for (int k = 1; k < 8; ++k)
    {
        std::array<float, kNumParams> shore;
        shore.fill (0.1f * (float) k);
        ferry.handOver (k, shore.data());
    }
    knobs.fill (0.5f);

    vorn::vaiven::Song song;
    song.samples = 512;
    song.sampleRate = 48000.0;
    for (auto _ : state)
    {
        ferry.cross (values, song, knobs.data(), crossed.data());
        benchmark::DoNotOptimize (crossed.data());
    }
}

void FerryLineGlide (benchmark::State& state) { crossBlocks (state, false); }
void FerryPadTide (benchmark::State& state) { crossBlocks (state, true); }

} // namespace

BENCHMARK (FerryLineGlide);
BENCHMARK (FerryPadTide);
