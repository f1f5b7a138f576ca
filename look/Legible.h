#pragma once

#include <juce_graphics/juce_graphics.h>

// Text legibility by the contrast measure of WCAG 2.
namespace vorn::legible
{

// Relative luminance 0..1 of a colour (alpha ignored).
double luminance (juce::Colour colour) noexcept;
// Contrast ratio 1..21 of two colours (alpha ignored).
double contrast (juce::Colour a, juce::Colour b) noexcept;

// The foreground made opaque when it already reaches minRatio against the background; else the
// first colour of its hue and saturation, lighter on a dark background (darker on a light one)
// in steps of 1 % of the way to white (black), that does; white (black) when none does.
juce::Colour reach (juce::Colour foreground, juce::Colour background, float minRatio) noexcept;

} // namespace vorn::legible
