#pragma once

#include "engine/Sample.h"

namespace vorn::tessiva
{

// Fills the 512-bin drawing summary: per bin the largest magnitude over the channels, scaled so
// the loudest bin is 1 (a silent sound stays all 0). Every bin covers at least one frame.
void computePeaks (Sample& sample) noexcept;

} // namespace vorn::tessiva
