/*
 * Reduces a sound to a fixed row of bin magnitudes for drawing: one pass takes each bin's largest
 * magnitude, a second divides by the loudest.
 */
#include "engine/SamplePeaks.h"

#include <algorithm>
#include <cstdint>

namespace vorn::tessiva
{

void computePeaks (Sample& sample) noexcept
{
    auto& peaks = sample.peaks;
    peaks.fill (0.0f);

    const auto& buffer = sample.buffer;
    // 64-bit: frames times the bin index passes 2^31 for sounds of a few minutes.
    const std::int64_t frames = buffer.getNumSamples();
    if (frames <= 0)
        return;

    constexpr std::int64_t bins = Sample::kNumPeaks;
    // Starting above zero keeps the division below defined for a silent sound.
    float loudest = 1.0e-6f;

    for (std::int64_t j = 0; j < bins; ++j)
    {
        const auto from = frames * j / bins;
        // Short sounds share frames: with 100 frames, bin 3 gets from 0 and to 1.
        const auto to = std::min (frames, std::max (from + 1, frames * (j + 1) / bins));
        float bin = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            bin = std::max (bin, buffer.getMagnitude (channel, (int) from, (int) (to - from)));

        peaks[(size_t) j] = bin;
        loudest = std::max (loudest, bin);
    }

    for (auto& peak : peaks)
        peak /= loudest;
}

} // namespace vorn::tessiva
