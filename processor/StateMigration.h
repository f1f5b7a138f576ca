#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vorn::tessiva
{

// States and preset files older than 0.2.16 had a drive stage with another make-up gain: with
// COLOR and DRIVE on, their VOLUME is raised by the difference so they sound as they did.
void keepOldDriveLevel (juce::ValueTree& tree);

} // namespace vorn::tessiva
