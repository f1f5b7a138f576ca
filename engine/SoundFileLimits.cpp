#include "engine/SoundFileLimits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vorn::tessiva::soundFile
{
namespace
{

// A compressed stream holds far more frames than bytes (a FLAC block of 65535 silent frames
// takes about 16 bytes), but not without bound: a forged length in a tiny file stays small.
constexpr std::int64_t kFramesPerCompressedByte = 4096;

// Far more metadata blocks than any writer makes; a walk this long is a damaged stream.
constexpr int kMostFlacBlocks = 4096;

// Where a stream starts after an ID3v2 tag (ten bytes of header, a size in seven-bit bytes).
juce::int64 afterId3 (juce::FileInputStream& in)
{
    std::uint8_t head[10] {};
    if (in.read (head, 10) != 10 || std::memcmp (head, "ID3", 3) != 0)
        return 0;
    const juce::int64 size = ((juce::int64) (head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14)
                           | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f);
    return 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
}

} // namespace

bool flacBlocksFitTheFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return true;

    const auto total = in.getTotalLength();
    juce::int64 at = afterId3 (in);
    char magic[4] {};
    if (! in.setPosition (at) || in.read (magic, 4) != 4 || std::memcmp (magic, "fLaC", 4) != 0)
        return true;
    at += 4;

    for (int block = 0; block < kMostFlacBlocks; ++block)
    {
        std::uint8_t header[4] {};
        if (! in.setPosition (at) || in.read (header, 4) != 4)
            return false;
        const juce::int64 length = ((juce::int64) header[1] << 16) | (header[2] << 8) | header[3];
        at += 4 + length;
        if (at > total)
            return false;
        if ((header[0] & 0x80) != 0)
            return true;
    }
    return false;
}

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
