#pragma once

#include <cstdint>

class VornTessivaProcessor;

namespace vorn::tessiva::ui
{

// A row's shown value: the value the last audio block played while that block is at most
// 399 ms old, else the row's raw value. Switches are read raw by their callers.
float shownValue (const VornTessivaProcessor& processor, int row, std::uint32_t nowMs);
float rawValue (const VornTessivaProcessor& processor, int row);

} // namespace vorn::tessiva::ui
