#pragma once

#include "engine/ParamTable.h"

#include <array>
#include <optional>
#include <vector>

namespace vorn::vaiven
{

// What KEEP blends: the knobs and the shores B to H (absent shores read as the knobs), all
// normalised, with where the ferry last crossed.
struct KeepInput
{
    vorn::tessiva::ParamValues knobs {};
    std::array<std::optional<vorn::tessiva::ParamValues>, 7> shores;   // B .. H
    bool pad = false;
    int route = 0;          // 0 = 2 shores ... 6 = 8 shores
    float position = 0.0f;  // along the route, 0..1
    float padX = 0.0f, padY = 0.0f;
};

// The blend heard at that crossing, normalised, row by row, each row by its crossing kind
// (the ferry's `kind`); rows that never cross keep the knob.
vorn::tessiva::ParamValues keepBlend (const KeepInput& in, const std::vector<int>& kinds);

} // namespace vorn::vaiven
