#include "engine/SampleLoader.h"

#include "engine/SafeFiles.h"
#include "engine/SamplePeaks.h"
#include "engine/SoundFileLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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
// Frames decoded at a time: the most a forged length can add beyond the real end of a sound.
constexpr int kChunkFrames = 65536;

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

bool isSilent (const juce::AudioBuffer<float>& chunk)
{
    return chunk.getMagnitude (0, chunk.getNumSamples()) == 0.0f;
}

// Decodes a compressed stream of up to `most` frames a chunk at a time, so the memory follows
// the frames that really arrive and never the length a header claims. Past their real end the
// FLAC and Ogg decoders report success and hand out silence up to the claimed length (the MP3
// decoder says it failed); so once the decoder has read the file's last byte, the first chunk
// of pure silence ends the sound.
std::vector<juce::AudioBuffer<float>> decodeChunks (juce::AudioFormatReader& reader, std::int64_t most, bool stereo)
{
    std::vector<juce::AudioBuffer<float>> chunks;
    std::int64_t decoded = 0;

    while (decoded < most)
    {
        const bool fileWasRead = reader.input == nullptr || reader.input->isExhausted();
        const int frames = (int) std::min<std::int64_t> (kChunkFrames, most - decoded);

        // Cleared first: a reader that fails part way leaves the rest of the chunk as it was.
        juce::AudioBuffer<float> chunk (stereo ? 2 : 1, frames);
        chunk.clear();
        const bool more = reader.read (&chunk, 0, frames, decoded, true, stereo);
        // A decoder that fails before its first chunk is full found no sound worth keeping.
        if (! more && decoded == 0)
            return {};
        decoded += frames;
        const bool ended = ! more || (fileWasRead && isSilent (chunk));
        chunks.push_back (std::move (chunk));

        if (ended)
            break;
    }

    return chunks;
}

void joinInto (juce::AudioBuffer<float>& whole, std::vector<juce::AudioBuffer<float>>& chunks)
{
    if (chunks.size() == 1)
    {
        whole = std::move (chunks.front());
        return;
    }

    int frames = 0;
    for (const auto& chunk : chunks)
        frames += chunk.getNumSamples();

    whole.setSize (chunks.front().getNumChannels(), frames);
    int at = 0;
    for (auto& chunk : chunks)
    {
        for (int channel = 0; channel < whole.getNumChannels(); ++channel)
            whole.copyFrom (channel, at, chunk, channel, 0, chunk.getNumSamples());
        at += chunk.getNumSamples();
        chunk.setSize (0, 0);
    }
}

std::shared_ptr<const Sample> load (const juce::File& file, juce::AudioFormatManager& formats)
{
    // A FIFO or a device would block the reader, or never end.
    if (! vorn::files::isRegularFile (file) || ! soundFile::flacBlocksFitTheFile (file))
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    // A damaged header can claim any rate; one nothing samples at is refused, not believed.
    const double rate = reader->sampleRate;
    if (reader->lengthInSamples < kShortestFile || ! (rate > 0.0 && rate <= kHighestRate)
        || ! soundFile::samplesCanBeDecoded (*reader, formats))
        return {};

    const auto most = framesToLoad (*reader, file, formats);
    if (most < kShortestFile)
        return {};

    const bool stereo = reader->numChannels >= 2;
    auto sample = std::make_shared<Sample>();

    // Samples stored as they are: the length is already held to what the bytes on disk can
    // carry, so the sound is read in one piece.
    if (! soundFile::isCompressed (*reader, formats))
    {
        sample->buffer.setSize (stereo ? 2 : 1, (int) most);
        if (! reader->read (&sample->buffer, 0, (int) most, 0, true, stereo))
            return {};
    }
    else
    {
        auto chunks = decodeChunks (*reader, most, stereo);
        if (chunks.empty())
            return {};
        joinInto (sample->buffer, chunks);
    }
    reader.reset();

    if (sample->buffer.getNumSamples() < kShortestFile)
        return {};

    sample->sampleRate = rate;
    sample->name = file.getFileNameWithoutExtension();
    sample->path = file.getFullPathName();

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
