// The VAIVÉN strip's painting: the LINE face's tiles and ferry, or the PAD face's square,
// puck and corner list.
#include "views/VaivenStrip.h"

#include "engine/UpperCase.h"
#include "processor/VornTessivaProcessor.h"
#include "look/LookAndFeel.h"
#include "views/ViewLook.h"

namespace vorn::tessiva::ui
{
namespace
{

// Zero-based: 0 gives A and 7 gives H. The pad adds 22 to its corner index, so its 0 to 3 come out
// as W to Z. The argument isn't range-checked.
juce::String letterOf (int shore)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + shore));
}

} // namespace

// Gathers the skin, size, parameters, shown positions and shore names that the two painters draw
// from into one value.
VaivenStrip::Face VaivenStrip::face() const
{
    Face f;
    size_t n = 0;
    for (const float v : { (float) currentSkin(), (float) getWidth(), (float) getHeight() })
        f.values[n++] = v;
    for (const int r : { row::vaivenOn, row::vaivenPad, row::vaivenRoute, row::vaivenPos, row::vaivenPadX,
                         row::vaivenPadY, row::vaivenTide, row::vaivenTideShape })
        f.values[n++] = raw (r);
    // Relaxed loads make each read atomic on its own but don't tie them together, so the pad's x
    // and y may come from different updates.
    f.values[n++] = processor.ferry.shownPos.load (std::memory_order_relaxed);
    f.values[n++] = processor.ferry.shownPad[0].load (std::memory_order_relaxed);
    f.values[n++] = processor.ferry.shownPad[1].load (std::memory_order_relaxed);
    // The lists above fill 3 + 8 + 3 = 14 slots by position. A value added there needs the array
    // in Face to grow with it; this check runs after the writes and only in debug builds.
    jassert (n == f.values.size());
    // Shore 0 is left out because both faces label it with fixed text. The dash keeps an empty
    // shore's place, so the same preset on shore 2 or shore 3 gives different strings.
    for (int k = 1; k < (int) processor.shores.size(); ++k)
        f.shores << '|' << (holds (k) ? processor.shores[(size_t) k]->name : juce::String ("-"));
    return f;
}

void VaivenStrip::paint (juce::Graphics& g)
{
    if (padMode())
        paintPad (g);
    else
        paintLine (g);
}

void VaivenStrip::paintLine (juce::Graphics& g) const
{
    const auto look = currentViewLook();
    const auto faint = look.faintText();
    const float tw = (float) getWidth() / 8.0f;
    const int r = route();
    const bool on = vaivenOn();

    for (int k = 0; k < 8; ++k)
    {
        // A route value r covers r + 2 tiles: 0 takes in A and B, 6 takes in all eight.
        const bool onRoute = k < r + 2;
        const bool held = holds (k);
        const juce::Rectangle<float> tile ((float) k * tw + 2.0f, 0.0f, tw - 4.0f, 30.0f);
        g.setColour (look[3]);
        g.fillRoundedRectangle (tile, 3.0f);
        g.setColour (look[2]);
        g.drawRoundedRectangle (tile, 3.0f, 1.0f);
        if (held && onRoute && on)
        {
            g.setColour (look[9].withAlpha ((juce::uint8) 0x2e));
            // The clamp stops the width going negative when a tile is narrower than 6 pixels.
            g.fillRoundedRectangle ((float) k * tw + 3.0f, 1.0f, juce::jmax (tw - 6.0f, 0.0f), 28.0f, 3.0f);
        }

        g.setFont (LookAndFeel::heading (11.0f));
        g.setColour (onRoute ? look[8] : faint);
        g.drawText (letterOf (k), juce::Rectangle<float> ((float) k * tw + 2.0f, 2.0f, tw - 4.0f, 14.0f), juce::Justification::centred, true);

        // Tile 0 reads KNOBS whatever holds(0) returns, though its text colour below still depends
        // on it.
        const auto content = k == 0 ? juce::String ("KNOBS") : (held ? upperCase (processor.shores[(size_t) k]->name) : juce::String ("+"));
        g.setFont (look.data (8.5f));
        g.setColour (held && onRoute ? look[8].withAlpha ((juce::uint8) 0xcc) : faint);
        g.drawFittedText (content, juce::Rectangle<float> ((float) k * tw + 5.0f, 15.0f, tw - 10.0f, 15.0f).toNearestInt(),
                          juce::Justification::centred, 1, 0.6f);
    }

    g.setColour (look[6].brighter (0.3f));
    // Runs from the centre of tile 0 to the centre of tile r + 1, the last on the route. With
    // 50-pixel tiles and r = 2 that is x = 25 to 175.
    g.drawLine (tw / 2.0f, 43.0f, ((float) r + 1.5f) * tw, 43.0f, 1.0f);
    for (int j = 0; j < juce::jmax (r + 2, 1); ++j)
        g.fillEllipse (((float) j + 0.5f) * tw - 2.0f, 41.0f, 4.0f, 4.0f);

    // Distance between the first and last stops, which scales a 0 to 1 position. With 50-pixel
    // tiles and r = 2 it is 150, so position 0.5 lands at x = 100, midway between the second and
    // third dots.
    const float span = (float) (r + 1) * tw;
    const float knob = raw (row::vaivenPos);
    g.setColour (look[7]);
    g.drawEllipse (tw / 2.0f + knob * span - 5.0f, 38.0f, 10.0f, 10.0f, 1.0f);

    // While the strip is off, the ferry sits on the knob's own position, inside the ring just
    // drawn.
    const float ferry = on ? processor.ferry.shownPos.load (std::memory_order_relaxed) : knob;
    g.setColour (on ? look[9] : look[7]);
    g.fillEllipse (tw / 2.0f + ferry * span - 4.0f, 39.0f, 8.0f, 8.0f);
}

void VaivenStrip::paintPad (juce::Graphics& g) const
{
    const auto look = currentViewLook();
    const auto muted = look.mutedText();
    const auto faint = look.faintText();
    const float side = padSide();
    const float w = (float) getWidth();
    const bool on = vaivenOn();
    const juce::Rectangle<float> pad (0.5f, 0.5f, side, side);
    // Maps unit coordinates to pixels and flips y, since the pad's y grows upward and the screen's
    // downward: (0, 0) becomes the bottom-left of the square.
    const auto drawn = [&] (juce::Point<float> q) { return juce::Point<float> (0.5f + q.x * side, 0.5f + side - q.y * side); };

    g.setColour (look[3].darker (0.4f));
    g.fillRect (pad);
    g.setColour (look[8].withAlpha ((juce::uint8) 0x12));
    for (int i = 1; i <= 7; ++i)
    {
        g.fillRect (0.5f + (float) i * side / 8.0f, 0.5f, 0.6f, side);
        g.fillRect (0.5f, 0.5f + (float) i * side / 8.0f, side, 0.6f);
    }
    g.setColour (look[8].withAlpha ((juce::uint8) 0x59));
    g.drawRect (pad, 0.8f);

    const juce::Point<float> knob (raw (row::vaivenPadX), raw (row::vaivenPadY));
    const juce::Point<float> q = on ? juce::Point<float> (processor.ferry.shownPad[0].load (std::memory_order_relaxed),
                                                          processor.ferry.shownPad[1].load (std::memory_order_relaxed))
                                    : knob;
    const float glow = on ? 1.0f : 0.4f;
    // Taken at the puck, or at the knob while off. The weights, corners and shores below share the
    // index 0 to 3, so their orders must stay in step.
    const auto weights = cornerWeights (q.x, q.y);
    // W bottom-left, X bottom-right, Y top-left, Z top-right.
    const juce::Point<float> corners[] { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };

    for (int c = 0; c < 4; ++c)
    {
        const auto at = drawn (corners[c]);
        const float strength = weights[(size_t) c] * glow;
        if (strength > 0.01f)
        {
            // Restores the clip at the end of this block; otherwise it would carry over to
            // everything painted later, including the corner list.
            const juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (pad.getSmallestIntegerContainer());
            // Radial fade from the corner to nothing at 0.6 of the side. A corner of full weight
            // starts at alpha 0.55, or 0.22 while the strip is off.
            g.setGradientFill (juce::ColourGradient (look[9].withAlpha (0.55f * strength), at.x, at.y,
                                                     look[9].withAlpha ((juce::uint8) 0), at.x + 0.6f * side, at.y, true));
            g.fillRect (pad);
        }
        const bool right = corners[c].x > 0.5f, topCorner = corners[c].y > 0.5f;
        // Shifts the letter box inward from its corner, leaving a 2-pixel margin to the square's
        // edges.
        const juce::Rectangle<float> box (at.x + (right ? -18.0f : 2.0f), at.y + (topCorner ? 2.0f : -16.0f), 16.0f, 14.0f);
        g.setFont (LookAndFeel::heading (11.0f));
        g.setColour (c == 0 || holds (c) ? look[8] : muted);
        g.drawText (letterOf (c + ('W' - 'A')), box, juce::Justification::centred, true);
    }

    if (raw (row::vaivenTide) > 0.5f)
    {
        // Built from the knob, not the puck, so the drawn path stays put while the puck moves.
        const auto points = tidePath ((int) raw (row::vaivenTideShape), knob);
        juce::Path path;
        for (int i = 0; i < points.size(); ++i)
        {
            const auto p = drawn (points[i]);
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        g.setColour (look[9].withAlpha ((juce::uint8) 0x59));
        g.strokePath (path, juce::PathStrokeType (0.8f));
    }

    const auto qd = drawn (q);
    g.setColour (look[8].withAlpha ((juce::uint8) 0x40));
    g.fillRect (0.5f, qd.y, side, 0.6f);
    g.fillRect (qd.x, 0.5f, 0.6f, side);

    const auto kd = drawn (knob);
    g.setColour (look[7]);
    g.drawEllipse (kd.x - 6.0f, kd.y - 6.0f, 12.0f, 12.0f, 1.0f);
    g.setColour (on ? look[9] : look[7]);
    g.fillEllipse (qd.x - 4.5f, qd.y - 4.5f, 9.0f, 9.0f);

    for (int i = 0; i < 4; ++i)
    {
        const bool held = holds (i);
        const juce::Rectangle<float> rowArea (160.0f, 21.0f * (float) i, w - 160.0f, 19.0f);
        g.setColour (look[3]);
        g.fillRoundedRectangle (rowArea, 3.0f);
        g.setColour (look[2]);
        g.drawRoundedRectangle (rowArea, 3.0f, 1.0f);
        if (on && held)
        {
            const float weight = weights[(size_t) i];
            g.setColour (look[9].withAlpha (0.1f + 0.35f * weight));
            // The bar never drops below 8 % of the row for a weight of 0 and fills it at 1. At w =
            // 362 the full length is 200, so a weight of 0.5 gives 0.54 of it, 108 pixels.
            g.fillRect (161.0f, 21.0f * (float) i + 1.0f, juce::jmax (0.0f, (w - 162.0f) * (0.08f + 0.92f * weight)), 17.0f);
        }
        g.setFont (LookAndFeel::heading (10.5f));
        g.setColour (look[8]);
        g.drawText (letterOf (i + ('W' - 'A')), juce::Rectangle<float> (160.0f, 21.0f * (float) i, 20.0f, 19.0f), juce::Justification::centred, true);

        const auto content = i == 0 ? juce::String ("THE KNOBS") : (held ? upperCase (processor.shores[(size_t) i]->name) : juce::String ("+  A PRESET"));
        g.setFont (look.data (8.5f));
        g.setColour (held ? look[8].withAlpha ((juce::uint8) 0xcc) : faint);
        g.drawFittedText (content, juce::Rectangle<float> (184.0f, 21.0f * (float) i, juce::jmax (0.0f, w - 186.0f), 19.0f).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.7f);
    }
}

} // namespace vorn::tessiva::ui
