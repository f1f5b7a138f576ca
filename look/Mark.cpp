/*
 * Turns text into stroked lettering and draws a companion emblem in vector shapes. Letter shapes
 * are short command strings in glyph units, parsed into paths again on each call, with nothing
 * cached. A character is first reduced to a plain capital and looked up in a table, while its
 * diacritic comes separately from markOf, so the two can take different widths and colours. word
 * and wordUnits walk the same characters with the same advances, so a caller can measure a text
 * first and then place other things against it.
 */
#include "look/Mark.h"

#include <cmath>

namespace vorn::mark
{
namespace
{
// Builds a path from "M x,y L x,y C x,y x,y x,y Z" commands in glyph units.
juce::Path strokes (const char* commands)
{
    // A missing number reads as 0, and a token that is no command is skipped. The command must
    // therefore be repeated for each segment: in "L 5,6 7,8" the 7 and the 8 are dropped.
    juce::Path path;
    juce::StringArray tokens;
    tokens.addTokens (juce::String (commands).replaceCharacter (',', ' '), " ", "");
    tokens.removeEmptyStrings();

    int i = 0;
    auto number = [&] { return i < tokens.size() ? tokens[i++].getFloatValue() : 0.0f; };
    while (i < tokens.size())
    {
        const auto command = tokens[i++];
        if (command == "M")
        {
            const float x = number(), y = number();
            path.startNewSubPath (x, y);
        }
        else if (command == "L")
        {
            const float x = number(), y = number();
            path.lineTo (x, y);
        }
        else if (command == "C")
        {
            const float x1 = number(), y1 = number(), x2 = number(), y2 = number(), x3 = number(), y3 = number();
            path.cubicTo (x1, y1, x2, y2, x3, y3);
        }
        else if (command == "Z")
        {
            path.closeSubPath();
        }
    }
    return path;
}

constexpr const char* oOutline = "M 20,6 L 42,6 C 51,6 56,11 56,20 L 56,40 C 56,49 51,54 42,54 L 20,54 "
                                 "C 11,54 6,49 6,40 L 6,20 C 6,11 11,6 20,6 Z";
constexpr const char* pStrokes = "M 6,54 L 6,6 L 42,6 C 51,6 56,11 56,19 C 56,27 51,32 42,32 L 6,32";

struct Letter
{
    // Two letters may share one strokes constant; more then adds the part that tells them apart
    // and is empty elsewhere. It must not be null, since glyph reads its first character.
    const char* strokes;
    const char* more;
    float advance, inkRight;
};

const Letter& letterOf (juce::juce_wchar capital)
{
    // The rows must stay in order from A to Z, because the index is the distance from 'A': 'C'
    // gives 2, the third row. There is no range check here; glyph makes it before calling.
    static const Letter letters[26] = {
        { "M 6,54 L 6,20 C 6,11 11,6 20,6 L 42,6 C 51,6 56,11 56,20 L 56,54 M 6,32 L 56,32", "", 74, 61 },
        { "M 6,54 L 6,6 L 40,6 C 48,6 52,10 52,18 C 52,26 48,30 40,30 L 6,30 "
          "M 40,30 L 44,30 C 52,30 56,34 56,42 C 56,50 52,54 44,54 L 6,54", "", 74, 61 },
        { "M 56,6 L 20,6 C 11,6 6,11 6,20 L 6,40 C 6,49 11,54 20,54 L 56,54", "", 74, 61 },
        { "M 6,6 L 40,6 C 50,6 56,12 56,22 L 56,38 C 56,48 50,54 40,54 L 6,54 Z", "", 74, 61 },
        { "M 56,6 L 6,6 L 6,54 L 56,54 M 6,30 L 48,30", "", 74, 61 },
        { "M 56,6 L 6,6 L 6,54 M 6,30 L 48,30", "", 72, 61 },
        { "M 56,6 L 20,6 C 11,6 6,11 6,20 L 6,40 C 6,49 11,54 20,54 L 56,54 L 56,32 L 34,32", "", 74, 61 },
        { "M 6,6 L 6,54 M 56,6 L 56,54 M 6,30 L 56,30", "", 74, 61 },
        { "M 6,6 L 6,54", "", 24, 11 },
        { "M 56,6 L 56,40 C 56,49 51,54 42,54 L 6,54", "", 74, 61 },
        { "M 6,6 L 6,54 M 6,30 L 24,30 L 52,6 M 24,30 L 54,54", "", 72, 61 },
        { "M 6,6 L 6,54 L 56,54", "", 74, 61 },
        { "M 6,54 L 6,6 L 18,6 L 31,38 L 44,6 L 56,6 L 56,54", "", 74, 61 },
        { "M 6,54 L 6,6 L 20,6 L 42,54 L 56,54 L 56,6", "", 74, 61 },
        { oOutline, "", 74, 61 },
        { pStrokes, "", 74, 61 },
        { oOutline, "M 38,40 L 58,60", 74, 63 },
        { pStrokes, "M 36,32 L 56,54", 74, 61 },
        { "M 56,6 L 18,6 C 10,6 6,10 6,18 C 6,26 10,30 18,30 L 44,30 C 52,30 56,34 56,42 "
          "C 56,50 52,54 44,54 L 4,54", "", 74, 61 },
        { "M 2,6 L 58,6 M 30,6 L 30,54", "", 72, 63 },
        { "M 6,6 L 6,40 C 6,49 11,54 20,54 L 42,54 C 51,54 56,49 56,40 L 56,6", "", 74, 61 },
        { "M 4,6 L 27,54 L 35,54 L 58,6", "", 74, 61 },
        { "M 2,6 L 14,54 L 20,54 L 31,20 L 42,54 L 48,54 L 60,6", "", 76, 65 },
        { "M 4,6 L 58,54 M 58,6 L 4,54", "", 74, 61 },
        { "M 4,6 L 31,30 L 58,6 M 31,30 L 31,54", "", 74, 61 },
        { "M 6,6 L 56,6 L 6,54 L 56,54", "", 74, 61 },
    };
    return letters[capital - 'A'];
}

// The accented capitals draw their base letter; other characters are upper-cased (ASCII only:
// the C library's toupper is undefined outside its table) and looked up.
juce::juce_wchar baseOf (juce::juce_wchar c) noexcept
{
    // Accented small letters are not mapped: 0xE1 comes back unchanged and glyph then gives it an
    // empty path.
    switch (c)
    {
        case 0xC1: return 'A';
        case 0xC9: return 'E';
        case 0xCD: return 'I';
        case 0xD1: return 'N';
        case 0xD3: return 'O';
        case 0xD8: return 'O';
        case 0xDA: return 'U';
        default: break;
    }
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

juce::Array<juce::juce_wchar> charactersOf (const juce::String& text)
{
    juce::Array<juce::juce_wchar> characters;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        characters.add (p.getAndAdvance());
    return characters;
}
} // namespace

Glyph glyph (juce::juce_wchar character)
{
    // The range test has to follow the mapping: 0xC9 becomes 'E' and passes. A space or a digit
    // fails it and draws nothing, yet still moves the pen by the default advance.
    const auto c = baseOf (character);
    if (c < 'A' || c > 'Z')
        return {};

    const auto& letter = letterOf (c);
    Glyph g;
    g.path = strokes (letter.strokes);
    if (*letter.more != 0)
        g.path.addPath (strokes (letter.more));
    g.advance = letter.advance;
    g.inkRight = letter.inkRight;
    return g;
}

juce::Path markOf (juce::juce_wchar character)
{
    // This takes the character as written, before baseOf drops the accent. The strokes use the
    // letter's own origin and units, so word places both with one transform.
    switch (character)
    {
        case 0xC1: case 0xC9: case 0xD3: case 0xDA: return strokes ("M 26,-2 L 40,-12");
        case 0xCD: return strokes ("M 2,-2 L 14,-12");
        case 0xD1: return strokes ("M 12,-5 C 20,-13 28,-1 36,-7 C 42,-11 46,-11 50,-6");
        case 0xD8: return strokes ("M 5,59 L 57,1");
        default: return {};
    }
}

float wordUnits (const juce::String& text)
{
    const auto characters = charactersOf (text);
    float units = 0.0f;
    for (int i = 0; i < characters.size(); ++i)
    {
        const auto g = glyph (characters[i]);
        // The last character counts up to its ink, the ones before it by their advance: "TIE" is
        // 72 + 24 + 61 = 157.
        units += i + 1 < characters.size() ? g.advance : g.inkRight;
    }
    return units;
}

StrokeWidths strokeWidths (float height) noexcept
{
    // Capitals span 48 units, from 6 to 54, so s is pixels per glyph unit. The floors keep small
    // text visible: at height 6, s is 0.125 and the letter stroke of 0.8 is raised to 1.
    const float s = height / 48.0f;
    return { std::max (6.4f * s, 1.0f), std::max (6.0f * s, 0.8f), std::max (3.4f * s, 0.8f),
             std::max (0.7f * s, 0.6f) };
}

float word (juce::Graphics& g, const juce::String& text, float x, float y, float height,
            Colours colours, Hand hand, bool accentLast, std::set<int> accented, bool tailOnE)
{
    const auto characters = charactersOf (text);
    bool anyMark = false;
    for (auto c : characters)
        anyMark = anyMark || ! markOf (c).isEmpty();
    // The set is this call's own copy, so the insertion does not reach the caller. Empty text has
    // no last position to add.
    if (! anyMark && accentLast && ! characters.isEmpty())
        accented.insert (characters.size() - 1);

    // The comparison is exact, so 'e' and 0xC9 get no tail, and -1 matches no position in the
    // loop.
    const int tailAt = tailOnE ? characters.indexOf ('E') : -1;
    const float s = height / 48.0f;
    const auto widths = strokeWidths (height);

    float pen = 0.0f;
    for (int i = 0; i < characters.size(); ++i)
    {
        const auto c = characters[i];
        const auto letter = glyph (c);
        // Glyph y 54 moves to 0, is scaled and then lands on y, while the cap line lands on y -
        // height. The points are transformed before the stroke is widened, so the widths stay in
        // pixels and are not scaled a second time.
        const auto place = juce::AffineTransform::translation (pen, -54.0f).scaled (s).translated (x, y);

        g.setColour (accented.count (i) > 0 ? colours.accent : colours.ink);
        g.strokePath (letter.path, juce::PathStrokeType (widths.letter, juce::PathStrokeType::mitered,
                                                         juce::PathStrokeType::square), place);

        const auto mark = markOf (c);
        if (! mark.isEmpty())
        {
            g.setColour (colours.accent);
            g.strokePath (mark, juce::PathStrokeType (c == 0xD8 ? widths.slash : widths.mark,
                                                      juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded), place);
        }

        if (i == tailAt)
        {
            g.setColour (hand.colour.withAlpha ((juce::uint8) 0xd9));
            g.strokePath (strokes ("M 6,54 L 6,68 M -4,30 L 6,30"),
                          juce::PathStrokeType (widths.tail, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt), place);
        }
        pen += letter.advance;
    }
    return wordUnits (text) * s;
}

void symbol (juce::Graphics& g, juce::Rectangle<float> area, Colours colours, Hand, bool)
{
    const float side = std::min (area.getWidth(), area.getHeight());
    const float m = side / 100.0f;
    auto at = [&] (float ux, float uy) { return juce::Point<float> (area.getX() + ux * m, area.getY() + uy * m); };

    g.setColour (colours.ink);
    g.drawRoundedRectangle (juce::Rectangle<float> (at (15, 14), at (85, 86)), 20.0f * m, std::max (5.0f * m, 1.0f));

    {
        // The clip lasts only for this block. It must be lifted before the thin centre line is
        // drawn below, because that line stands at x 50, inside the slot cut out here from 48.8 to
        // 51.2.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path open;  // the box without the slot down the middle
        open.addRectangle (juce::Rectangle<float> (at (0, 0), at (48.8f, 100)));
        open.addRectangle (juce::Rectangle<float> (at (51.2f, 0), at (100, 100)));
        g.reduceClipRegion (open);

        const auto centre = at (50, 53);
        auto arch = [&] (float radius, float width, bool dashed)
        {
            juce::Path arc;
            arc.addCentredArc (centre.x, centre.y, radius * m, radius * m, 0.0f,
                               -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
            const juce::PathStrokeType type (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
            if (dashed)
            {
                const float dashes[] = { 0.8f * m, 2.2f * m };
                juce::Path dashedArc;
                type.createDashedStroke (dashedArc, arc, dashes, 2);
                g.fillPath (dashedArc);
            }
            else
            {
                g.strokePath (arc, type);
            }
        };
        // Detail falls away with size: the outer arch is dashed from a side of 120 pixels and
        // solid below that, and the inner arch needs at least 60.
        arch (30.0f, std::max (0.6f * m, 0.6f), m >= 1.2f);
        arch (23.0f, std::max (3.4f * m, 0.6f), false);
        if (m >= 0.6f)
            arch (15.0f, std::max (0.6f * m, 0.6f), false);

        juce::Path sun;
        // This box has the arches' centre and a radius of 9, and the slot splits the sun too.
        sun.addPieSegment (juce::Rectangle<float> (at (41, 44), at (59, 62)),
                           -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, 0.0f);
        g.setColour (colours.accent);
        g.fillPath (sun);
    }

    if (m >= 0.6f)
    {
        g.setColour (colours.ink.withMultipliedAlpha (0.7f));
        g.drawLine ({ at (50, 26), at (50, 76) }, std::max (0.6f * m, 0.6f));
    }
}

} // namespace vorn::mark
