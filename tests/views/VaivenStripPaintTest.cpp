/*
 * Renders a VaivenStrip to an image and probes single pixels, to check that what is drawn follows
 * the parameters and the processor's shown ferry and puck positions. The fixture fills shores B
 * and C and leaves D empty; each test then sets rows, stores the shown positions itself, renders,
 * and compares colours with the look's own or with another pixel. The skin is global state, so the
 * fixture sets it before each test and puts it back afterwards.
 */
#include "views/VaivenStrip.h"

#include "engine/FactoryPresets.h"
#include "support/ViewHarness.h"
#include "views/ViewFixtures.h"
#include "look/Skin.h"
#include "views/ViewLook.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;
using namespace vorn::test;
using ui::VaivenStrip;

namespace
{

struct VaivenStripPaintTest : ::testing::Test
{
    VornTessivaProcessor processor;
    VaivenStrip strip { processor };

    VaivenStripPaintTest()
    {
        strip.setSize (312, 52);
        currentSkin() = Skin::space;
        // A copy is edited and handed back whole through putShores. Index 1 is shore B and 2 is C;
        // index 3, shore D, stays empty for the bar test.
        auto shores = processor.shores;
        const auto& presets = getFactoryPresets();
        shores[1] = VornTessivaProcessor::Shore { presets[3].name, presets[3].values };
        shores[2] = VornTessivaProcessor::Shore { presets[40].name, presets[40].values };
        processor.putShores (shores);
    }
    // The screenshot test switches the skin, and without this reset the change would leak into
    // whichever test runs next.
    ~VaivenStripPaintTest() override { currentSkin() = Skin::space; }

    juce::Colour colour (int i) const { return ui::currentViewLook()[i]; }
    // The row picks the face and the height gives it room, so both have to change together before
    // a render.
    void padFace()
    {
        setRaw (processor, row::vaivenPad, 1.0f);
        strip.setSize (312, 132);
    }
};

} // namespace

TEST_F (VaivenStripPaintTest, TwoShoresDrawAShortLineAndAMutedFerryWhileOff)
{
    setRaw (processor, row::vaivenRoute, 0.0f);
    setRaw (processor, row::vaivenOn, 0.0f);
    setRaw (processor, row::vaivenPos, 1.0f);
    const auto image = render (strip);
    // A corner pixel clear of the tiles and the line serves as the reference, so the test holds no
    // fixed background colour.
    const auto background = image.getPixelAt (5, 50);
    EXPECT_GT (colourDistance (image.getPixelAt (30, 43), background), 20);    // on the line
    // With two shores the line ends at the middle of tile B, 39 + 19.5 = 58.5, so x 100 must show
    // bare background.
    EXPECT_LT (colourDistance (image.getPixelAt (100, 43), background), 4);    // past tile B's middle
    // The ferry sits on the knob ring at the middle of tile B, in the muted colour.
    EXPECT_LT (colourDistance (image.getPixelAt (58, 43), colour (7)), 20);

    setRaw (processor, row::vaivenOn, 1.0f);
    // The knob stays at 1 while the shown position goes to 0. Once VAIVÉN is on, the ferry must
    // follow the shown one and appear at tile A's middle, near x 19.
    processor.ferry.shownPos.store (0.0f);
    const auto on = render (strip);
    EXPECT_LT (colourDistance (on.getPixelAt (19, 43), colour (9)), 20);     // the ferry where the crossing is
    // (44, 4) is inside tile B, whose left edge is x 39; only the difference from the earlier
    // image is tested.
    EXPECT_GT (colourDistance (on.getPixelAt (44, 4), image.getPixelAt (44, 4)), 3); // tile B lit on the route
}

TEST_F (VaivenStripPaintTest, CornerGlowsAndBarsFollowThePuck)
{
    padFace();
    setRaw (processor, row::vaivenOn, 1.0f);
    const float barWidth = 312 - 162;
    // Returns the rightmost column of a corner's bar that differs from the empty colour, or 0 when
    // there is none. The corner rows are 21 px apart, so corner 2 is read at y 45.
    const auto barEnd = [] (const juce::Image& image, int corner, juce::Colour empty) {
        int last = 0;
        for (int x = 161; x < 311; ++x)
            if (colourDistance (image.getPixelAt (x, 21 * corner + 3), empty) > 6)
                last = x;
        return last;
    };

    processor.ferry.shownPad[0].store (0.0f);
    processor.ferry.shownPad[1].store (0.0f);
    const auto atW = render (strip);
    const auto field = colour (3);
    // A full bar spans 150 px from x 161; the 4 px of slack allow for its end.
    EXPECT_GT (barEnd (atW, 0, field), 161 + (int) barWidth - 4);   // W's bar full
    EXPECT_EQ (barEnd (atW, 3, field), 0);                          // shore D is empty: no bar
    const auto darkPad = atW.getPixelAt (66, 66);
    // (0, 0) is the bottom left of the pad, so W glows at a high y while Z, at the top right,
    // stays as dark as the field around it.
    EXPECT_GT (atW.getPixelAt (8, 124).getBrightness(), darkPad.getBrightness() + 0.05f); // W glows
    EXPECT_LT (colourDistance (atW.getPixelAt (124, 8), atW.getPixelAt (100, 30)), 4);    // Z does not

    processor.ferry.shownPad[0].store (0.5f);
    processor.ferry.shownPad[1].store (0.5f);
    const auto middle = render (strip);
    // A bar keeps a base of 8 % and grows with its weight. In the middle each corner weighs 0.25,
    // so 150 * 0.31 = 46.5, and the bar ends near x 207.
    const int expected = 161 + (int) (barWidth * (0.08f + 0.92f * 0.25f));
    for (const int corner : { 0, 1, 2 })
        EXPECT_NEAR (barEnd (middle, corner, field), expected, 2) << corner;

    // The puck is still in the middle, so the missing bars come from VAIVÉN being off alone.
    setRaw (processor, row::vaivenOn, 0.0f);
    const auto off = render (strip);
    for (const int corner : { 0, 1, 2, 3 })
        EXPECT_EQ (barEnd (off, corner, field), 0) << corner;
}

TEST_F (VaivenStripPaintTest, Screenshots)
{
    setRaw (processor, row::vaivenRoute, 3.0f);
    // The set and the shown positions differ on purpose, so that knob ring and ferry, and their
    // pad counterparts, stand apart in the pictures.
    setRaw (processor, row::vaivenPos, 0.4f);
    processor.ferry.shownPos.store (0.55f);
    setRaw (processor, row::vaivenPadX, 0.3f);
    setRaw (processor, row::vaivenPadY, 0.6f);
    processor.ferry.shownPad[0].store (0.62f);
    processor.ferry.shownPad[1].store (0.35f);
    setRaw (processor, row::vaivenTide, 1.0f);
    setRaw (processor, row::vaivenTideShape, 0.0f);

    // Two skins, on and off, and two faces make eight pictures. The strip is reused, so the face
    // and the size are set again before each render.
    for (const int skin : { 1, 0 })
        for (const bool on : { true, false })
        {
            currentSkin() = (Skin) skin;
            setRaw (processor, row::vaivenOn, on ? 1.0f : 0.0f);
            const juce::String suffix = juce::String (on ? "-on" : "-off") + (skin == 1 ? "-noche" : "-vorn");
            setRaw (processor, row::vaivenPad, 0.0f);
            strip.setSize (312, 52);
            writeScreenshot (render (strip, 1.75f), "vaiven-line" + suffix);
            setRaw (processor, row::vaivenPad, 1.0f);
            strip.setSize (312, 132);
            writeScreenshot (render (strip, 1.75f), "vaiven-pad" + suffix);
        }
    // Checks that pictures are really written, by the name of one of them; how they look is left
    // to the eye.
    EXPECT_TRUE (screenshotFolder().getChildFile ("vaiven-pad-on-noche.png").existsAsFile());
}
