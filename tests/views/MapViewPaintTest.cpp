/*
 * Paints the map view into images and checks single pixels, then writes screenshots of a larger
 * map. The pixel tests set the view's stones, trail, target and hover directly, so they need no
 * sound files and no listening. The screenshot test goes the longer way: it writes fifty tones,
 * lets the processor's map listen to them and pulls the result into the view through its timer
 * callback. The skin is global, so whatever sets it decides the colours of the next render.
 */
#include "views/MapView.h"
#include "views/ViewLook.h"

#include "processor/VornTessivaProcessor.h"
#include "look/Skin.h"
#include "support/ViewHarness.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;
using namespace vorn::test;
using ui::MapView;

namespace
{

// The processor is declared before the view, which is built on it and so is destroyed first. The
// pixel positions in the tests hold for a size of 576 x 262.
struct MapViewPaintTest : ::testing::Test
{
    VornTessivaProcessor processor;
    MapView view { processor };

    MapViewPaintTest()
    {
        view.setSize (576, 262);
        currentSkin() = Skin::space;
    }
    ~MapViewPaintTest() override { currentSkin() = Skin::space; }

    // Looks the colour up at the moment of the call, so it follows the skin in force.
    juce::Colour colour (int index) const { return ui::currentViewLook()[index]; }

    // Fills in just the path, place and length; the stone's other fields, if a test needs them,
    // keep their defaults. No file is created at the path.
    Map::Stone stone (const char* name, float x, float y, float seconds)
    {
        Map::Stone s;
        s.path = "/sounds/" + juce::String (name) + ".wav";
        s.x = x;
        s.y = y;
        s.seconds = seconds;
        return s;
    }
};

} // namespace

TEST_F (MapViewPaintTest, ChipsShowTheIntoThreadAndWhichThreadsHoldSound)
{
    // Targets count from 0, so this is the third chip.
    view.target = 2;
    const auto image = render (view);
    // A chip's corner-free edge pixel shows its fill.
    const auto fillOf = [&] (int i) { return image.getPixelAt (MapView::chip (i, 576).getX() + 9, MapView::chip (i, 576).getY() + 1); };
    EXPECT_LT (colourDistance (fillOf (2), colour (9)), 6);
    EXPECT_LT (colourDistance (fillOf (1), colour (6)), 6);

    // The brightest pixel of a digit: ink on a loaded thread, muted on an empty one, dark on the target.
    const auto brightest = [&] (int i) {
        float best = 0.0f;
        // Trims the 18 px chip to its inner 10 x 10 px, which keeps the border out of the search
        // for the digit's pixels.
        const auto r = MapView::chip (i, 576).reduced (4);
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());
        return best;
    };
    EXPECT_GT (brightest (0), brightest (1) + 0.1f);  // TIRSA on thread 1, thread 2 empty
    const auto darkest = [&] (int i) {
        float least = 1.0f;
        const auto r = MapView::chip (i, 576).reduced (4);
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                least = juce::jmin (least, image.getPixelAt (x, y).getBrightness());
        return least;
    };
    // On the target the digit is darker than the fill, so the darkest pixel is the one to compare.
    EXPECT_LT (darkest (2), colour (9).getBrightness() - 0.3f);
}

TEST_F (MapViewPaintTest, StonesAreSizedByLengthAndLitWhenHovered)
{
    view.stones = { stone ("short", 0.2f, 0.5f, 0.1f), stone ("long", 0.8f, 0.5f, 30.0f) };
    const auto image = render (view);
    // The long stone lands at x = 14 + 0.8 * 548 = 452.4 and y = 240 - 0.5 * 208 = 136, the short
    // one at x = 123.6 on the same line.
    const auto shortAt = MapView::toPixel ({ 0.2f, 0.5f }, 576, 262), longAt = MapView::toPixel ({ 0.8f, 0.5f }, 576, 262);
    // A point away from both stones gives the background that the other pixels are measured
    // against.
    const auto plane = image.getPixelAt (300, 200);

    // Three pixels from the centre is inside the large stone but outside the small one, so the
    // same offset tells the two sizes apart.
    EXPECT_GT (colourDistance (image.getPixelAt ((int) longAt.x + 3, (int) longAt.y), plane), 20);  // radius 4
    EXPECT_LT (colourDistance (image.getPixelAt ((int) shortAt.x + 3, (int) shortAt.y), plane), 12); // radius 1.7
    const auto dim = image.getPixelAt ((int) longAt.x, (int) longAt.y);
    // The expected alpha is 0.35 + 0.35 * 0.8 = 0.63, where 0.8 equals the x this stone was given.
    EXPECT_LT (colourDistance (dim, plane.overlaidWith (colour (9).withAlpha (0.35f + 0.35f * 0.8f))), 8);

    // Hovered: the accent, a ring 4 px out and the name on the side away from the edge.
    view.hovered = 1;
    const auto lit = render (view);
    EXPECT_LT (colourDistance (lit.getPixelAt ((int) longAt.x, (int) longAt.y), plane.overlaidWith (colour (10).withAlpha (0.95f))), 8);
    // Radius 4 plus the 4 px gap puts the ring 8 px from the centre.
    EXPECT_GT (colourDistance (lit.getPixelAt ((int) longAt.x + 8, (int) longAt.y), plane), 20);
    // Counts bright pixels in a band 10 px high around the stone's centre line. The ranges passed
    // in start 10 px from the centre, which leaves the stone and its ring out of the count.
    const auto inkBetween = [&] (const juce::Image& im, int x0, int x1) {
        int ink = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = (int) longAt.y - 5; y < (int) longAt.y + 5; ++y)
                ink += im.getPixelAt (x, y).getBrightness() > 0.6f;
        return ink;
    };
    EXPECT_GT (inkBetween (lit, (int) longAt.x - 60, (int) longAt.x - 10), 10); // right of the middle: name to the left
    EXPECT_EQ (inkBetween (lit, (int) longAt.x + 10, (int) longAt.x + 60), 0);
}

TEST_F (MapViewPaintTest, ATrailOfOnePointDrawsNothingAndTinyViewsStillPaint)
{
    const auto empty = render (view);
    view.trail = { { 0.5f, 0.5f } };
    const auto one = render (view);
    // Compares every second pixel in both directions over nearly the whole plane. The assertion
    // stops at the first difference instead of reporting thousands.
    for (int y = 40; y < 230; y += 2)
        for (int x = 20; x < 550; x += 2)
            ASSERT_EQ (one.getPixelAt (x, y), empty.getPixelAt (x, y));

    view.trail.push_back ({ 0.6f, 0.5f });
    const auto two = render (view);
    // The points lie at x = 288 and x = 342.8 on y = 136, so x = 315 is the middle of the line
    // between them, clear of its ends.
    EXPECT_GT (colourDistance (two.getPixelAt (315, 136), empty.getPixelAt (315, 136)), 10);

    // The plane's margins take 28 px of width and 54 of height, so 27 x 53 is one pixel short of
    // having a plane. These paints have no expected pixels; they have to come back without
    // failing.
    for (const auto size : { juce::Point<int> (20, 40), juce::Point<int> (0, 0), juce::Point<int> (27, 53) })
    {
        view.setSize (size.x, size.y);
        // The image stays at least 1 x 1, so that even the 0 x 0 view has something to paint into.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, size.x), juce::jmax (1, size.y), true);
        juce::Graphics g (image);
        view.paint (g);
    }
}

// A folder of about fifty sounds, from dull to bright and soft to punchy, as a musician's MAP.
TEST (MapViewScreenshots, AFolderOfFiftySounds)
{
    const auto folder = homeFile ("field recordings");
    const char* words[] { "rain", "bell", "drum", "hum", "glass", "wind", "voice", "bow", "click", "drone" };
    // The word comes from the last digit and the number from the tens, so the names are all
    // different: 37 becomes "bow 4".
    for (int i = 0; i < 50; ++i)
        writeTone (folder.getChildFile (juce::String (words[i % 10]) + " " + juce::String (i / 10 + 1) + ".wav"),
                   80.0 * std::pow (1.09, i), 0.15 + 0.5 * (i % 7), (i * 37 % 11) / 10.0);
    settingsFile().getParentDirectory().createDirectory();
    // Written before the processor and the view exist. The test never calls setFolder for this
    // folder, so the map has to pick it up from the settings.
    settingsFile().replaceWithText (folder.getFullPathName());

    VornTessivaProcessor processor;
    MapView view (processor);
    view.setSize (576, 262);
    view.resized();
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    // Idle alone does not show that all fifty files were counted, so both are awaited while
    // messages keep running. If the time runs out, the check on the number of stones fails.
    while (! (processor.map.idle.load() && processor.map.found.load() == 50) && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Called by hand to bring the map's finished stones into the view.
    view.timerCallback();
    ASSERT_EQ (view.stones.size(), 50u);

    // Hovering a stone left of the middle, the way there drawn as a trail.
    int left = 0;
    // Picks the stone nearest to (0.3, 0.6), adding the horizontal and vertical distances; on a
    // tie the earlier one stays.
    for (int i = 0; i < 50; ++i)
        if (std::abs (view.stones[(size_t) i].x - 0.3f) + std::abs (view.stones[(size_t) i].y - 0.6f)
            < std::abs (view.stones[(size_t) left].x - 0.3f) + std::abs (view.stones[(size_t) left].y - 0.6f))
            left = i;
    view.hovered = left;
    // The wavy path runs from (0.1, 0.2) to about (0.295, 0.595), so it ends close to where the
    // hovered stone was sought.
    for (int i = 0; i < 40; ++i)
        view.trail.push_back ({ 0.1f + 0.005f * i, 0.2f + 0.01f * i + 0.05f * std::sin (i * 0.4f) });

    for (const int skin : { 1, 0 })
    {
        currentSkin() = (Skin) skin;
        writeScreenshot (render (view, 1.75f), skin == 1 ? "map-hover-noche" : "map-hover-vorn");
    }

    // Three sounds whose names could not be given as paths, counted in the header.
    processor.map.leftOut.store (3);
    // The count is set directly, so the header can be checked without files that really get left
    // out.
    EXPECT_TRUE (view.headerText().endsWith ("50 SOUNDS   3 LEFT OUT")) << view.headerText();
    for (const int skin : { 1, 0 })
        for (const float scale : { 1.0f, 1.75f })
        {
            currentSkin() = (Skin) skin;
            // Two skins and two scales give four pictures; the suffix keeps the larger ones from
            // overwriting the others.
            writeScreenshot (render (view, scale), juce::String (skin == 1 ? "map-left-out-noche" : "map-left-out-vorn")
                                                       + (scale > 1.0f ? "-175" : ""));
        }
    processor.map.leftOut.store (0);

    // During a map take into thread 3.
    view.target = 2;
    view.recordArmed = true;
    view.recording = true;
    view.dragging = true;
    // A shift of 17 among 50 picks a different stone from the hovered one, wrapping round at the
    // end.
    view.lastHeard = (left + 17) % 50;
    processor.recordFromInput = false;
    // No audio runs here, so the engine's live state and its snapshot are both filled in to look
    // like a take 3.4 seconds long.
    processor.engine.recordState.store (take::recording);
    processor.engine.snapshot.recordState = take::recording;
    processor.engine.snapshot.recordSeconds = 3.4f;
    for (const int skin : { 1, 0 })
    {
        currentSkin() = (Skin) skin;
        writeScreenshot (render (view, 1.75f), skin == 1 ? "map-take-noche" : "map-take-vorn");
    }
    processor.engine.recordState.store (take::idle);

    // No folder yet.
    processor.map.setFolder (juce::File(), true);
    // Emptied by hand, because the timer callback that would update the view is not called again.
    view.stones.clear();
    view.trail.clear();
    view.recordArmed = view.recording = view.dragging = false;
    currentSkin() = Skin::space;
    writeScreenshot (render (view, 1.75f), "map-no-folder-noche");
    EXPECT_TRUE (screenshotFolder().getChildFile ("map-no-folder-noche.png").existsAsFile());
}
