/*
 * Measures how well two colours can be told apart and moves a foreground until it reads.
 * luminance() weights the linearised channels, contrast() compares two such values in either
 * order, and reach() walks the lightness and measures each candidate until one passes.
 */
#include "look/Legible.h"

#include <algorithm>
#include <cmath>

namespace vorn::legible
{
namespace
{
double linear (std::uint8_t channel) noexcept
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}

// Hue of the hue-saturation-brightness model, 0..1.
float hueOf (int red, int green, int blue) noexcept
{
    const int hi = std::max ({ red, green, blue });
    const int lo = std::min ({ red, green, blue });
    // A grey has no hue, and its zero span would divide by zero below.
    if (hi == 0 || hi == lo)
        return 0.0f;

    const float span = (float) (hi - lo);
    const float r = (float) (hi - red) / span;
    const float g = (float) (hi - green) / span;
    const float b = (float) (hi - blue) / span;
    // The sector between red and blue comes out negative and is wrapped: 255, 0, 128 gives about
    // -0.50, then -0.084, and floor turns that into 0.916.
    float hue = red == hi ? b - g : green == hi ? 2.0f + r - b : 4.0f + g - r;
    hue /= 6.0f;
    return hue - std::floor (hue);
}
} // namespace

double luminance (juce::Colour colour) noexcept
{
    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen())
         + 0.0722 * linear (colour.getBlue());
}

double contrast (juce::Colour a, juce::Colour b) noexcept
{
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

juce::Colour reach (juce::Colour foreground, juce::Colour background, float minRatio) noexcept
{
    if (contrast (foreground, background) >= minRatio)
        return foreground.withAlpha ((juce::uint8) 0xff);

    const int red = foreground.getRed(), green = foreground.getGreen(), blue = foreground.getBlue();
    const int hi = std::max ({ red, green, blue });
    const int lo = std::min ({ red, green, blue });
    const float hue = hueOf (red, green, blue);
    const float saturation = hi == 0 ? 0.0f : (float) (hi - lo) / (float) hi;
    const float lightness = (float) (hi + lo) / 2.0f / 255.0f;
    // Near luminance 0.18 white and black contrast about equally, 1.05 / 0.23 against 0.23 / 0.05,
    // both about 4.6, so each side walks towards the end with more room.
    const bool lighter = luminance (background) < 0.18;

    for (int i = 1; i <= 100; ++i)
    {
        const float step = (float) i / 100.0f;
        const float l = lighter ? lightness + (1.0f - lightness) * step : lightness * (1.0f - step);
        const auto candidate = juce::Colour::fromHSL (hue, saturation, l, 1.0f);
        if (contrast (candidate, background) >= minRatio)
            return candidate;
    }
    // On such a middle background a ratio above about 4.6 is out of reach, so the result can stay
    // below minRatio.
    return lighter ? juce::Colour (0xffffffff) : juce::Colour (0xff000000);
}

} // namespace vorn::legible
