/*
 * Paints buttons, sliders, choice boxes, panels and menus off screen, then compares single pixels
 * with colours worked out from the palette. State reaches the drawing through the component
 * itself: its toggle state, its value, and the properties "style" and "heard", which a test sets
 * before taking a snapshot. Expected colours are built by laying palette entries over each other
 * in painting order, starting from transparent. Rules that give numbers or rectangles, such as
 * tick counts, tooltip bounds and title splitting, are called directly without painting.
 */
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;
using vorn::test::near;

namespace
{
class LookTest : public ::testing::Test
{
protected:
    LookTest() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    // The default is cleared while the look is still alive, since members are destroyed after this
    // body.
    ~LookTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Paints a component that has no parent or window, at scale 1, so picture pixels equal
    // component coordinates. Places a non-opaque component leaves unpainted keep alpha 0, which
    // the checks for "no background" rely on. The look is attached just for the painting, but the
    // size stays on the component afterwards.
    juce::Image snapshot (juce::Component& c, int w, int h)
    {
        c.setLookAndFeel (&look);
        c.setSize (w, h);
        auto image = c.createComponentSnapshot (c.getLocalBounds());
        c.setLookAndFeel (nullptr);
        return image;
    }

    LookAndFeel look;
    // A reference taken when the fixture is built. No test here switches the skin, so it stays the
    // palette that the look paints with.
    const Palette& p = palette();
};
} // namespace

TEST_F (LookTest, ButtonStylesFillAndMarkAsTheirStyleSays)
{
    // A "light" switch heard on while its own setting is off: lit fill, dark dot, text-colour rim.
    juce::TextButton light ("X");
    light.getProperties().set ("style", "light");
    light.getProperties().set ("heard", true);
    auto image = snapshot (light, 80, 24);
    // The pixel's alpha is replaced by the expected one, so this compares red, green and blue
    // alone.
    EXPECT_TRUE (near (image.getPixelAt (40, 12).withAlpha ((juce::uint8) 0xd9), p.at (10, 0xd9), 6)) << image.getPixelAt (40, 12);
    EXPECT_TRUE (near (image.getPixelAt (6, 10), p[3], 30)) << "the dot";
    EXPECT_TRUE (near (image.getPixelAt (40, 1), p[8], 40)) << "rim in the text colour, not the accent";

    // A "roll" switch lit by its setting and heard the same: second colour, no rim.
    juce::TextButton roll ("X");
    roll.getProperties().set ("style", "roll");
    roll.setToggleState (true, juce::dontSendNotification);
    image = snapshot (roll, 80, 24);
    EXPECT_TRUE (near (image.getPixelAt (40, 12), p.at (9, 0xd9), 6)) << image.getPixelAt (40, 12);
    EXPECT_TRUE (near (image.getPixelAt (40, 1), p.at (9, 0xd9), 8)) << "no rim";

    // A "tab" that is on: only the 20 x 2 underline.
    juce::TextButton tab;
    tab.getProperties().set ("style", "tab");
    tab.setToggleState (true, juce::dontSendNotification);
    image = snapshot (tab, 80, 24);
    // Centred under an 80 px button, a 20 px line runs from 30 to 50: column 40 is on it and
    // column 25, checked below, is beside it.
    EXPECT_TRUE (near (image.getPixelAt (40, 22), p[8], 60)) << image.getPixelAt (40, 22);
    EXPECT_EQ (image.getPixelAt (40, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (25, 22).getAlpha(), 0);

    // "preset" and idle "icon" draw no background; no style and an unknown one draw as "pill".
    for (auto style : { "preset", "icon" })
    {
        // The button has no text, so a caption cannot put ink on the sampled centre.
        juce::TextButton plain;
        plain.getProperties().set ("style", style);
        EXPECT_EQ (snapshot (plain, 80, 24).getPixelAt (40, 12).getAlpha(), 0) << style;
    }
    juce::TextButton none, unknown;
    unknown.getProperties().set ("style", "sparkle");
    const auto a = snapshot (none, 80, 24), b = snapshot (unknown, 80, 24);
    EXPECT_TRUE (near (a.getPixelAt (40, 12), p[3], 2));
    for (auto [x, y] : { std::pair { 40, 12 }, { 0, 0 }, { 1, 12 }, { 79, 23 } })
        EXPECT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y));
}

TEST_F (LookTest, DisabledTextIsTheDimmedColourEvenWhenLit)
{
    // The blend goes 35 % of the way from the muted text to the panel: a channel of 125 over a
    // panel of 27 lands near 91. If that leaves a contrast below 3, the colour is lifted until it
    // reaches 3.
    const auto blend = p[7].withAlpha ((juce::uint8) 0xff).interpolatedWith (p[1], 0.35f);
    const auto expected = vorn::legible::contrast (blend, p[1]) < 3.0 ? vorn::legible::reach (blend, p[1], 3.0f) : blend;
    EXPECT_EQ (LookAndFeel::disabledText(), expected);
    EXPECT_GE (vorn::legible::contrast (LookAndFeel::disabledText(), p[1]), 3.0);
    EXPECT_EQ (LookAndFeel::idleText(), vorn::legible::reach (p[7], p[1], 5.0f));

    // Paint a lit, disabled pill with a big "I": its ink is the disabled colour, not the dark one.
    juce::TextButton pill ("IIIIIIIIII");
    pill.setToggleState (true, juce::dontSendNotification);
    pill.setEnabled (false);
    const auto image = snapshot (pill, 120, 30);
    bool foundDisabledInk = false, foundDarkInk = false;
    // Row 15 is the middle of the 30 px button, where it crosses the upright strokes of the
    // letters. Ten columns are skipped at either end to keep the rim out of the search.
    for (int x = 10; x < 110; ++x)
    {
        const auto c = image.getPixelAt (x, 15);
        foundDisabledInk = foundDisabledInk || near (c, expected, 12);
        foundDarkInk = foundDarkInk || near (c, p[3], 12);
    }
    EXPECT_TRUE (foundDisabledInk);
    EXPECT_FALSE (foundDarkInk);
}

TEST_F (LookTest, KnobTicksAndTheirLitShare)
{
    // The argument is 4 less than the knob's size, and the denser ring starts somewhere above 44
    // and no later than 45.
    EXPECT_EQ (LookAndFeel::tickCount (45.0f), 28);   // a 49 px knob
    EXPECT_EQ (LookAndFeel::tickCount (44.0f), 20);   // a 48 px knob

    // In degrees the sweep runs from 216 to 504, clockwise from the top, so its middle is 360:
    // straight up.
    const float start = 1.2f * juce::MathConstants<float>::pi, end = 2.8f * juce::MathConstants<float>::pi;
    const float middle = (start + end) / 2.0f;
    int lit = 0;
    for (int i = 0; i < 20; ++i)
        lit += LookAndFeel::tickLit (i, 20, start, end, middle, middle) ? 1 : 0;
    EXPECT_EQ (lit, 0) << "a bipolar knob at its centre lights nothing";
    // The last two angles bound the lit arc. From the middle to the end it covers the upper half
    // of the 20 ticks, which starts at tick 10.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (LookAndFeel::tickLit (i, 20, start, end, middle, end), i >= 10) << i;
}

TEST_F (LookTest, FadersShowTheHeardLevelAndTheirOwnThumb)
{
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setRange (0.0, 1.0);
    fader.setValue (0.0);
    // The travel starts 12 px in (the thumb's radius); the track alone is colour 3.
    const auto track = p[3];
    const auto level = juce::Colours::transparentBlack.overlaidWith (track).overlaidWith (p.at (9, 0xbf));
    // The fader's own value stays 0, which keeps the thumb at the bottom and away from the
    // samples. The heard level of 1.2 exceeds the range, so it fills the travel up to 12 px from
    // the top, and row 16 is just inside it.
    fader.getProperties().set ("heard", 1.2);
    auto image = snapshot (fader, 28, 118);
    EXPECT_TRUE (near (image.getPixelAt (14, 16), level, 6)) << "clamped to the top";
    fader.getProperties().set ("heard", -0.5);
    image = snapshot (fader, 28, 118);
    EXPECT_TRUE (near (image.getPixelAt (14, 60), track, 4)) << "no level at all";
    EXPECT_TRUE (near (image.getPixelAt (14, 60 - 1), track, 4));
}

TEST_F (LookTest, HorizontalBarsOfABipolarRangeStartInTheMiddle)
{
    juce::Slider bar (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    bar.setRange (-1.0, 1.0);
    bar.setValue (0.6);
    auto image = snapshot (bar, 200, 18);
    // Row 8 holds half of the 1 px line and all of the 3 px bar.
    const int y = 8;
    // At 18 px high the centre is at 9. The 1 px line covers 8.5 to 9.5, so row 8 gets it at half
    // strength, while the 3 px bar covers 7.5 to 10.5 and fills that row.
    const auto line = juce::Colours::transparentBlack.overlaidWith (p[6].withMultipliedAlpha (0.5f));
    const auto filled = line.overlaidWith (p.at (8, 0xcc));
    // On a range of -1 to 1 the value 0.6 lies at 80 % of the width, near column 160, and the fill
    // starts at column 100. Column 120 is therefore inside it and column 60 outside.
    EXPECT_TRUE (near (image.getPixelAt (120, y), filled, 10)) << "between the middle and the value";
    EXPECT_TRUE (near (image.getPixelAt (60, y), line, 10)) << "left of the middle stays a line";

    bar.setRange (0.0, 1.0);
    bar.setValue (0.6);
    image = snapshot (bar, 200, 18);
    EXPECT_TRUE (near (image.getPixelAt (40, y), filled, 10)) << "a plain range fills from its start";
}

TEST_F (LookTest, TooltipsOpenAwayFromTheNearerEdges)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const auto layout = LookAndFeel::tooltipLayout ("UNDO (Ctrl-Z)", 300.0f);
    const int w = (int) std::ceil (layout.getWidth()) + 22, h = (int) std::ceil (layout.getHeight()) + 16;

    // The parent's middle is (500, 400). A pointer above and left of it gets the tooltip 16 px
    // right and 20 px down. One beyond it, at (900, 700), gets the tooltip's right edge 12 px to
    // its left and the bottom edge 8 px above.
    EXPECT_EQ (look.getTooltipBounds ("UNDO (Ctrl-Z)", { 100, 100 }, parent), juce::Rectangle<int> (116, 120, w, h));
    EXPECT_EQ (look.getTooltipBounds ("UNDO (Ctrl-Z)", { 900, 700 }, parent),
               juce::Rectangle<int> (900 - w - 12, 700 - h - 8, w, h));
    // Kept inside the parent area.
    const auto clamped = look.getTooltipBounds ("UNDO (Ctrl-Z)", { 499, 790 }, juce::Rectangle<int> (0, 0, 1000, 800));
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1000, 800).contains (clamped));

    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_EQ (look.getPopupMenuBorderSize(), 4);
}

TEST_F (LookTest, PanelTitlesSplitIntoChipAndName)
{
    // Leading digits become the number and the spaces after them are dropped. A title that starts
    // with anything else is all name, so "A1 NAME" stays whole, and either part may come out
    // empty.
    struct Case { const char* title; const char* number; const char* name; };
    for (auto c : { Case { "08  EL HILO", "08", "EL HILO" }, { "HISTORY", "", "HISTORY" }, { "12 ", "12", "" },
                    { " X", "", "X" }, { "09", "09", "" }, { "A1 NAME", "", "A1 NAME" } })
    {
        const auto t = LookAndFeel::splitTitle (c.title);
        EXPECT_EQ (t.number, c.number) << c.title;
        EXPECT_EQ (t.name, c.name) << c.title;
    }

    // The chip is drawn only with a number; the panel fill is the panel colour at db.
    const auto withChip = vorn::test::paintedImage (200, 60, [] (juce::Graphics& g) {
        LookAndFeel::drawPanel (g, { 0, 0, 200, 60 }, 4.0f, "05  ECHO", true); });
    const auto panel = juce::Colours::transparentBlack.overlaidWith (p.at (1, 0xdb));
    // The chip is translucent, so its expected colour is laid over the panel's, which is itself
    // laid over nothing. The second sample is far from the title and sees the bare panel.
    EXPECT_TRUE (near (withChip.getPixelAt (14, 16), panel.overlaidWith (p.at (8, 0xd1)), 6));
    EXPECT_TRUE (near (withChip.getPixelAt (100, 45), panel, 4));
}

TEST_F (LookTest, ChoiceBoxesPlaceTheirTextAndMarkAHeardChoice)
{
    juce::ComboBox box;
    box.addItemList ({ "ONE", "TWO" }, 1);
    box.setSelectedId (1);
    const auto plain = snapshot (box, 96, 24).getPixelAt (48, 1);
    box.getProperties().set ("heard", true);
    const auto heard = snapshot (box, 96, 24).getPixelAt (48, 1);
    auto distance = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };
    // The rim is judged by how much closer the same pixel gets to the accent, summed over three
    // channels: if it was 200 away when plain, it must be less than 140 away when heard.
    EXPECT_LT (distance (heard, p[10]), distance (plain, p[10]) - 60) << "an accent rim";

    juce::Label label;
    // This relies on the 96 x 24 size that the snapshots left on the box. The text starts 4 px in
    // and ends 12 px before the right edge.
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (4, 0, 80, 24));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
}

TEST_F (LookTest, TooltipAndMenuBackgrounds)
{
    const auto tip = vorn::test::paintedImage (200, 40, [this] (juce::Graphics& g) { look.drawTooltip (g, "SCAN", 200, 40); });
    EXPECT_TRUE (near (tip.getPixelAt (100, 30), p[3], 1));
    EXPECT_TRUE (near (tip.getPixelAt (1, 20), p[3].overlaidWith (p.at (8, 0x66)), 4)) << "the bar down the left edge";
    EXPECT_TRUE (near (tip.getPixelAt (100, 0), p[3].overlaidWith (p.at (8, 0x66)), 4)) << "the outline";

    const auto menu = vorn::test::paintedImage (120, 80, [this] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 120, 80); });
    EXPECT_TRUE (near (menu.getPixelAt (60, 40), p[3], 1));
    // The menu's outline uses the same colour as the tooltip's but at a lower alpha, 0x4c instead
    // of 0x66.
    EXPECT_TRUE (near (menu.getPixelAt (0, 40), p[3].overlaidWith (p.at (8, 0x4c)), 4));
}
