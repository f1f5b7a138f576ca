#pragma once

#include "engine/ParamTable.h"

#include <juce_core/juce_core.h>

namespace vorn::tessiva
{

// RANDOM's roll: rewrites, in place, the rows of the ticked parts (THREAD, DROPS, KEYS, COLOR,
// ECHO, SPACE, MIXER, LFO) by an amount from 0 (a nudge) to 1 (anything goes). The parts are
// rolled in that fixed order whatever order the list has, and a part not ticked draws nothing,
// so a seed always gives the same sound. Rows outside those parts, and SOURCE, ESCARCHA, KEYS
// on/off, MIX, DRY and VOLUME, are never written. Message thread.
void rollRandom (ParamValues& values, const juce::StringArray& parts, float amount, juce::Random& random);

} // namespace vorn::tessiva
