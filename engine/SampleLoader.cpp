#include "engine/SampleLoader.h"

#include "engine/SamplePeaks.h"
#include "engine/SoundFileLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorn::tessiva
{
namespace
{

using soundFile::framesTheFileCanHold;
using soundFile::kHighestRate;
using soundFile::kShortestFile;

constexpr double kLongestSeconds = 120.0;

std::int64_t framesToLoad (const juce::AudioFormatReader& reader, const juce::File& file,
                           juce::AudioFormatManager& formats)
{
    const auto twoMinutes = (std::int64_t) (std::min (reader.sampleRate, kHighestRate) * kLongestSeconds);
    return std::min ({ (std::int64_t) reader.lengthInSamples, twoMinutes,
                      framesTheFileCanHold (reader, file, formats) });
}

// A float file may carry NaN or infinity, which would poison every drop that reads it.
void silenceNonFinite (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}

std::shared_ptr<const Sample> load (const juce::File& file, juce::AudioFormatManager& formats)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    const double rate = reader->sampleRate;
    if (reader->lengthInSamples < kShortestFile || ! (rate > 0.0) || ! std::isfinite (rate))
        return {};

    const auto frames = framesToLoad (*reader, file, formats);
    if (frames < kShortestFile)
        return {};

    const bool stereo = reader->numChannels >= 2;
    auto sample = std::make_shared<Sample>();
    sample->buffer.setSize (stereo ? 2 : 1, (int) frames);
    sample->sampleRate = rate;
    sample->name = file.getFileNameWithoutExtension();
    sample->path = file.getFullPathName();

    if (! reader->read (&sample->buffer, 0, (int) frames, 0, true, stereo))
        return {};

    silenceNonFinite (sample->buffer);
    computePeaks (*sample);
    return sample;
}

} // namespace

std::shared_ptr<const Sample> loadSampleFile (const juce::File& file, juce::AudioFormatManager& formats)
{
    // Decoders and allocations may throw on damaged or hostile files; a caller only sees "no sound".
    try
    {
        return load (file, formats);
    }
    catch (...)
    {
        return {};
    }
}

} // namespace vorn::tessiva
