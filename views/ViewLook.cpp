#include "views/ViewLook.h"

#include <cmath>

namespace vorn::tessiva::ui
{
namespace
{

float linear (juce::uint8 channel)
{
    const float c = channel / 255.0f;
    return c <= 0.03928f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
}

float luminance (juce::Colour c)
{
    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
}

float hueOf (juce::Colour c)
{
    const float r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    const float hi = juce::jmax (r, g, b), lo = juce::jmin (r, g, b);
    if (hi <= 0.0f || hi == lo)
        return 0.0f;
    const float rr = (hi - r) / (hi - lo), gg = (hi - g) / (hi - lo), bb = (hi - b) / (hi - lo);
    float h = r == hi ? bb - gg : (g == hi ? 2.0f + rr - bb : 4.0f + gg - rr);
    h /= 6.0f;
    return h - std::floor (h);
}

juce::Font bodyFace (float height)
{
    return juce::Font (juce::jmax (14.0f, height)).withExtraKerningFactor (0.06f);
}

juce::Font dataFace (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), "Regular", juce::jmax (10.0f, height))
        .withExtraKerningFactor (0.04f);
}

juce::Colour argb (juce::uint32 word) { return juce::Colour (word); }

} // namespace

juce::Colour ViewLook::faintText() const
{
    const auto faint = colour[7].withAlpha (1.0f).interpolatedWith (colour[1], 0.35f);
    return contrastRatio (faint, colour[1]) < 3.0f ? reach (faint, colour[1], 3.0f) : faint;
}

float contrastRatio (juce::Colour a, juce::Colour b)
{
    const float la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

juce::Colour liftToContrast (juce::Colour text, juce::Colour background, float ratio)
{
    if (contrastRatio (text, background) >= ratio)
        return text.withAlpha (1.0f);

    const float hi = juce::jmax (text.getRed(), text.getGreen(), text.getBlue());
    const float lo = juce::jmin (text.getRed(), text.getGreen(), text.getBlue());
    const float saturation = hi > 0.0f ? (hi - lo) / hi : 0.0f;
    const float lightness = (hi + lo) / 2.0f / 255.0f;
    const float hue = hueOf (text);
    const bool lighter = luminance (background) < 0.18f;

    for (int i = 1; i <= 100; ++i)
    {
        const float l = lighter ? lightness + (1.0f - lightness) * i / 100.0f : lightness * (1.0f - i / 100.0f);
        const auto candidate = juce::Colour::fromHSL (hue, saturation, l, 1.0f);
        if (contrastRatio (candidate, background) >= ratio)
            return candidate;
    }
    return lighter ? juce::Colours::white : juce::Colours::black;
}

ViewLook standInLook (int skin)
{
    static const std::array<juce::uint32, 12> vornColours { 0xff1a1917, 0xff1f1e1b, 0xff35342f, 0xff131211,
                                                            0xff242320, 0xff504f49, 0xff2e2d29, 0xff77756b,
                                                            0xffe4e2da, 0xff9fb8bf, 0xffd2b77a, 0xffc9a35a };
    static const std::array<juce::uint32, 12> nocheColours { 0xff151a21, 0xff1b2129, 0xff2f3946, 0xff10141a,
                                                             0xff222a34, 0xff4b5868, 0xff2a3340, 0xff7d8b99,
                                                             0xffdfe4e8, 0xff9cc4d0, 0xffdcc58e, 0xffc7a25e };
    const auto& words = skin == 1 ? nocheColours : vornColours;
    ViewLook look;
    for (size_t i = 0; i < 12; ++i)
        look.colour[i] = argb (words[i]);
    look.font = bodyFace;
    look.data = dataFace;
    look.reach = liftToContrast;
    return look;
}

int& standInSkin()
{
    static int skin = 1;
    return skin;
}

std::function<ViewLook()>& viewLookSource()
{
    static std::function<ViewLook()> source = [] { return standInLook (standInSkin()); };
    return source;
}

ViewLook currentViewLook()
{
    auto& source = viewLookSource();
    return source ? source() : standInLook (1);
}

} // namespace vorn::tessiva::ui
