#include "look/FixedLayer.h"

#include <cmath>

namespace vorn::tessiva::ui
{

void FixedLayer::draw (juce::Graphics& g, int width, int height, std::uint64_t key,
                       const std::function<void (juce::Graphics&)>& paint, juce::Point<int> origin)
{
    if (width < 1 || height < 1)
        return;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The picture's pixels are the screen's: at other scales than 1 the layer's corner may fall
    // between two of them, and the picture is drawn with it there, from the first whole pixel on.
    // (The small allowances keep a float error from taking in a pixel that lies outside.)
    const float cornerX = (float) origin.x * scale, cornerY = (float) origin.y * scale;
    const auto pixels = juce::Rectangle<int>::leftTopRightBottom (
        (int) std::floor (cornerX + 0.01f), (int) std::floor (cornerY + 0.01f),
        std::max ((int) std::floor (cornerX + 0.01f) + 1, (int) std::ceil (cornerX + (float) width * scale - 0.01f)),
        std::max ((int) std::floor (cornerY + 0.01f) + 1, (int) std::ceil (cornerY + (float) height * scale - 0.01f)));
    if (image.isNull() || image.getWidth() != pixels.getWidth() || image.getHeight() != pixels.getHeight()
        || imageKey != key || imageScale != scale || imageAt != pixels.getPosition())
    {
        // A picture drawn anew at the same size reuses its pixels: one whose key changes at
        // every paint would otherwise take a new image each time.
        if (image.isNull() || image.getWidth() != pixels.getWidth() || image.getHeight() != pixels.getHeight())
            image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true,
                                 juce::SoftwareImageType());
        else
            image.clear (image.getBounds());
        juce::Graphics picture (image);
        picture.addTransform (juce::AffineTransform::scale (scale).translated (cornerX - (float) pixels.getX(),
                                                                               cornerY - (float) pixels.getY()));
        paint (picture);
        imageKey = key;
        imageScale = scale;
        imageAt = pixels.getPosition();
        ++count;
    }
    g.setOpacity (1.0f);
    // Only the part that may be painted: the framework would cut the whole picture's area to
    // every rectangle of a scattered clip.
    const auto part = g.getClipBounds().getIntersection ({ 0, 0, width, height });
    if (part.isEmpty())
        return;
    if (scale == 1.0f)
    {
        const auto piece = part.getIntersection (image.getBounds());
        if (! piece.isEmpty())
            g.drawImageAt (image.getClippedImage (piece), piece.getX(), piece.getY());
        return;
    }
    // The picture's pixels under the part, laid down each on the screen's pixel it was drawn for.
    const auto under = juce::Rectangle<int>::leftTopRightBottom (
                           (int) std::floor (cornerX + (float) part.getX() * scale) - pixels.getX(),
                           (int) std::floor (cornerY + (float) part.getY() * scale) - pixels.getY(),
                           (int) std::ceil (cornerX + (float) part.getRight() * scale) - pixels.getX(),
                           (int) std::ceil (cornerY + (float) part.getBottom() * scale) - pixels.getY())
                           .getIntersection (image.getBounds());
    // The framework lays a picture down pixel for pixel only when it lands within an eighth of a
    // pixel past a whole one: a 256th past keeps a float error from landing it just short.
    constexpr float nudge = 1.0f / 256.0f;
    if (! under.isEmpty())
        g.drawImageTransformed (image.getClippedImage (under),
                                juce::AffineTransform::translation ((float) (under.getX() + pixels.getX()) + nudge,
                                                                    (float) (under.getY() + pixels.getY()) + nudge)
                                    .scaled (1.0f / scale)
                                    .translated ((float) -origin.x, (float) -origin.y));
}

} // namespace vorn::tessiva::ui
