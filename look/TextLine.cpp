#include "look/TextLine.h"

namespace vorn::tessiva::lines
{
namespace
{
float widthOf (const juce::Font& font, const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}
} // namespace

std::function<void (const Drawn&)>& watcher()
{
    static std::function<void (const Drawn&)> watching;
    return watching;
}

bool fits (const juce::Font& font, const juce::String& text, float width, float minScale)
{
    // The framework lets a line run a pixel over before it curtails it.
    return widthOf (font, text) * minScale <= width + 1.0f;
}

juce::Font fitted (const juce::Font& font, const juce::String& text, float width)
{
    const float tracking = font.getExtraKerningFactor();
    if (tracking <= 0.0f || fits (font, text, width))
        return font;
    auto tight = font;
    tight.setExtraKerningFactor (0.0f);
    const float loose = widthOf (font, text), none = widthOf (tight, text);
    if (loose <= none)
        return font;
    // Tracking adds the same to every letter, so the width runs straight from none to the full tracking.
    const float share = juce::jlimit (0.0f, 1.0f, (width + 1.0f - none) / (loose - none));
    tight.setExtraKerningFactor (tracking * share * 0.999f);
    return tight;
}

juce::String shortened (const juce::Font& font, const juce::String& text, float width)
{
    if (fits (font, text, width))
        return text;
    // One ellipsis character after the longest start that leaves room for it, without a dangling
    // space or bracket: "TIRSA (FACTORY THREAD)" becomes "TIRSA…" where "TIRSA (" is all there is room for.
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    for (int n = text.length() - 1; n > 0; --n)
    {
        const auto start = text.substring (0, n).trimEnd().trimCharactersAtEnd ("([{-/|,:;").trimEnd();
        if (start.isNotEmpty() && fits (font, start + ellipsis, width))
            return start + ellipsis;
    }
    return {};
}

void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification, bool named)
{
    const auto font = g.getCurrentFont();
    if (auto& watch = watcher())
        watch ({ text, font, box, named, 1.0f });
    const auto tight = fitted (font, text, box.getWidth());
    g.setFont (tight);
    g.drawText (named ? shortened (tight, text, box.getWidth()) : text, box, justification, true);
    g.setFont (font);
}

void Kept::draw (juce::Graphics& g, const juce::String& line, juce::Rectangle<float> area, juce::Justification j, bool isNamed)
{
    const auto current = g.getCurrentFont();
    if (auto& watch = watcher())
        watch ({ line, current, area, isNamed, 1.0f });
    if (count == 0 || line != text || current != font || area != box || j.getFlags() != justification || isNamed != named)
    {
        text = line;
        font = current;
        box = area;
        justification = j.getFlags();
        named = isNamed;
        ++count;
        // Laid out as the framework's drawText lays out a line in a box.
        const auto tight = fitted (current, line, area.getWidth());
        const auto shown = isNamed ? shortened (tight, line, area.getWidth()) : line;
        glyphs.clear();
        if (shown.isNotEmpty())
        {
            glyphs.addCurtailedLineOfText (tight, shown, 0.0f, 0.0f, area.getWidth(), true);
            glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), j);
        }
        // The glyphs may stand out of the box a little; the box bounds them for the framework.
        covers = glyphs.getBoundingBox (0, -1, true).getUnion (area).getSmallestIntegerContainer().expanded (1);
    }
    if (glyphs.getNumGlyphs() == 0 || area.getSmallestIntegerContainer().isEmpty() || ! g.clipRegionIntersects (covers))
        return;
    const auto reach = g.getClipBounds();
    if (reach.contains (covers))
    {
        glyphs.draw (g);
        return;
    }
    // Each letter is a fill of its own: one wholly outside what may be painted is passed over,
    // against the clip's own rectangles (a small place and a column far to its right bound a wide
    // stretch between them).
    const juce::Graphics::ScopedSaveState state (g);
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        // A letter's ink may reach out of its advance box.
        const float margin = 0.5f * glyph.getBounds().getHeight() + 1.0f;
        const auto ink = glyph.getBounds().expanded (margin).getSmallestIntegerContainer();
        if (reach.intersects (ink) && g.clipRegionIntersects (ink))
            glyph.draw (g);
    }
}

void drawSqueezed (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification,
                   float minScale, bool named)
{
    const auto font = g.getCurrentFont();
    if (auto& watch = watcher())
        watch ({ text, font, box.toFloat(), named, minScale });
    g.drawFittedText (text, box, justification, 1, minScale);
}

} // namespace vorn::tessiva::lines
