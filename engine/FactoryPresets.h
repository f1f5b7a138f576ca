#pragma once

#include "engine/ParamTable.h"

#include <vector>

namespace vorn::tessiva
{

struct Preset
{
    juce::String name;
    juce::String category;
    ParamValues values {};
};

// The factory bank, built once on first use; index i is host program i.
const std::vector<Preset>& getFactoryPresets();

} // namespace vorn::tessiva
