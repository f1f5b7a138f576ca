#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace vorn::tessiva
{

// What a sound file's header may be believed: a header can claim any length or rate, and a
// forged one must never make the reader allocate gigabytes.
namespace soundFile
{
    // Fewer frames than this hold no usable sound.
    constexpr std::int64_t kShortestFile = 64;
    // Nothing that sounds is sampled faster than this.
    constexpr double kHighestRate = 768000.0;

    // False for a FLAC stream (found by its bytes, behind an ID3 tag too) one of whose metadata
    // blocks claims to reach past the end of the file: the decoder would allocate for the claim
    // (a seek table of 16 MB takes 22 MB) before finding the bytes missing. True for any other file.
    bool flacBlocksFitTheFile (const juce::File& file);

    // True unless the reader's format stores its samples as they are (WAV, AIFF): only then does
    // the file's size tell how many frames it holds.
    bool isCompressed (const juce::AudioFormatReader& reader, juce::AudioFormatManager& formats);

    // The most frames the file's bytes can really hold.
    std::int64_t framesTheFileCanHold (const juce::AudioFormatReader& reader, const juce::File& file,
                                       juce::AudioFormatManager& formats);

    // False for an uncompressed file whose sample width the reader cannot decode (say 12 or 20
    // bits): its reader writes nothing, and the buffer would keep whatever memory held.
    bool samplesCanBeDecoded (const juce::AudioFormatReader& reader, juce::AudioFormatManager& formats);
} // namespace soundFile

} // namespace vorn::tessiva
