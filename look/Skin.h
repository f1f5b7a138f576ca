#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace vorn::tessiva
{

// The two skins; NOCHE (space) is the default.
enum class Skin : int
{
    vorn = 0,
    space = 1
};

// The one process-wide skin, read by every painter at paint time. Starts at NOCHE; only the
// editor writes it (from its settings, and when the user picks a skin).
Skin& currentSkin();

// A skin's twelve colours (by index: 0 window, 1 panel, 2 outline, 3 field, 4 raised,
// 5 mid shade, 6 dim line, 7 muted text, 8 text, 9 second, 10 accent, 11 warm) and whether
// headings use the display face.
struct Palette
{
    std::array<std::uint32_t, 12> colours {};
    bool headingFace = false;

    // Colour k; an index outside 0..11 is clamped.
    juce::Colour operator[] (int k) const noexcept;
    // Colour k with its alpha replaced.
    juce::Colour at (int k, std::uint8_t alpha) const noexcept;
};

// NOCHE's palette for skin 1, VORN's for any other value.
const Palette& getPalette (Skin skin);
// The palette of the current skin.
const Palette& palette();

} // namespace vorn::tessiva
