#pragma once

// A take's WAV file, written where nothing can find it until it is whole, so that a full disk, a
// failed write or a killed process never leaves a cut-off take among the user's sounds.

#include <juce_audio_formats/juce_audio_formats.h>

namespace vorn::tessiva
{

// Writes `take` (two channels) as 24-bit WAV at `rate` and only then gives it the name `file`,
// whose folder must exist and which must not exist yet. On Linux the file has no name at all
// while it is written; elsewhere, or on a file system without unnamed files, it is a hidden file
// beside `file`. False, with nothing left in the folder, when any step fails.
bool writeTakeFile (const juce::File& file, const juce::AudioBuffer<float>& take, double rate);

} // namespace vorn::tessiva
