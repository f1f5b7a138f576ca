#include "look/FixedLayer.h"

#include <cmath>

namespace vorn::tessiva::ui
{

void FixedLayer::draw (juce::Graphics& g, int width, int height, std::uint64_t key,
                       const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<int> only)
{
    if (width < 1 || height < 1)
        return;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = std::max (1, (int) std::ceil ((float) width * scale - 0.01f));
    const int h = std::max (1, (int) std::ceil ((float) height * scale - 0.01f));
    if (image.isNull() || image.getWidth() != w || image.getHeight() != h || imageKey != key)
    {
        image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics picture (image);
        picture.addTransform (juce::AffineTransform::scale (scale));
        paint (picture);
        imageKey = key;
        ++count;
    }
    g.setOpacity (1.0f);
    if (scale == 1.0f)
    {
        // Only the part that may be painted: the framework would cut the whole picture's area to
        // every rectangle of a scattered clip.
        auto part = g.getClipBounds().getIntersection (image.getBounds());
        if (! only.isEmpty())
            part = part.getIntersection (only);
        if (! part.isEmpty())
            g.drawImageAt (image.getClippedImage (part), part.getX(), part.getY());
        return;
    }
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

} // namespace vorn::tessiva::ui
