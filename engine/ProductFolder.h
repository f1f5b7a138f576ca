#pragma once

#include <juce_core/juce_core.h>

namespace vorn::tessiva
{

// The product's folder of user files: "Brisvane/VORN TESSIVA" in the user's music folder
// (presets, takes, the map-folder setting, the MIDI map, pad templates).
juce::File productFolder();

// "Brisvane/Controllers", beside the product folder: controller maps and product descriptions.
juce::File controllersFolder();

} // namespace vorn::tessiva
