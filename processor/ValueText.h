#pragma once

#include "engine/ParamTable.h"

namespace vorn::tessiva
{

// The text a continuous parameter shows for a value, chosen by its row's unit.
juce::String valueText (const ParamSpec& row, float value);

} // namespace vorn::tessiva
