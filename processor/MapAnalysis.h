#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace vorn::tessiva
{

// What the MAP knows of one sound: how bright and how punchy its opening is, and how long the
// whole file runs.
struct SoundFigures
{
    float brightness = 0.0f;
    float punch = 0.0f;
    float seconds = 0.0f;
};

// The figures of an opening of samples; nothing for silence. seconds is left 0.
std::optional<SoundFigures> measureSound (const float* samples, int numSamples, double sampleRate);

// Reads the first two seconds of a sound file's first channel and measures them. Nothing for a
// file that is not a regular file, has no reader, a rate outside what audio uses, fewer than
// 64 frames, or is silent; nothing is thrown.
std::optional<SoundFigures> listenToSound (const juce::File& file, juce::AudioFormatManager& formats);

} // namespace vorn::tessiva
