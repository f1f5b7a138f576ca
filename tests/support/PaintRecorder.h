#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorn::test
{

// A software renderer that also writes down, in order, every shape and glyph it draws and the
// clip in force at that moment: what a test of a painter's order and clipping reads.
class PaintRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Mark
    {
        enum class Kind { shape, glyph } kind;
        juce::Rectangle<float> bounds;  // a shape's bounds, or a glyph's origin
        juce::Rectangle<int> clip;
    };

    explicit PaintRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        marks.push_back ({ Mark::Kind::shape, path.getBoundsTransformed (t), getClipBounds() });
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        marks.push_back ({ Mark::Kind::shape, r, getClipBounds() });
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        marks.push_back ({ Mark::Kind::glyph, { t.getTranslationX(), t.getTranslationY(), 0.0f, 0.0f }, getClipBounds() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    std::vector<Mark> marks;
};

// The marks a component's own paint leaves, in order.
inline std::vector<PaintRecorder::Mark> recordPaint (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    PaintRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        c.paint (g);
    }
    return recorder.marks;
}

} // namespace vorn::test
