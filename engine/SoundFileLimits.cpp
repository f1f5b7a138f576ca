#include "engine/SoundFileLimits.h"

#include <algorithm>

namespace vorn::tessiva::soundFile
{
namespace
{

// A compressed stream holds far more frames than bytes (a FLAC block of 65535 silent frames
// takes about 16 bytes), but not without bound: a forged length in a tiny file stays small.
constexpr std::int64_t kFramesPerCompressedByte = 4096;

} // namespace

bool isCompressed (const juce::AudioFormatReader& reader, juce::AudioFormatManager& formats)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* format = formats.getKnownFormat (i); format->getFormatName() == reader.getFormatName())
            return format->isCompressed();

    return true;
}

std::int64_t framesTheFileCanHold (const juce::AudioFormatReader& reader, const juce::File& file,
                                   juce::AudioFormatManager& formats)
{
    const std::int64_t bytes = std::max<std::int64_t> (0, file.getSize());

    if (isCompressed (reader, formats))
        return bytes * kFramesPerCompressedByte;

    const auto bytesPerFrame = std::max<std::int64_t> (1, (std::int64_t) reader.numChannels
                                                              * (std::int64_t) reader.bitsPerSample / 8);
    return bytes / bytesPerFrame;
}

bool samplesCanBeDecoded (const juce::AudioFormatReader& reader, juce::AudioFormatManager& formats)
{
    if (isCompressed (reader, formats))
        return true;
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace vorn::tessiva::soundFile
