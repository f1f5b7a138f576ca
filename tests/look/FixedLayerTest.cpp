#include "look/FixedLayer.h"

#include "support/ViewHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using vorn::tessiva::ui::FixedLayer;

namespace
{

// Soft shapes and a thin line: resampling the picture would blur them.
void paintScene (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16202a));
    g.setColour (juce::Colour (0xffc8e0f0));
    g.fillEllipse (10.3f, 7.6f, 30.0f, 21.0f);
    g.drawRoundedRectangle (2.0f, 2.0f, 96.0f, 56.0f, 3.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.drawLine (50.0f, 5.0f, 90.0f, 50.0f, 0.7f);
}

// A parent painted at a window's scale, with a 100 x 60 part at 40 px past `origin` that paints
// the scene itself, or lays it down from a kept picture (only inside `clip`, when given).
juce::Image paintedAt (float scale, juce::Point<int> origin, FixedLayer* layer, juce::Rectangle<int> clip = {},
                       const std::function<void (juce::Graphics&)>& scene = paintScene, std::uint64_t key = 1)
{
    juce::Image image (juce::Image::RGB, 200, 160, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    const auto at = origin + juce::Point<int> (40, 40);
    g.setOrigin (at);
    g.reduceClipRegion (clip.isEmpty() ? juce::Rectangle<int> (0, 0, 100, 60) : clip);
    if (layer != nullptr)
        layer->draw (g, 100, 60, key, scene, at);
    else
        scene (g);
    return image;
}

} // namespace

// Laid down with its corner between two of the screen's pixels, the picture is what painting the
// scene there gives: it was drawn on those pixels, not moved onto them. (Curves flattened at
// another offset may come out a few levels apart at a pixel or two; moving a picture by a
// fraction of a pixel would blur every edge by far more.) Laid down only in a part, it is the
// same there and leaves the rest alone.
TEST (FixedLayer, APictureWhoseCornerFallsBetweenPixelsIsWhatPaintingThereGives)
{
    struct Case { float scale; juce::Point<int> origin; };
    const Case cases[] { { 1.0f, { 36, 21 } }, { 1.1f, { 36, 21 } }, { 1.75f, { 7, 3 } }, { 0.8f, { 37, 21 } },
                         { 1.1f, { -13, -7 } } };
    for (const auto& c : cases)
        for (const bool opaque : { true, false })
        {
            FixedLayer layer { opaque };
            const auto direct = paintedAt (c.scale, c.origin, nullptr);
            const auto laid = paintedAt (c.scale, c.origin, &layer);
            const auto part = paintedAt (c.scale, c.origin, &layer, { 20, 10, 13, 9 });
            const auto where = juce::Rectangle<float> (20.0f, 10.0f, 13.0f, 9.0f)
                                   .translated ((float) c.origin.x + 40.0f, (float) c.origin.y + 40.0f) * c.scale;
            int differing = 0, far = 0, partWrong = 0;
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                {
                    const int d = vorn::test::colourDistance (direct.getPixelAt (x, y), laid.getPixelAt (x, y));
                    differing += d > 0;
                    far += d > 12;
                    const auto blank = juce::Colours::black;
                    const bool inside = x >= std::ceil (where.getX() + 0.01f) && x < std::floor (where.getRight() - 0.01f)
                                        && y >= std::ceil (where.getY() + 0.01f) && y < std::floor (where.getBottom() - 0.01f);
                    const bool outside = ! where.getSmallestIntegerContainer().expanded (1).contains (x, y);
                    partWrong += (inside && part.getPixelAt (x, y) != laid.getPixelAt (x, y))
                                 || (outside && part.getPixelAt (x, y) != blank);
                }
            const auto what = "scale " + juce::String (c.scale) + (opaque ? " opaque" : " with alpha");
            EXPECT_EQ (far, 0) << what;
            EXPECT_LE (differing, 6) << what;
            EXPECT_EQ (partWrong, 0) << what;
            EXPECT_EQ (layer.drawings(), 1) << what;
        }
}

// Drawn anew for another key at the same size, a picture with alpha shows the new drawing alone:
// nothing of the last one is left in its pixels.
TEST (FixedLayer, APictureDrawnAnewAtTheSameSizeKeepsNothingOfTheLastDrawing)
{
    for (const float scale : { 1.0f, 1.1f })
    {
        FixedLayer layer;
        paintedAt (scale, { 36, 21 }, &layer);
        const auto spot = [] (juce::Graphics& g) { g.setColour (juce::Colours::red); g.fillRect (60, 30, 10, 10); };
        const auto laid = paintedAt (scale, { 36, 21 }, &layer, {}, spot, 2);
        const auto direct = paintedAt (scale, { 36, 21 }, nullptr, {}, spot);
        int differing = 0;
        for (int y = 0; y < direct.getHeight(); ++y)
            for (int x = 0; x < direct.getWidth(); ++x)
                differing += laid.getPixelAt (x, y) != direct.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << "scale " << scale;
        EXPECT_EQ (layer.drawings(), 2);
    }
}
