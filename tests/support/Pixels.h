#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <ostream>

namespace vorn::test
{

// Two colours the same within `tolerance` per channel (anti-aliasing and premultiplied rounding).
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// The colour seen when `top` is laid over `bottom`.
inline juce::Colour over (juce::Colour bottom, juce::Colour top)
{
    return bottom.overlaidWith (top);
}

inline juce::Image paintedImage (int w, int h, const std::function<void (juce::Graphics&)>& paint,
                                 juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    paint (g);
    return image;
}

} // namespace vorn::test

namespace juce
{
inline std::ostream& operator<< (std::ostream& os, const Colour& c)
{
    return os << c.toDisplayString (true).toStdString();
}
} // namespace juce
