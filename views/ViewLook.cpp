/*
 * Copies the current palette into a ViewLook value and derives its quieter text colours, measuring
 * contrast against the panel colour through the legible helpers.
 */
#include "views/ViewLook.h"

#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/Skin.h"

namespace vorn::tessiva::ui
{

juce::Font ViewLook::font (float height) { return LookAndFeel::font (height); }
juce::Font ViewLook::data (float height) { return LookAndFeel::data (height); }

juce::Colour ViewLook::mutedText() const
{
    return legible::reach (colour[7], colour[1], 5.0f);
}

juce::Colour ViewLook::faintText() const
{
    // Made opaque first, so the muted colour's own transparency can't enter the mix or the
    // contrast test.
    const auto faint = colour[7].withAlpha (1.0f).interpolatedWith (colour[1], 0.35f);
    return legible::contrast (faint, colour[1]) < 3.0 ? legible::reach (faint, colour[1], 3.0f) : faint;
}

ViewLook currentViewLook()
{
    const auto& p = palette();
    ViewLook look;
    for (int i = 0; i < 12; ++i)
        look.colour[(size_t) i] = p[i];
    return look;
}

} // namespace vorn::tessiva::ui
