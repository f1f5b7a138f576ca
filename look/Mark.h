#pragma once

#include <juce_graphics/juce_graphics.h>

#include <set>

// The suite's stroke lettering: one hand-built stroke path per capital, so the wordmark is the
// same on every machine and at every size. Glyph units: x right, y down, cap line 6, baseline 54.
namespace vorn::mark
{

struct Glyph
{
    juce::Path path;
    float advance = 34.0f;   // to the next letter's origin
    float inkRight = 61.0f;  // where the ink ends, for the last letter of a word
};

struct Colours
{
    juce::Colour ink;
    juce::Colour accent;
};

struct Hand
{
    juce::Colour colour;
};

// The letter of a capital A to Z; anything else is empty with advance 34.
Glyph glyph (juce::juce_wchar character);
// The diacritic stroke of Á, É, Í, Ñ, Ó, Ø and Ú; empty for anything else.
juce::Path markOf (juce::juce_wchar character);
// The width in glyph units from the first origin to the end of the last letter's ink.
float wordUnits (const juce::String& text);

// Draws the text with its baseline at y and its first origin at x, capitals `height` pixels
// high; returns the drawn width in pixels. `accented` holds character positions drawn in the
// accent colour; accentLast adds the last position when no character has a diacritic.
// tailOnE draws the hand's tail under the first capital E.
float word (juce::Graphics& g, const juce::String& text, float x, float y, float height,
            Colours colours, Hand hand, bool accentLast, std::set<int> accented, bool tailOnE);

// The suite's mark (a frame, three arches over a half sun) in a square area.
void symbol (juce::Graphics& g, juce::Rectangle<float> area, Colours colours, Hand hand, bool flag);

// What `word` strokes at a height: letter, mark (and the thinner slash of Ø) and tail widths.
struct StrokeWidths
{
    float letter, mark, slash, tail;
};
StrokeWidths strokeWidths (float height) noexcept;

} // namespace vorn::mark
