#pragma once

#include "engine/Sample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vorn::tessiva
{

// Decodes a sound file into a thread sound: at most its first two minutes, its first two
// channels, with the drawing peaks filled in. Its memory follows the frames the file really
// holds, whatever length its header claims. An empty pointer means the file did not load;
// nothing is thrown. Safe on any thread as long as the format manager is.
std::shared_ptr<const Sample> loadSampleFile (const juce::File& file, juce::AudioFormatManager& formats);

} // namespace vorn::tessiva
