#pragma once

// Synthetic stand-in sounds for engine tests and benchmarks (not the factory sound TIRSA).

#include "engine/Sample.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace vorn::test
{

// A sine of `frequency` Hz at `peak`, `frames` long, one or two channels.
inline std::shared_ptr<const tessiva::Sample> makeSine (double frequency, int frames, double rate = 48000.0,
                                                       float peak = 0.5f, int channels = 1)
{
    auto s = std::make_shared<tessiva::Sample>();
    s->buffer.setSize (channels, frames);
    s->sampleRate = rate;
    s->name = "SINE";
    for (int c = 0; c < channels; ++c)
    {
        auto* d = s->buffer.getWritePointer (c);
        for (int i = 0; i < frames; ++i)
            d[i] = peak * (float) std::sin (2.0 * 3.14159265358979323846 * frequency * i / rate);
    }
    return s;
}

// A constant-valued sound (every frame = value).
inline std::shared_ptr<const tessiva::Sample> makeConstant (float value, int frames, double rate = 48000.0,
                                                           int channels = 1)
{
    auto s = std::make_shared<tessiva::Sample>();
    s->buffer.setSize (channels, frames);
    s->sampleRate = rate;
    s->name = "CONSTANT";
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (s->buffer.getWritePointer (c), value, frames);
    return s;
}

// A stereo pad of a few detuned partials with a little noise: a stand-in for a real thread.
inline std::shared_ptr<const tessiva::Sample> makeSyntheticThread (double seconds = 4.0, double rate = 48000.0,
                                                                  std::uint32_t seed = 1976)
{
    auto s = std::make_shared<tessiva::Sample>();
    const int frames = (int) (seconds * rate);
    s->buffer.setSize (2, frames);
    s->sampleRate = rate;
    s->name = "SYNTHETIC";
    std::uint32_t x = seed;
    const double partials[] { 110.0, 220.5, 331.0, 443.0, 661.5 };
    for (int c = 0; c < 2; ++c)
    {
        auto* d = s->buffer.getWritePointer (c);
        for (int i = 0; i < frames; ++i)
        {
            double v = 0.0;
            for (int p = 0; p < 5; ++p)
                v += std::sin (2.0 * 3.14159265358979323846 * partials[p] * (1.0 + 0.002 * c) * i / rate + p) / (p + 2);
            x = x * 1664525u + 1013904223u;
            v += ((double) (x >> 8) / 16777216.0 - 0.5) * 0.05;
            d[i] = (float) (0.4 * v);
        }
    }
    s->peaks.fill (1.0f);
    return s;
}

} // namespace vorn::test
