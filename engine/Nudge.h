#pragma once

#include <juce_core/juce_core.h>

namespace vorn::tessiva
{

// The RANDOM roll's move of one value in its row's normalised, skewed range.
// Exactly one draw from `random`. Message thread.
float nudge (float value, int index, float amount, juce::Random& random);

} // namespace vorn::tessiva
