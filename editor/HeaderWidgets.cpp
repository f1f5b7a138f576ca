/*
 * Draws the small header controls: icon keys, a half-filled disc button and a scrolling LFO trace.
 * The keys hold no drawing state of their own beyond a pictogram number; colours come from the
 * shared palette at each paint, so a repaint is enough to follow a palette change. The scope is
 * fed through push, which writes into a ring of 60 values and decides whether a repaint is
 * worthwhile, and paint later reads the same ring from the oldest value to the newest. Both read
 * the LFO's on state from the processor, which must therefore outlive the scope.
 */
#include "editor/HeaderWidgets.h"

#include "look/LookAndFeel.h"
#include "look/Skin.h"
#include "processor/VornTessivaProcessor.h"

#include <cmath>

namespace vorn::tessiva::ui
{
namespace
{
// The arc of UNDO (s = +1) or REDO (s = -1) with its arrowhead, in pictogram units.
void drawTurn (juce::Graphics& g, float x0, float y0, float s)
{
    juce::Path arc;
    // JUCE measures arc angles clockwise from the top, so s = +1 runs from the right over the top
    // to the lower left, and s = -1 is its mirror image.
    const float from = 1.2f * s, to = -1.9f * s;
    arc.addCentredArc (x0 + 7.0f, y0 + 8.5f, 5.5f, 5.0f, 0.0f, from, to, true);
    if (g.getClipBounds().isEmpty() || arc.isEmpty())
        return;
    g.strokePath (arc, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The end of the arc by the same ellipse formula the path uses. For s = +1, sin (-1.9) =
    // -0.946 and cos (-1.9) = -0.323 give about (x0 + 1.8, y0 + 10.1). Changing a radius or the
    // centre above means changing it here too, or the arrowhead comes loose.
    const juce::Point<float> e (x0 + 7.0f + 5.5f * std::sin (to), y0 + 8.5f - 5.0f * std::cos (to));
    juce::Path head;
    // Only the x offsets carry s, so the head is mirrored left to right and never upside down.
    head.addTriangle (e.x - 3.2f * s, e.y - 2.6f, e.x + 1.2f * s, e.y + 1.4f, e.x - 3.4f * s, e.y + 2.4f);
    g.fillPath (head);
}

void dot (juce::Graphics& g, float cx, float cy, float diameter)
{
    g.fillEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);
}
} // namespace

IconKey::IconKey (const juce::String& tooltip, int pictogram) : juce::Button (tooltip), kind (pictogram)
{
    setTooltip (tooltip);
}

IconKey::~IconKey() = default;

void IconKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = palette();
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool on = getToggleState();
    // The order sets the priority: disabled beats on, and on beats highlighted.
    const auto colour = LookAndFeel::disabledUp (*this) ? p.at (7, 0x59) : on ? p[9] : highlighted ? p[8] : p[7];

    // A key that is held down gets the same backing as one that is on, while its pictogram keeps
    // the colour chosen above.
    if (on || down)
    {
        g.setColour (p.at (9, p.headingFace ? 0x24 : 0x33));
        // The max with 0 keeps a key under 2 px from producing a negative size. A radius of h / 2
        // makes the backing a pill.
        g.fillRoundedRectangle ({ 1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f) },
                                p.headingFace ? 3.0f : h / 2.0f);
    }

    // Centres the 14 x 14 box; in a smaller key the offsets turn negative and the pictogram
    // reaches past the edges evenly.
    const float x0 = (w - 14.0f) / 2.0f, y0 = (h - 14.0f) / 2.0f;
    const juce::Point<float> c (x0 + 7.0f, y0 + 7.0f);
    g.setColour (colour);

    switch (kind)
    {
        case 0:
            g.drawRoundedRectangle ({ x0, y0, 14.0f, 14.0f }, 2.5f, 1.3f);
            // The pips sit at 0.28, 0.5 and 0.72 of the 14 px side.
            for (auto [dx, dy] : { std::pair { 3.92f, 3.92f }, { 10.08f, 3.92f }, { 7.0f, 7.0f },
                                   { 3.92f, 10.08f }, { 10.08f, 10.08f } })
                dot (g, x0 + dx, y0 + dy, 2.4f);
            break;
        case 1: drawTurn (g, x0, y0, 1.0f); break;
        case 2: drawTurn (g, x0, y0, -1.0f); break;
        case 3:
            g.drawEllipse ({ x0, y0, 14.0f, 14.0f }, 1.3f);
            g.drawLine ({ c, { x0 + 7.0f, y0 + 3.0f } }, 1.3f);
            g.drawLine ({ c, c + juce::Point<float> (3.5f, 1.5f) }, 1.3f);
            break;
        case 4:
            g.drawEllipse ({ x0 + 2.0f, y0 + 2.0f, 10.0f, 10.0f }, 1.3f);
            // The pointer and the dot below share one direction from the centre, 2.4 rad
            // anticlockwise from the top, at distances 4 and 7.4.
            g.drawLine ({ c, c + juce::Point<float> (-2.7018526f, 2.9495752f) }, 1.4f);
            dot (g, c.x - 4.9984274f, c.y + 5.456714f, 2.2f);
            break;
        case 5:
            g.drawEllipse ({ x0, y0, 14.0f, 14.0f }, 1.3f);
            // The five dots lie on a circle of radius 4 around the centre, 1.1 rad apart and
            // symmetrical about the lowest one.
            for (auto [dx, dy] : { std::pair { 3.2339857f, -2.3540044f }, { 3.5648296f, 1.8143843f },
                                   { 0.0f, 4.0f }, { -3.5648298f, 1.8143836f }, { -3.2339852f, -2.3540049f } })
                dot (g, c.x + dx, c.y + dy, 2.2f);
            g.fillRect (juce::Rectangle<float> (x0 + 5.7f, y0 + 0.6f, 2.6f, 2.0f));
            break;
        case 6:
        {
            juce::Path wave;
            wave.startNewSubPath (x0, y0 + 7.0f);
            // Half-pixel steps along two and a half periods, with a height that falls by (1 - t)
            // squared. At i = 14, t is 0.5 and the wave stands 5 * 0.25 = 1.25 above the middle
            // line; at t = 1 it is back on it.
            for (int i = 1; i <= 28; ++i)
            {
                const float t = (float) i / 28.0f;
                wave.lineTo (x0 + 14.0f * t,
                             y0 + 7.0f - 5.0f * (1.0f - t) * (1.0f - t) * std::sin (5.0f * juce::MathConstants<float>::pi * t));
            }
            if (! g.getClipBounds().isEmpty())
                g.strokePath (wave, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            break;
        }
        case 7:
        {
            g.drawRoundedRectangle ({ x0 + 0.5f, y0 + 0.5f, 13.0f, 13.0f }, 2.0f, 1.3f);
            const juce::Point<float> q (x0 + 9.24f, y0 + 5.04f);
            g.drawLine (x0 + 2.0f, q.y, x0 + 12.0f, q.y, 0.7f);
            g.drawLine (q.x, y0 + 2.0f, q.x, y0 + 12.0f, 0.7f);
            dot (g, q.x, q.y, 4.0f);
            break;
        }
        // An unknown kind draws no pictogram, but the key still shows its backing and can be
        // pressed.
        default: break;
    }
}

} // namespace vorn::tessiva::ui

SkinButton::SkinButton() : juce::Button ("skin") {}
SkinButton::~SkinButton() = default;

void SkinButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& p = vorn::tessiva::palette();
    const juce::Rectangle<float> box ((getWidth() - 14.0f) / 2.0f, (getHeight() - 14.0f) / 2.0f, 14.0f, 14.0f);
    g.setColour (highlighted ? p[8] : p[7]);
    g.drawEllipse (box, 1.3f);
    juce::Path half;
    // From 0 to pi clockwise from the top is the right half; the inner proportion of 0 fills it
    // right to the centre.
    half.addPieSegment (box, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    g.fillPath (half);
}

LfoScope::LfoScope (VornTessivaProcessor& processor, int lfoIndex) : proc (processor), lfo (lfoIndex)
{
    // Clicks pass through to whatever lies behind the scope.
    setInterceptsMouseClicks (false, false);
}

LfoScope::~LfoScope() = default;

void LfoScope::push (float value, bool paint)
{
    // head is the slot written next, so the newest value is one behind it; adding 59 instead of
    // subtracting 1 keeps the index from going negative.
    const float previous = ring[(size_t) ((head + 59) % 60)];
    const bool on = proc.raw[(size_t) (vorn::tessiva::row::lfoOn (lfo + 1))]->load() > 0.5f;
    // A change of value or of the on state restarts the count, since the state alters the trace's
    // colour. After a new value, 59 equal pushes fill the ring and are still painted; from the
    // 60th on the picture cannot change.
    steady = value == previous && on == shownOn ? std::min (steady + 1, 60) : 0;
    shownOn = on;
    ring[(size_t) head] = value;
    head = (head + 1) % 60;
    if (paint && steady < 60)
        repaint();
}

void LfoScope::paint (juce::Graphics& g)
{
    const auto& p = vorn::tessiva::palette();
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> r (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));
    g.setColour (p[3]);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (p[2]);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    const float W = std::max (w - 10.0f, 0.0f), H = std::max (h - 8.0f, 0.0f);
    // The trace has 4 px of margin above and below: a value of 1 lands at y = 4 and -1 at H + 4.
    // Values outside that range are not clamped.
    const float mid = H / 2.0f + 4.0f;
    if (W > 0.0f)
    {
        g.setColour (p[6]);
        g.fillRect (juce::Rectangle<float> (5.0f, std::round (mid), W, 1.0f));
    }

    const bool on = proc.raw[(size_t) (vorn::tessiva::row::lfoOn (lfo + 1))]->load() > 0.5f;
    g.setColour (on ? p.at (9, 230) : p.at (7, 115));
    juce::Path trace;
    for (int i = 0; i < 60; ++i)
    {
        // head is also the oldest slot, so i = 0 is the oldest value at x = 5 and i = 59 the
        // newest at 5 + W, where the dot below is centred.
        const juce::Point<float> pt (5.0f + (float) i * W / 59.0f, mid - ring[(size_t) ((head + i) % 60)] * H / 2.0f);
        if (i == 0)
            trace.startNewSubPath (pt);
        else
            trace.lineTo (pt);
    }
    g.strokePath (trace, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    const float newest = mid - ring[(size_t) ((head + 59) % 60)] * H / 2.0f;
    g.fillEllipse (5.0f + W - 2.0f, newest - 2.0f, 4.0f, 4.0f);
}
