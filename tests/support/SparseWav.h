#pragma once

// Long WAV files without writing their bytes: a stereo 16-bit file at 48 kHz whose first two
// seconds hold a tone (so the map hears it) and whose rest is a hole in the file, read as
// silence.

#include <juce_core/juce_core.h>

#include <cmath>

#include <unistd.h>

namespace vorn::test
{

inline bool writeSparseWav (const juce::File& file, double seconds, double hz, float attack = 0.3f)
{
    constexpr int rate = 48000, channels = 2;
    const auto frames = (juce::uint32) (seconds * rate);
    const auto dataBytes = (juce::int64) frames * channels * 2;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * 2);
    out.writeShort (channels * 2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (int i = 0; i < 2 * rate && i < (int) frames; ++i)
    {
        const float level = i < 1000 ? attack : 0.3f;
        const auto value = (short) (level * 32767.0f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
        out.writeShort (value);
        out.writeShort (value);
    }
    return file.replaceWithData (out.getData(), out.getDataSize())
        && ::truncate (file.getFullPathName().toRawUTF8(), (off_t) (44 + dataBytes)) == 0;
}

} // namespace vorn::test
