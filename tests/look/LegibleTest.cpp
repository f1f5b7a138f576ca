#include "look/Legible.h"

#include <gtest/gtest.h>

using vorn::legible::contrast;
using vorn::legible::luminance;
using vorn::legible::reach;

TEST (Legibility, MeasuresAsWcagDoes)
{
    EXPECT_NEAR (contrast (juce::Colour (0xffffffff), juce::Colour (0xff000000)), 21.0, 1e-9);
    EXPECT_NEAR (contrast (juce::Colour (0xff777777), juce::Colour (0xff777777)), 1.0, 1e-9);
    // Muted text on its panel, in both skins: below 5, so idle text is lifted in both.
    EXPECT_NEAR (contrast (juce::Colour (0xff77756b), juce::Colour (0xff1f1e1b)), 3.60, 0.05);
    EXPECT_NEAR (contrast (juce::Colour (0xff7d8b99), juce::Colour (0xff1b2129)), 4.65, 0.05);
}

TEST (Legibility, LiftsTextJustFarEnough)
{
    struct Case { juce::uint32 fg, bg; float ratio; };
    for (auto c : { Case { 0xff77756b, 0xff1f1e1b, 5.0f }, { 0xff7d8b99, 0xff1b2129, 5.0f }, { 0xff000000, 0xff1b2129, 5.0f },
                    { 0xff336699, 0xffe0e0e0, 7.0f }, { 0xff808080, 0xff202020, 3.0f } })
    {
        const juce::Colour fg (c.fg), bg (c.bg);
        const auto out = reach (fg, bg, c.ratio);
        EXPECT_GE (contrast (out, bg), c.ratio) << std::hex << c.fg;
        EXPECT_EQ (out.getAlpha(), 0xff);
        if (luminance (bg) < 0.18)
        {
            EXPECT_GE (luminance (out), luminance (fg) - 1e-9) << "never darker on a dark panel";
        }
        else
        {
            EXPECT_LE (luminance (out), luminance (fg) + 1e-9) << "never lighter on a light panel";
        }
    }
}

TEST (Legibility, EdgeCases)
{
    // Legible already: the same colour, made opaque.
    EXPECT_EQ (reach (juce::Colour (0x40ffffff), juce::Colour (0xff000000), 5.0f).getARGB(), 0xffffffffu);
    EXPECT_EQ (reach (juce::Colour (0x40336699), juce::Colour (0xff336699), 1.0f).getARGB(), 0xff336699u);

    // A grey stays grey; black on a dark panel comes out as the first grey that reaches 5.
    const auto grey = reach (juce::Colour (0xff000000), juce::Colour (0xff1b2129), 5.0f);
    EXPECT_EQ (grey.getRed(), grey.getGreen());
    EXPECT_EQ (grey.getGreen(), grey.getBlue());
    const auto oneStepLess = juce::Colour::fromHSL (0.0f, 0.0f, grey.getLightness() - 0.01f, 1.0f);
    EXPECT_LT (contrast (oneStepLess, juce::Colour (0xff1b2129)), 5.0);

    // Impossible ratios end at white on dark, black on light.
    EXPECT_EQ (reach (juce::Colour (0xff777777), juce::Colour (0xff101010), 30.0f).getARGB(), 0xffffffffu);
    EXPECT_EQ (reach (juce::Colour (0xff777777), juce::Colour (0xfff0f0f0), 30.0f).getARGB(), 0xff000000u);
}

TEST (Legibility, ABackgroundOfLuminanceExactlyPointEighteenCountsAsLight)
{
    // Find the grey nearest luminance 0.18 from above: the search must go darker there.
    juce::Colour bg;
    for (int v = 0; v < 256; ++v)
        if (luminance (juce::Colour::greyLevel ((float) v / 255.0f)) >= 0.18)
        {
            bg = juce::Colour ((juce::uint8) v, (juce::uint8) v, (juce::uint8) v);
            break;
        }
    const juce::Colour fg (0xff8a8a8a);
    EXPECT_LE (luminance (reach (fg, bg, 4.5f)), luminance (fg));
}
