#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>
#include <memory>

namespace vorn::tessiva
{

// A sound on a thread, in the map or auditioned. Shared as std::shared_ptr<const Sample>, made
// with one allocation and never changed once published.
struct Sample
{
    static constexpr int kNumPeaks = 512;
    // A slot holds sound only when its sample has more than this many frames.
    static constexpr int kMinFrames = 16;

    juce::AudioBuffer<float> buffer;   // one channel (mono file) or two
    double sampleRate = 48000.0;
    juce::String name;
    juce::String path;                 // empty for the factory sound
    bool factory = false;              // TIRSA, the built-in sound, which the saved state names as such
    std::array<float, kNumPeaks> peaks {};

    bool hasSound() const noexcept { return buffer.getNumSamples() > kMinFrames; }
};

// The bytes a sound holds, counted from its buffer, which is nearly all of it.
inline std::size_t soundBytes (const Sample& sample) noexcept
{
    return sizeof (Sample) + (std::size_t) sample.buffer.getNumChannels() * (std::size_t) sample.buffer.getNumSamples() * sizeof (float);
}

inline bool holdsSound (const std::shared_ptr<const Sample>& sample) noexcept
{
    return sample != nullptr && sample->hasSound();
}

} // namespace vorn::tessiva
