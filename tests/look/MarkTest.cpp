#include "look/Mark.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace vorn::mark;

namespace
{
const juce::Colour ink (0xffffffff), accent (0xffff0000), hand (0xff00ff00);

juce::Image lettered (const juce::String& text, bool accentLast, bool tailOnE, float height = 48.0f)
{
    return vorn::test::paintedImage (600, 100, [&] (juce::Graphics& g) {
        word (g, text, 10.0f, 70.0f, height, { ink, accent }, { hand }, accentLast, {}, tailOnE); }, juce::Colours::black);
}
} // namespace

TEST (Lettering, WidthsAndAdvances)
{
    struct Case { const char* text; float units; };
    for (auto c : { Case { "I", 11 }, { "II", 35 }, { "", 0 }, { " ", 61 }, { "TW", 137 }, { "VORN", 283 },
                    { "MIRREL", 381 }, { "mirrel", 381 }, { "QT", 74 + 63 } })
        EXPECT_FLOAT_EQ (wordUnits (juce::String::fromUTF8 (c.text)), c.units) << c.text;

    struct Letter { juce::juce_wchar c; float advance, inkRight; };
    for (auto l : { Letter { 'I', 24, 11 }, { 'F', 72, 61 }, { 'K', 72, 61 }, { 'T', 72, 63 }, { 'W', 76, 65 },
                    { 'Q', 74, 63 }, { 'A', 74, 61 }, { '7', 34, 61 }, { 0xE1 /* lower-case á */, 34, 61 },
                    { 0xFFFD, 34, 61 }, { 0x1F600, 34, 61 } })
    {
        const auto g = glyph (l.c);
        EXPECT_FLOAT_EQ (g.advance, l.advance) << (int) l.c;
        EXPECT_FLOAT_EQ (g.inkRight, l.inkRight) << (int) l.c;
    }
    EXPECT_EQ (glyph ('A').path.getBounds(), juce::Rectangle<float> (6, 6, 50, 48));
    EXPECT_FLOAT_EQ (glyph ('Q').path.getBounds().getBottom(), 60.0f);
    EXPECT_TRUE (glyph ('7').path.isEmpty());
    EXPECT_FALSE (markOf (0xC9).isEmpty());   // É
    EXPECT_TRUE (markOf ('E').isEmpty());
    EXPECT_FLOAT_EQ (markOf (0xCD).getBounds().getX(), 2.0f);   // Í's acute sits over the narrow I
}

TEST (Lettering, StrokeWidthsFollowTheHeightWithFloors)
{
    const auto w = strokeWidths (10.0f);
    EXPECT_NEAR (w.letter, 1.3333f, 1e-3);
    EXPECT_NEAR (w.mark, 1.25f, 1e-3);
    EXPECT_NEAR (w.tail, 0.6f, 1e-6);
    EXPECT_FLOAT_EQ (strokeWidths (2.0f).letter, 1.0f);
}

TEST (Lettering, WordsDrawAndMeasure)
{
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    EXPECT_FLOAT_EQ (word (g, "VORN", 0, 0, 15.0f, { ink, accent }, { hand }, false, {}, false), 283.0f * 15.0f / 48.0f);

    // Lower case draws exactly as upper case.
    const auto upper = lettered ("MIRREL", false, false), lower = lettered ("mirrel", false, false);
    bool same = true;
    for (int y = 0; y < 100 && same; ++y)
        for (int x = 0; x < 600 && same; ++x)
            same = upper.getPixelAt (x, y) == lower.getPixelAt (x, y);
    EXPECT_TRUE (same);

    // A text of nothing drawable (a lower-case á) leaves the picture untouched.
    const auto blank = lettered (juce::String::fromUTF8 ("\xc3\xa1"), true, false);
    EXPECT_EQ (blank.getPixelAt (30, 40), juce::Colours::black);
}

TEST (Lettering, TheAccentGoesOnTheLastLetterOnlyWithoutADiacritic)
{
    // "LI": the stem of I sits at x = 10 + 74 + 6 units; L's stem at 10 + 6.
    auto plain = lettered ("LI", true, false);
    EXPECT_EQ (plain.getPixelAt (16, 40), ink);
    EXPECT_EQ (plain.getPixelAt (90, 40), accent);
    plain = lettered ("LI", false, false);
    EXPECT_EQ (plain.getPixelAt (90, 40), ink);

    // "ÉI": the É carries the acute in the accent colour, and nothing else is accented.
    const auto marked = lettered (juce::String::fromUTF8 ("\xc3\x89I"), true, false);
    EXPECT_EQ (marked.getPixelAt (16, 40), ink);
    EXPECT_EQ (marked.getPixelAt (90, 40), ink);
    EXPECT_EQ (marked.getPixelAt (10 + 33, 70 - 54 - 7), accent) << "the acute above the cap line";
}

TEST (Lettering, TheHandTailHangsUnderTheFirstCapitalE)
{
    // Below the baseline under the E's stem (x = origin + 6 units), at 60 units down.
    const auto tailed = lettered ("EE", false, true);
    EXPECT_NE (tailed.getPixelAt (16, 70 + 8), juce::Colours::black);
    EXPECT_EQ (tailed.getPixelAt (16 + 74, 70 + 8), juce::Colours::black) << "only the first E";
    EXPECT_EQ (lettered ("LL", false, true).getPixelAt (16, 70 + 8), juce::Colours::black);
    EXPECT_EQ (lettered ("EE", false, false).getPixelAt (16, 70 + 8), juce::Colours::black);
}

TEST (Lettering, TheSuiteMarkDropsDetailWhenSmall)
{
    auto drawn = [] (float side)
    {
        return vorn::test::paintedImage ((int) side, (int) side, [side] (juce::Graphics& g) {
            symbol (g, { 0, 0, side, side }, { ink, accent }, { hand }, false); }, juce::Colours::black);
    };
    // The centre line at x = 50 units, y = 65 units (below the arches, above the frame).
    auto centreLine = [] (const juce::Image& image, float m) { return image.getPixelAt ((int) (50 * m), (int) (65 * m)); };
    EXPECT_NE (centreLine (drawn (80.0f), 0.8f), juce::Colours::black);
    EXPECT_EQ (centreLine (drawn (50.0f), 0.5f), juce::Colours::black);

    // The half sun is the accent, the inner arc (radius 15) only from m = 0.6.
    const auto big = drawn (100.0f);
    EXPECT_EQ (big.getPixelAt (45, 50), accent);
    EXPECT_NE (big.getPixelAt (35, 53 - 1), juce::Colours::black);
    EXPECT_EQ (drawn (50.0f).getPixelAt ((int) (35 * 0.5f), (int) (52 * 0.5f)), juce::Colours::black);

    // The outer arc is dashed from m = 1.2: along its top some pixels stay dark.
    const auto huge = drawn (150.0f);
    int dark = 0, lit = 0;
    for (float a = -1.3f; a < -0.3f; a += 0.005f)
    {
        const auto c = huge.getPixelAt ((int) ((50.0f + 30.0f * std::sin (a)) * 1.5f), (int) ((53.0f - 30.0f * std::cos (a)) * 1.5f));
        (c.getBrightness() > 0.05f ? lit : dark)++;
    }
    EXPECT_GT (dark, 0);
    EXPECT_GT (lit, 0);
}
