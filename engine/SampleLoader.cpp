#include "engine/SampleLoader.h"

#include "engine/SafeFiles.h"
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
// Far above any real sound, far below what overflows a mix of many drops.
constexpr float kLoudestSample = 64.0f;

std::int64_t framesToLoad (const juce::AudioFormatReader& reader, const juce::File& file,
                           juce::AudioFormatManager& formats)
{
    const auto twoMinutes = (std::int64_t) (reader.sampleRate * kLongestSeconds);
    return std::min ({ (std::int64_t) reader.lengthInSamples, twoMinutes,
                      framesTheFileCanHold (reader, file, formats) });
}

// A float file may carry NaN, infinity or finite values such as 1e30, which would poison or
// overflow every drop that reads them.
void limitSamples (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] = std::isfinite (data[i]) ? std::clamp (data[i], -kLoudestSample, kLoudestSample) : 0.0f;
    }
}

std::shared_ptr<const Sample> load (const juce::File& file, juce::AudioFormatManager& formats)
{
    // A FIFO or a device would block the reader, or never end.
    if (! vorn::files::isRegularFile (file))
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    // A damaged header can claim any rate; one nothing samples at is refused, not believed.
    const double rate = reader->sampleRate;
    if (reader->lengthInSamples < kShortestFile || ! (rate > 0.0 && rate <= kHighestRate)
        || ! soundFile::samplesCanBeDecoded (*reader, formats))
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

    limitSamples (sample->buffer);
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
