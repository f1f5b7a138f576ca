#pragma once

#include "engine/ParamTable.h"

#include <array>

namespace vorn::tessiva
{

// Moves the LFO targets of one chunk: each LFO that is on swings its target by +/- half its depth
// of the target's normalised (skewed) range around the knob, clipped at the range's ends.
// `shapes` receives every LFO's current value, on or not.
void applyLfos (const ParamValues& base, ParamValues& chunk, double beatClock, int beatsPerBar,
                std::array<float, 3>& shapes) noexcept;

// Any of the three LFOs is on.
bool anyLfoOn (const ParamValues& values) noexcept;

} // namespace vorn::tessiva
