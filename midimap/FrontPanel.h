#pragma once

// This product's front-panel jobs, which controller maps may assign by name, and the
// product-description file that publishes its MIDI targets and jobs for controller-map authors.

#include "midimap/MidiMap.h"

#include <vector>

namespace vorn::tessiva
{

// The 41 jobs in lookup order: MAIN 1-16, SWITCH 1-8, the pad axes, MIX, LEVEL, VAIVEN (also
// accented) and the actions, with ESCARCHA under three names.
std::vector<MidiMap::Job> frontPanelJobs();

// "Controllers/Products/VORN TESSIVA.json".
juce::File productDescriptionFile (const MidiMap& map);
// The file's text: every target parameter with its kind, then every job; CR LF line ends.
juce::String productDescription (const MidiMap& map);
// Writes the file only when it is missing or holds anything else, so an unchanged product leaves
// it untouched. A failed write leaves the old file and is silent; false then.
bool writeProductDescription (const MidiMap& map);

} // namespace vorn::tessiva
