#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>

namespace vorn::tessiva::ui
{

// What the views paint with: the current skin's twelve colours (0 window, 1 panel, 2 outline,
// 3 field, 4 raised, 5 mid, 6 dim line, 7 muted text, 8 text, 9 second, 10 accent, 11 warm),
// the body and data faces, and the contrast lift for text. Looked up at every paint, so a skin
// change shows at the next repaint.
struct ViewLook
{
    std::array<juce::Colour, 12> colour {};
    juce::Font (*font) (float height) = nullptr;
    juce::Font (*data) (float height) = nullptr;
    juce::Colour (*reach) (juce::Colour text, juce::Colour background, float ratio) = nullptr;

    juce::Colour operator[] (int index) const { return colour[(size_t) juce::jlimit (0, 11, index)]; }
    // Muted text pushed to a contrast of 5 against the panel colour.
    juce::Colour mutedText() const { return reach (colour[7], colour[1], 5.0f); }
    // Muted text mixed 35 % toward the panel, lifted to a contrast of 3 when it falls short.
    juce::Colour faintText() const;
};

// The look the views paint with. The editor installs its own source when it is built; until
// then the views paint with the stand-in of the current stand-in skin.
std::function<ViewLook()>& viewLookSource();
ViewLook currentViewLook();

// The two skins' colours with the framework's own faces: 0 VORN, 1 NOCHE (the default).
ViewLook standInLook (int skin);
int& standInSkin();

// WCAG 2 contrast ratio of two colours (alpha ignored).
float contrastRatio (juce::Colour a, juce::Colour b);
// The nearest colour of the same hue and saturation that reaches `ratio` against `background`.
juce::Colour liftToContrast (juce::Colour text, juce::Colour background, float ratio);

} // namespace vorn::tessiva::ui
