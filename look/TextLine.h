#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// One line of text in its box, as every painter of the face draws its lines.
namespace vorn::tessiva::lines
{

// Draws the line in the graphics context's font. A line too wide for its box first closes up its
// tracking (never below none); only what still does not fit is cut. `named`: the line carries a
// name someone gave (a sound, a preset, a step), which may be cut and then ends in an ellipsis;
// every other line is the system's own and is worded to fit.
void draw (juce::Graphics&, const juce::String& text, juce::Rectangle<float> box, juce::Justification, bool named = false);
// The same for a line that may also be squeezed sideways down to `minScale` before it is cut.
void drawSqueezed (juce::Graphics&, const juce::String& text, juce::Rectangle<int> box, juce::Justification,
                   float minScale, bool named = false);

// Whether the text stands whole in that width in that font (as the framework curtails a line).
bool fits (const juce::Font&, const juce::String& text, float width, float minScale = 1.0f);
// The font with its tracking closed up just as far as the text needs to fit, never below none.
juce::Font fitted (const juce::Font&, const juce::String& text, float width);
// A name as far as it fits, ended by one ellipsis character where it is cut.
juce::String shortened (const juce::Font&, const juce::String& text, float width);

// A line kept laid out from paint to paint until its text, font, box or justification change, and
// drawn only where the graphics context may paint: the same pixels as `draw` without measuring and
// laying out the line again each time.
class Kept
{
public:
    void draw (juce::Graphics&, const juce::String& text, juce::Rectangle<float> box, juce::Justification, bool named = false);
    // How many times the line was laid out (a measure for tests).
    int layouts() const noexcept { return count; }

private:
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box;
    int justification = -1;
    bool named = false;
    juce::GlyphArrangement glyphs;
    juce::Rectangle<int> covers;
    int count = 0;
};

// What a watcher sees of every line drawn here: tests lay each one into its box.
struct Drawn
{
    juce::String text;
    juce::Font font;  // as asked for, before any closing up
    juce::Rectangle<float> box;
    bool named = false;
    float minScale = 1.0f;
};
std::function<void (const Drawn&)>& watcher();

} // namespace vorn::tessiva::lines
