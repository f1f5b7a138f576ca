#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vorn::tessiva::ui
{

// What the views paint with, looked up at every paint so a skin change shows at the next
// repaint: the current skin's twelve colours (0 window, 1 panel, 2 outline, 3 field, 4 raised,
// 5 mid, 6 dim line, 7 muted text, 8 text, 9 second, 10 accent, 11 warm) and the faces.
struct ViewLook
{
    std::array<juce::Colour, 12> colour {};

    juce::Colour operator[] (int index) const { return colour[(size_t) juce::jlimit (0, 11, index)]; }
    static juce::Font font (float height);
    static juce::Font data (float height);
    // Muted text pushed to a contrast of 5 against the panel colour.
    juce::Colour mutedText() const;
    // Muted text mixed 35 % toward the panel, lifted to a contrast of 3 when it falls short.
    juce::Colour faintText() const;
};

ViewLook currentViewLook();

} // namespace vorn::tessiva::ui
