#include "EditorFixture.h"
#include "support/Pixels.h"

using namespace vorn::tessiva;
using vorn::tessiva::ui::IconKey;
using vorn::test::near;

namespace
{
juce::Image keyImage (juce::Component& key)
{
    key.setSize (26, 26);
    return key.createComponentSnapshot (key.getLocalBounds());
}
} // namespace

TEST (HeaderWidgets, PictogramsAndTheirLitBackground)
{
    const auto& p = palette();   // NOCHE
    IconKey undo ("UNDO", 1), redo ("REDO", 2);
    const auto a = keyImage (undo), b = keyImage (redo);
    int inked = 0, mismatched = 0;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 26; ++x)
        {
            const int alpha = a.getPixelAt (x, y).getAlpha();
            inked += alpha > 40 ? 1 : 0;
            mismatched += std::abs (alpha - b.getPixelAt (25 - x, y).getAlpha()) > 80 ? 1 : 0;
        }
    EXPECT_GT (inked, 20);
    EXPECT_LT (mismatched, 4) << "REDO is UNDO mirrored";

    IconKey nothing ("", 8);
    const auto blank = keyImage (nothing);
    EXPECT_EQ (blank.getPixelAt (13, 13).getAlpha(), 0);

    // Lit: a rectangle of corner 3 in NOCHE (its corner pixel is covered), a pill in VORN.
    IconKey pad ("PAD", 7);
    pad.setToggleState (true, juce::dontSendNotification);
    auto lit = keyImage (pad);
    EXPECT_TRUE (near (lit.getPixelAt (3, 13), p.at (9, 0x24), 3));
    EXPECT_GT (lit.getPixelAt (2, 2).getAlpha(), 0);
    currentSkin() = Skin::vorn;
    lit = keyImage (pad);
    EXPECT_TRUE (near (lit.getPixelAt (3, 13), getPalette (Skin::vorn).at (9, 0x33), 3));
    EXPECT_EQ (lit.getPixelAt (2, 2).getAlpha(), 0) << "a pill leaves its corners";
    currentSkin() = Skin::space;

    // Disabled, even when on: the pictogram dims, the background stays.
    IconKey history ("HISTORY", 3);
    history.setToggleState (true, juce::dontSendNotification);
    history.setEnabled (false);
    const auto dim = keyImage (history);
    EXPECT_TRUE (near (dim.getPixelAt (3, 13), p.at (9, 0x24), 3));
    const auto hand = dim.getPixelAt (13, 8);   // the clock's hand up to twelve
    EXPECT_LT (hand.getAlpha(), 0x90);
}

TEST (HeaderWidgets, TheSkinKeyIsAHalfMoon)
{
    SkinButton skin;
    const auto image = keyImage (skin);
    EXPECT_GT (image.getPixelAt (16, 13).getAlpha(), 200) << "the right half is filled";
    EXPECT_LT (image.getPixelAt (9, 13).getAlpha(), 40) << "the left half is open";
}

class LfoScopes : public vorn::test::EditorFixture {};

TEST_F (LfoScopes, TheTraceShowsTheLastSixtyValues)
{
    LfoScope scope (processor, 0);
    scope.setSize (76, 24);
    juce::Image image;
    // Zeros: the trace lies on the zero line (5, 12, 66, 1), muted while LFO 1 is off.
    setRaw (row::lfo1On, 0.0f);
    image = scope.createComponentSnapshot (scope.getLocalBounds());
    const auto offTrace = image.getPixelAt (30, 12);

    setRaw (row::lfo1On, 1.0f);
    image = scope.createComponentSnapshot (scope.getLocalBounds());
    const auto onTrace = image.getPixelAt (30, 12);
    EXPECT_GT (onTrace.getBrightness(), offTrace.getBrightness());

    // A full swing up at the newest point puts the dot at the top right.
    for (int i = 0; i < 60; ++i)
        scope.push (1.0f);
    image = scope.createComponentSnapshot (scope.getLocalBounds());
    EXPECT_GT (image.getPixelAt (30, 4).getBrightness(), image.getPixelAt (30, 12).getBrightness());
    EXPECT_EQ (scope.head, 0);
}
