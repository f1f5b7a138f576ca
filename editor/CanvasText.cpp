/*
 * Turns plain values such as counts, zones, peaks and the freeze amount into the strings,
 * rectangles and colours of the canvas. The functions keep no state between calls, and the colour
 * ones ask palette() each time. Only echoText has an effect outside, a line on stdout.
 */
#include "editor/CanvasText.h"

#include "engine/Sample.h"
#include "engine/UpperCase.h"
#include "look/Legible.h"
#include "look/Skin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorn::tessiva::ui
{

juce::String countsText (int sounding, bool keysOn, int keyVoices)
{
    return juce::String (sounding) + (sounding == 1 ? " DROP" : " DROPS")
         + (keysOn ? "   " + juce::String (keyVoices) + (keyVoices == 1 ? " KEY" : " KEYS")
                   : juce::String ("   THE MIRREL FORMS ON ITS OWN"));
}

juce::Rectangle<float> countsArea (juce::Rectangle<int> mixerZone)
{
    return { (float) mixerZone.getRight() - 14.0f - 250.0f, (float) mixerZone.getY() + 9.0f, 250.0f, 14.0f };
}

juce::String threadCaption (const Sample* sound)
{
    return sound == nullptr ? juce::String ("EMPTY") : upperCase (sound->name).trim();
}

juce::Colour labelColour()
{
    const auto& p = palette();
    return legible::reach (p[7], p[1], 5.0f);
}

juce::Colour emptyThreadColour()
{
    const auto& p = palette();
    // Made opaque first, then moved 35 % of the way to the panel colour; it is lifted again only
    // if that leaves the contrast under 3.
    const auto dim = p[7].withAlpha ((juce::uint8) 0xff).interpolatedWith (p[1], 0.35f);
    return legible::contrast (dim, p[1]) < 3.0 ? legible::reach (dim, p[1], 3.0f) : dim;
}

float meterWidth (float width, float inputPeak)
{
    // The inner max keeps a negative peak away from the square root. A peak of 0.25 fills half the
    // track, and anything above 1 fills it whole.
    return width * std::max (0.0f, std::min (1.0f, std::sqrt (std::max (0.0f, inputPeak))));
}

juce::Colour titleInk (float freeze)
{
    const auto& p = palette();
    return p[8].interpolatedWith (p[7], freeze * 0.6f);
}

juce::Rectangle<float> hintArea (juce::Rectangle<int> z, bool stopRecShown, int stopRecX)
{
    const float x = (float) z.getX() + 120.0f;
    // For a zone 576 wide at x 0 the hint starts at 120 and is 292 wide; with STOP REC at 350 it
    // shrinks to 226.
    float width = (float) z.getWidth() - 284.0f;
    if (stopRecShown)
        width = std::min (width, (float) stopRecX - 4.0f - x);
    return { x, (float) z.getY() + 9.0f, std::max (0.0f, width), 14.0f };
}

void echoText (const char* line, const juce::String& text)
{
    const char* check = std::getenv ("VORN_TEXT_CHECK");
    if (check == nullptr || check[0] == '\0')
        return;
    std::printf ("VORN %s  %s\n", line, text.toRawUTF8());
    std::fflush (stdout);
}

} // namespace vorn::tessiva::ui
