#pragma once

// What this product hands the pad engine: which of its parameters the pad may move, how the
// target menu groups them, its factory templates and where the user's templates are kept.

#include "engine/ParamTable.h"
#include "pad/PadEngine.h"

#include <array>
#include <vector>

namespace vorn::tessiva
{

// The 12 factory templates in menu order; the first, "THE THREAD", is a fresh state's setup.
std::vector<vorn::pad::Template> padTemplates();

// The rows the pad may move, in table order: the continuous rows of the sound, without MIX LOCK,
// VAIVÉN and TEMPO, and of the LFOs only their depths.
std::vector<int> padTargetRows();

// The menu section of a row ("THE THREAD", "THE DROPS", ...), "" for rows without one.
juce::String padSectionOfRow (int row);

vorn::pad::Engine::Setup makePadSetup (const std::array<juce::RangedAudioParameter*, kNumParams>& params);

} // namespace vorn::tessiva
