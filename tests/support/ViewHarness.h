#pragma once

// Driving and looking at views headless: synthesised mouse events, a software-rendered image
// of a component, pixel probes and screenshots written into the build folder.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace vorn::test
{

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {},
                                 juce::Point<float> pressedAt = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, pressedAt, now, clicks, false);
}

inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
inline juce::ModifierKeys leftWith (int flags) { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | flags); }

// Press at `from`, drag to `to`, release there.
inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = left)
{
    c.mouseDown (mouseAt (c, from, mods, from));
    if (to != from)
        c.mouseDrag (mouseAt (c, to, mods, from));
    c.mouseUp (mouseAt (c, to, mods.withoutMouseButtons(), from));
}

inline juce::MouseWheelDetails wheelBy (float dy, float dx = 0.0f)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = dx;
    wheel.deltaY = dy;
    return wheel;
}

// The component painted by the software renderer at a scale.
inline juce::Image render (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (c.getWidth() * scale), juce::roundToInt (c.getHeight() * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

// Distance of two colours as the largest channel difference.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

inline juce::File screenshotFolder()
{
    return juce::File (VORN_BUILD_DIR).getChildFile ("pictures");
}

inline void writeScreenshot (const juce::Image& image, const juce::String& name)
{
    screenshotFolder().createDirectory();
    const auto file = screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Counts the change gestures each parameter opens and closes.
struct ProcessorGestures : juce::AudioProcessorListener
{
    explicit ProcessorGestures (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ProcessorGestures() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }

    juce::AudioProcessor& processor;
    std::map<int, int> begun, ended;
};

} // namespace vorn::test
