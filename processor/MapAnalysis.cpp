/*
 * Reduces the start of a sound file to figures for brightness and punch, adds the length, or gives
 * an empty result. listenToSound turns away paths that are not regular files and catches whatever
 * is thrown; listen opens a reader, refuses unusable rates and lengths and decodes the opening;
 * measureSound does the arithmetic in one pass. Only listen knows the whole file's length, so it
 * fills in seconds after the measuring.
 */
#include "processor/MapAnalysis.h"

#include "engine/SafeFiles.h"
#include "engine/SoundFileLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace vorn::tessiva
{
namespace
{

using soundFile::framesTheFileCanHold;
using soundFile::kHighestRate;
using soundFile::kShortestFile;

constexpr double kOpeningSeconds = 2.0;
constexpr double kAttackSeconds = 0.03;
constexpr float kSilence = 0.0001f;

// NaN or infinity in a float file would make the figures unsortable.
float finite (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}

std::optional<SoundFigures> listen (const juce::File& file, juce::AudioFormatManager& formats)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->numChannels < 1)
        return {};

    const double rate = reader->sampleRate;
    // The range test is negated so that a NaN rate, which fails every comparison, is refused as
    // well.
    if (! (rate > 0.0 && rate <= kHighestRate) || ! soundFile::samplesCanBeDecoded (*reader, formats))
        return {};

    // The smaller of the reader's stated length and framesTheFileCanHold counts, both for the
    // minimum length and for seconds.
    const auto length = std::min<std::int64_t> (reader->lengthInSamples, framesTheFileCanHold (*reader, file, formats));
    if (length < kShortestFile)
        return {};

    const auto frames = (int) std::min<std::int64_t> (length, (std::int64_t) (kOpeningSeconds * rate));
    juce::AudioBuffer<float> opening (1, frames);
    if (! reader->read (&opening, 0, frames, 0, true, false))
        return {};

    auto figures = measureSound (opening.getReadPointer (0), frames, rate);
    if (figures)
        figures->seconds = (float) ((double) length / rate);

    return figures;
}

} // namespace

std::optional<SoundFigures> measureSound (const float* samples, int numSamples, double sampleRate)
{
    if (samples == nullptr || numSamples < 1)
        return {};

    const int attackFrames = std::min ((int) (kAttackSeconds * sampleRate), numSamples);
    float peak = 0.0f;
    float attack = 0.0f;
    double energy = 0.0;
    double edges = 0.0;
    float previous = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float s = finite (samples[i]);
        const float magnitude = std::abs (s);
        peak = std::max (peak, magnitude);
        if (i < attackFrames)
            attack = std::max (attack, magnitude);

        energy += (double) s * (double) s;
        if (i > 0)
        {
            const float step = s - previous;
            edges += (double) step * (double) step;
        }
        previous = s;
    }

    // This also keeps the division by peak below from dividing by zero.
    if (peak < kSilence)
        return {};

    const double rms = std::sqrt (energy / numSamples);
    SoundFigures figures;
    // Sample-to-sample steps are weighed against the signal itself: slow waves come out near 0,
    // while a long run of 1, -1, 1, -1 approaches 2.
    figures.brightness = (float) std::sqrt (edges / std::max (energy, 1.0e-12));
    // Peak over RMS, scaled from 0.5 to 1 by how much of the peak falls in the first 30 ms. With
    // peak 0.8 and RMS 0.2, an attack of 0.8 gives 4 and one of 0.4 gives 3.
    figures.punch = (float) ((attack * 0.5 / peak + 0.5) * (peak / std::max (rms, 1.0e-6)));
    return figures;
}

std::optional<SoundFigures> listenToSound (const juce::File& file, juce::AudioFormatManager& formats)
{
    if (! vorn::files::isRegularFile (file))
        return {};

    // Decoders and allocations may throw on damaged files; the scan only sees "no sound".
    try
    {
        return listen (file, formats);
    }
    catch (...)
    {
        return {};
    }
}

} // namespace vorn::tessiva
