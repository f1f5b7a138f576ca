// The thread view's painting: a small landscape drawn whole from the view's own copies.
#include "views/ThreadView.h"

#include "look/TextLine.h"
#include "processor/VornTessivaProcessor.h"
#include "look/Skin.h"
#include "views/ShownValues.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn::tessiva::ui
{
namespace
{

constexpr int kRopePoints = 200;
constexpr int kCrystals = 90;
// Dashes of an empty thread filled together: a run about 40 px long.
constexpr int kDashesPerRun = 6;

juce::Colour towardWhite (juce::Colour c, float t)
{
    return c.interpolatedWith (juce::Colours::white.withAlpha (c.getFloatAlpha()), juce::jlimit (0.0f, 1.0f, t));
}

// Fibre k of thread i's rope: it swells with the sound's envelope at each point along it.
template <typename Envelope>
juce::Path ropeOf (const ThreadGeometry& geo, int i, int k, float depth, Envelope envelope)
{
    juce::Path rope;
    for (int j = 0; j < kRopePoints; ++j)
    {
        const float u = (float) j / (float) (kRopePoints - 1);
        const float e = envelope (u);
        const float wave = std::sin (37.0f * u + 1.7f * (float) k + (float) i);
        const auto c = geo.along (i, u);
        const float y = c.y + 0.3f * depth * e * (0.5f * (float) (k - 2) + 0.35f * e * wave);
        if (j == 0)
            rope.startNewSubPath (c.x, y);
        else
            rope.lineTo (c.x, y);
    }
    return rope;
}

// A dashed stroke's dashes (closed outlines of their own, far enough apart to share no pixel) in
// runs of a few each.
std::vector<juce::Path> runsOf (const juce::Path& dashed)
{
    std::vector<juce::Path> runs;
    int dashes = 0;
    for (juce::Path::Iterator i (dashed); i.next();)
    {
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                if (runs.empty() || dashes++ % kDashesPerRun == 0)
                    runs.emplace_back();
                runs.back().startNewSubPath (i.x1, i.y1);
                break;
            case juce::Path::Iterator::lineTo: runs.back().lineTo (i.x1, i.y1); break;
            case juce::Path::Iterator::quadraticTo: runs.back().quadraticTo (i.x1, i.y1, i.x2, i.y2); break;
            case juce::Path::Iterator::cubicTo: runs.back().cubicTo (i.x1, i.y1, i.x2, i.y2, i.x3, i.y3); break;
            case juce::Path::Iterator::closePath: runs.back().closeSubPath(); break;
        }
    }
    return runs;
}

// The part of a rope (a path of line segments) that stands for it over the columns from `from` to
// `to`: it runs on a dozen pixels beyond both, so its outline there is the whole rope's.
juce::Path pieceOf (const juce::Path& rope, float from, float to)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator i (rope); i.next();)
        if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ i.x1, i.y1 });
    size_t first = 0, last = points.size();
    while (first + 1 < points.size() && points[first + 1].x <= from - 12.0f)
        ++first;
    while (last > first + 1 && points[last - 2].x >= to + 12.0f)
        --last;
    juce::Path piece;
    for (size_t j = first; j < last; ++j)
        if (j == first)
            piece.startNewSubPath (points[j]);
        else
            piece.lineTo (points[j]);
    return piece;
}

constexpr float kPieceStride = 16.0f, kPieceWidth = 32.0f;

} // namespace

void ThreadView::setPaintBehind (std::function<void (juce::Graphics&)> painter)
{
    paintBehind = std::move (painter);
    setOpaque (paintBehind != nullptr);
    ground.forget();
}


std::array<juce::Rectangle<int>, 2> ThreadView::rightColumns() const
{
    const auto geo = geometry();
    return { juce::Rectangle<int> (1 + juce::roundToInt (geo.w), 2, 1, juce::roundToInt (geo.h)),
             juce::Rectangle<int> (getWidth() - 1, 0, 1, getHeight()) };
}

void ThreadView::paint (juce::Graphics& g)
{
    const auto look = currentViewLook();
    const auto geo = geometry();
    for (int i = 0; i < kSpecks; ++i)
        specks[(size_t) i] = speckAt (i, geo);
    // What lies between the specks and the drops is drawn anew only when the face it shows has
    // changed; every other paint lays down the picture drawn for that face. While the face
    // changes from paint to paint (the light moving, a knob turned) a picture would serve one
    // paint only, so it is drawn directly, and the next quiet tick repaints the view whole.
    auto face = currentFace();
    changingPaints = paintedFace.has_value() && paintedFace->sameAs (face) ? 0 : changingPaints + 1;
    paintedFace = face;
    direct = changingPaints >= 2;
    // Kept until a tick has asked for the whole view: a paint of some other part in between
    // would not have laid the picture down everywhere.
    drewDirectly = drewDirectly || (direct && paintBehind != nullptr && ! geo.live);
    if (! layered (geo))
        betweenFace.reset();
    else if (! betweenFace.has_value() || ! betweenFace->sameAs (face))
    {
        ++betweenKey;
        betweenFace = std::move (face);
    }
    // The small places a quiet tick dirtied are painted one by one, each under a clip of its own:
    // under their whole scattered list every shape would be cut to all of them at once. What
    // else is to be painted (the right columns outside the places among it) is painted last, in
    // one go. The view covers every pixel anew, so a pixel painted twice comes out as if painted
    // once.
    if (! moved.isEmpty())
    {
        const auto columns = rightColumns();
        // Where a place's edges fall between the window's pixels or the screen's, the window
        // repaints the pixels they cross: a place is painted a window's and a screen's pixel
        // wider all round, so nothing is left around it for the last paint, which would cut every
        // shape to slivers.
        const float canvas = juce::jmax (0.25f, getApproximateScaleFactorForComponent (this));
        const float screen = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
        const bool whole = canvas == 1.0f && screen == std::round (screen);
        const int around = whole ? 0 : (int) std::ceil (1.0f / canvas + 1.0f / screen);
        for (auto area : moved)
        {
            area = area.expanded (around).getIntersection (getLocalBounds());
            // With the columns in its rows the clip ends where a whole paint's does: a shape cut
            // by a clip's right edge is drawn with a trace of what lies beyond in its last column.
            const juce::Graphics::ScopedSaveState clip (g);
            juce::RectangleList<int> reach (area);
            for (const auto& c : columns)
                reach.add (c.getIntersection (c.withY (area.getY()).withHeight (area.getHeight())));
            if (g.reduceClipRegion (reach))
            {
                place = area;
                paintAll (g, geo, look);
                place.reset();
            }
        }
        const juce::Graphics::ScopedSaveState clip (g);
        for (const auto& area : moved)
            g.excludeClipRegion (area.expanded (around));
        if (! g.isClipEmpty())
            paintAll (g, geo, look);
    }
    else
        paintAll (g, geo, look);
    moved.clear();
}

void ThreadView::paintAll (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look)
{
    // Whatever lies wholly outside what may be painted is passed over: in a place, the columns
    // painted with it too, as a whole paint paints them.
    within = g.getClipBounds();
    clipped = &g;

    // The pictures are drawn on the screen's pixels from where the view's corner falls on the
    // canvas, so at any scale they are laid down whole pixel on whole pixel.
    if (paintBehind != nullptr)
        ground.draw (g, getWidth(), getHeight(), (std::uint64_t) currentSkin(), [&] (juce::Graphics& picture) {
            paintBehind (picture);
            paintGround (picture, geo, look);
        }, getPosition());
    else
    {
        if (paintBehind != nullptr)
            paintBehind (g);
        paintGround (g, geo, look);
    }

    {
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (2, 2, juce::roundToInt (geo.w), juce::roundToInt (geo.h));
        paintSpecks (g, geo, look);
        if (layered (geo))
        {
            // Drawn whole into its picture, whatever this paint may reach.
            const auto reach = std::exchange (within, getLocalBounds());
            const auto cut = std::exchange (clipped, nullptr);
            const auto at = std::exchange (place, std::nullopt);
            between.draw (g, getWidth(), getHeight(), betweenKey, [&] (juce::Graphics& picture) {
                picture.reduceClipRegion (2, 2, juce::roundToInt (geo.w), juce::roundToInt (geo.h));
                paintBetween (picture, geo, look);
            }, getPosition());
            within = reach;
            clipped = cut;
            place = at;
        }
        else
            paintBetween (g, geo, look);
        // The drops hang over everything on the threads.
        paintDrops (g, geo, look);
    }

    paintTexts (g, geo, look);
    clipped = nullptr;
}

bool ThreadView::layered (const ThreadGeometry& geo) const
{
    // The live strand follows the input at every tick.
    return paintBehind != nullptr && ! geo.live && ! direct;
}

// The sun, the light, the threads with their names and levels, and the SIZE bracket over them.
void ThreadView::paintBetween (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look)
{
    paintSun (g, look);
    paintLight (g, geo, look);
    if (geo.live)
    {
        paintThread (g, geo, look, 0);
        paintLiveEnds (g, geo, look);
    }
    else
    {
        for (int i = 0; i < Engine::kNumSlots; ++i)
        {
            paintThread (g, geo, look, i);
            paintRowMarks (g, geo, look, i);
        }
    }
    paintSizeBracket (g, geo, look);
}

// The frame and the sky's tint: only the skin and the size change them.
void ThreadView::paintGround (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look) const
{
    g.setColour (look[3]);
    g.fillRoundedRectangle (2.0f, 2.0f, geo.w, geo.h, 3.0f);
    g.setColour (look[2]);
    g.drawRoundedRectangle (2.0f, 2.0f, geo.w, geo.h, 3.0f, 1.0f);

    const juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (2, 2, juce::roundToInt (geo.w), juce::roundToInt (geo.h));
    g.setGradientFill (juce::ColourGradient (look[3].withAlpha ((juce::uint8) 0), 2.0f, 2.0f,
                                             look[10].withAlpha ((juce::uint8) 0x12), 2.0f, 2.0f + geo.h, false));
    g.fillRect (2.0f, 2.0f, geo.w, geo.h);
}

void ThreadView::paintSpecks (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look) const
{
    // Specks drift down 2 to 6 px a second and stand still as the frost sets in.
    if (geo.h <= 0.0f)
        return;
    for (int i = 0; i < kSpecks; ++i)
    {
        const auto& speck = specks[(size_t) i];
        if (! mayPaint (speck))
            continue;
        const std::uint32_t s = 0x27d4eb2fu + (std::uint32_t) i * 0x165667b1u;
        g.setColour (look[8].withAlpha (0.08f + 0.1f * hash (s + 0x777ec18du)));
        g.fillEllipse (speck);
    }
}

juce::Rectangle<float> ThreadView::speckAt (int i, const ThreadGeometry& geo) const
{
    const std::uint32_t s = 0x27d4eb2fu + (std::uint32_t) i * 0x165667b1u;
    const float x = 2.0f + hash (s) * geo.w;
    const float fall = (2.0f + 4.0f * hash (s + 0x4fa9d65eu)) * clock * (1.0f - frost);
    const float y = 2.0f + std::fmod (hash (s + 0x27d4eb2fu) * geo.h + fall, geo.h);
    // A faint speck a pixel and a third wide shows no move finer than half a pixel of the screen;
    // held on those steps, it asks to be painted anew a few times a second instead of every tick.
    const float step = 0.5f / speckScale;
    return { x, 2.0f + std::floor ((y - 2.0f) / step) * step, 1.3f, 1.3f };
}

void ThreadView::paintSun (juce::Graphics& g, const ViewLook& look) const
{
    const auto c = sunCentre();
    float ringAlpha = hoverZone == Zone::sun ? 0.6f : 0.3f;
    const bool lit = raw (row::colorOn) > 0.5f;
    const float glow = 13.0f * (3.0f + 5.0f * shown (row::resonance));
    const float reach = lit ? juce::jmax (glow, 14.0f) : 14.0f;
    if (! mayPaint ({ c.x - reach, c.y - reach, 2.0f * reach, 2.0f * reach }))
        return;

    if (lit)
    {
        const auto sun = look[10].interpolatedWith (look[11], 0.7f * shown (row::drive));
        g.setGradientFill (juce::ColourGradient (sun.withAlpha ((juce::uint8) 0x59), c.x, c.y,
                                                 sun.withAlpha ((juce::uint8) 0), c.x + glow, c.y, true));
        g.fillEllipse (c.x - glow, c.y - glow, 2.0f * glow, 2.0f * glow);

        g.setColour (sun.withAlpha ((juce::uint8) 0xd9));
        g.fillEllipse (c.x - 13.0f, c.y - 13.0f, 26.0f, 26.0f);

        const float bits = shown (row::bits);
        if (bits > 0.02f)
        {
            // Coarser BITS draws fewer, wider-spaced bars across the disc.
            const float step = 2.0f * juce::jmax (26.0f / (10.0f * (1.0f - bits) + 2.0f), 1.5f);
            g.setColour (look[3].withAlpha ((juce::uint8) 0x99));
            for (float y = c.y - 13.0f; y < c.y + 13.0f; y += step)
                g.fillRect (c.x - 13.0f, y, 26.0f, 0.8f);
        }
        ringAlpha = 0.9f;
    }

    g.setColour (look[10].withAlpha (ringAlpha));
    g.drawEllipse (c.x - 13.0f, c.y - 13.0f, 26.0f, 26.0f, 1.0f);
}

// Where the light stands: over the play position on the thread in use.
juce::Point<float> ThreadView::lightPoint (const ThreadGeometry& geo) const
{
    const float p = snapshot.playPosition;
    const int active = geo.live ? 0 : juce::jlimit (0, Engine::kNumSlots - 1, juce::roundToInt (snapshot.thread));
    return { 20.0f + geo.span * p, geo.along (active, p).y };
}

void ThreadView::paintLight (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look) const
{
    const auto [playX, playY] = lightPoint (geo);

    // SPRAY: a band around the light, its copies shifted by the span wrap it round the ends.
    const float s = 0.5f * shown (row::spray) * geo.span;
    g.setColour (look[9].withAlpha (hoverZone == Zone::wind ? 0.09f : 0.05f));
    for (int k = -1; k <= 1; ++k)
        g.fillRect (playX - s + (float) k * geo.span, 2.0f, 2.0f * s, geo.h);
    g.setColour (look[9].withAlpha ((juce::uint8) 0x40));
    for (const float edge : { playX - s, playX + s })
        if (mayPaint ({ edge, 6.0f, 0.8f, geo.h }))
            for (float y = 6.0f; y < 2.0f + geo.h; y += 6.0f)
                g.fillRect (edge, y, 0.8f, 2.0f);

    g.setGradientFill (juce::ColourGradient (look[9].withAlpha ((juce::uint8) 0), playX, 2.0f,
                                             look[9].withAlpha ((juce::uint8) 0x73), playX, playY, false));
    g.fillRect (playX - 1.0f, 2.0f, 2.0f, playY - 2.0f);

    g.setColour (look[7].withAlpha ((juce::uint8) 0x99));
    const float postTop = geo.rowY (0) - 8.0f, postBottom = 2.0f + geo.h - 18.0f;
    for (const float x : { 20.0f, 20.0f + geo.span })
        if (mayPaint (juce::Rectangle<float> (x, postTop, 0.0f, 0.0f).getUnion ({ x, postBottom, 0.0f, 0.0f }).expanded (1.0f)))
            g.drawLine (x, postTop, x, postBottom, 1.2f);
}

void ThreadView::paintSizeBracket (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look) const
{
    const auto [playX, playY] = lightPoint (geo);

    // SIZE: a bracket over the light as wide as one drop.
    const float ws = snapshot.sizeFraction * geo.span < 2.0f ? 2.0f : juce::jmin (geo.span, snapshot.sizeFraction * geo.span);
    const float y = playY - 9.0f;
    if (! mayPaint ({ playX - 1.0f, y - 4.0f, ws + 2.0f, 8.0f }))
        return;
    g.setColour (look[9].withAlpha ((juce::uint8) (hoverZone == Zone::threads ? 0xf2 : 0x99)));
    g.drawLine (playX, y, playX + ws, y, 1.0f);
    g.drawLine (playX, y - 3.0f, playX, y + 3.0f, 1.0f);
    g.drawLine (playX + ws, y - 3.0f, playX + ws, y + 3.0f, 1.0f);
}

const ThreadView::Outlines& ThreadView::outlinesOf (int i, const ThreadGeometry& geo, float scale) const
{
    auto& o = outlines[(size_t) i];
    const auto& sound = samples[(size_t) i];
    const bool same = sound != nullptr ? o.sound.lock() == sound : o.empty;
    if (same && o.w == geo.w && o.h == geo.h && o.scale == scale)
        return o;

    o.sound = sound;
    o.empty = sound == nullptr;
    o.w = geo.w;
    o.h = geo.h;
    o.scale = scale;
    for (auto& path : o.paths)
        path.clear();
    o.dashes.clear();
    o.bounds = {};
    for (auto& p : o.pieces)
        p.clear();

    if (sound == nullptr)
    {
        juce::Path line;
        line.startNewSubPath (geo.along (i, 0.0f));
        for (int j = 4; j <= 196; j += 4)
            line.lineTo (geo.along (i, (float) j / 199.0f));
        const float dashes[] { 3.0f, 4.0f };
        juce::Path dashed;
        juce::PathStrokeType (0.7f).createDashedStroke (dashed, line, dashes, 2);
        o.dashes = runsOf (dashed);
        o.bounds = dashed.getBounds();
        return o;
    }

    const float depth = geo.band / 5.0f;
    for (int k = 0; k < 5; ++k)
    {
        const auto rope = ropeOf (geo, i, k, depth, [&] (float u) {
            return sound->peaks[(size_t) juce::jlimit (0, 511, (int) (u * 511.0f))];
        });
        // As the graphics context strokes a path: the outline made at the scale it is drawn at.
        const juce::PathStrokeType stroke (k == 2 ? 1.1f : 0.6f);
        stroke.createStrokedPath (o.paths[(size_t) k], rope, {}, scale);
        auto& pieces = o.pieces[(size_t) k];
        pieces.clear();
        for (float from = 0.0f; from < geo.w + 4.0f; from += kPieceStride)
        {
            Outlines::Piece piece { from, from + kPieceWidth, {} };
            stroke.createStrokedPath (piece.path, pieceOf (rope, piece.from, piece.to), {}, scale);
            pieces.push_back (std::move (piece));
        }
        o.bounds = o.bounds.getUnion (o.paths[(size_t) k].getBounds());
    }
    return o;
}

void ThreadView::paintThread (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look, int i) const
{
    const auto fibre = towardWhite (look[8], 0.4f * frost);
    const float prox = geo.live ? 1.0f : juce::jlimit (0.0f, 1.0f, 1.0f - std::abs ((float) i - snapshot.thread));
    const float weight = geo.live ? 1.0f : 0.32f + 0.68f * prox;
    const auto* sound = samples[(size_t) i].get();

    if (! geo.live)
    {
        const auto& o = outlinesOf (i, geo, g.getInternalContext().getPhysicalPixelScaleFactor());
        if (sound == nullptr)
        {
            if (! mayPaint (o.bounds))
                return;
            g.setColour (fibre.withAlpha (0.18f + 0.2f * prox));
            for (const auto& run : o.dashes)
                if (mayPaint (run.getBounds()))
                    g.fillPath (run);
            return;
        }
        if (! mayPaint (o.bounds) && frost <= 0.01f)
            return;
        for (int k = 0; k < 5; ++k)
        {
            const bool middle = k == 2;
            if (! mayPaint (o.paths[(size_t) k].getBounds()))
                continue;
            g.setColour (fibre.withAlpha (middle ? weight * 0.85f : weight * (0.22f + 0.08f * (float) std::abs (k - 2))));
            const juce::Path* outline = &o.paths[(size_t) k];
            if (place.has_value() && place->getX() >= 0)
            {
                const auto& pieces = o.pieces[(size_t) k];
                const auto n = (size_t) ((float) place->getX() / kPieceStride);
                if (n < pieces.size() && (float) place->getRight() <= pieces[n].to)
                    outline = &pieces[n].path;
            }
            g.fillPath (*outline);
        }
    }
    else
    {
        // The live buffer is read from its write head on, so the oldest input is at the left end.
        const int liveHead = (int) (juce::jlimit (0.0f, 1.0f, snapshot.liveWrite) * 512.0f);
        const float depth = geo.band / 1.5f;
        for (int k = 0; k < 5; ++k)
        {
            const auto rope = ropeOf (geo, i, k, depth, [&] (float u) {
                return juce::jlimit (0.0f, 1.0f, 1.6f * snapshot.livePeaks[(size_t) ((liveHead + (int) (u * 511.0f)) % 512)]);
            });
            const bool middle = k == 2;
            g.setColour (fibre.withAlpha (middle ? weight * 0.85f : weight * (0.22f + 0.08f * (float) std::abs (k - 2))));
            g.strokePath (rope, juce::PathStrokeType (middle ? 1.1f : 0.6f));
        }
    }

    if (frost > 0.01f)
    {
        // All of a rope's crystals are stroked as one path: one fill instead of ninety.
        juce::Path ice;
        const auto ui = (std::uint32_t) i;
        for (std::uint32_t n = 0; n < (std::uint32_t) kCrystals; ++n)
        {
            const std::uint32_t a = ui * 0x76bd4a11u + 0x667c44a7u + n * 0x165667b1u;
            const std::uint32_t b = 0x8e512fd6u - ui * 0x4b897191u + n * 0x165667b1u;
            const float length = (3.0f + 8.0f * hash (a)) * frost;
            const float angle = (hash (b) - 0.5f) * 0.8f * juce::MathConstants<float>::pi
                                + (n % 2 == 0 ? -0.5f : 0.5f) * juce::MathConstants<float>::pi;
            const auto start = geo.along (i, (float) n / 89.0f);
            ice.startNewSubPath (start);
            ice.lineTo (start.x + length * std::cos (angle), start.y + length * std::sin (angle));
        }
        g.setColour (juce::Colours::white.withAlpha (0.8f * frost * weight));
        g.strokePath (ice, juce::PathStrokeType (0.6f));
    }
}

namespace
{
// Where a drop sits: its hanging thread from yc to yd, its body of radius r, its tail.
struct DropPlace
{
    float x, yc, yd, lv, r, tail;
};

DropPlace dropPlaceOf (const Engine::Snapshot::Drop& d, const ThreadGeometry& geo)
{
    const float rowH = geo.band / 5.0f;
    const float u = juce::jlimit (0.0f, 1.0f, d.position);
    const float x = 20.0f + geo.span * u;
    const float yc = geo.live ? geo.along (0, u).y
                              : geo.top + ((float) juce::jlimit (0, 4, d.thread) + 0.35f) * rowH + 4.0f * 0.45f * rowH * u * (1.0f - u);
    const float yd = yc + 6.0f + juce::jlimit (-0.45f * rowH, 0.55f * rowH, -0.03f * rowH * d.pitch);
    const float lv = juce::jlimit (0.0f, 1.0f, d.level);
    const float r = 1.8f + 5.5f * std::sqrt (lv) * juce::jlimit (0.4f, 1.0f, 25.0f * d.length + 0.4f);
    const float tail = juce::jlimit (0.0f, 22.0f, 0.5f * d.length * geo.span);
    return { x, yc, yd, lv, r, tail };
}
} // namespace

void ThreadView::paintDrops (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look) const
{
    const auto dropColour = towardWhite (look[9], 0.6f * frost);
    const int count = juce::jlimit (0, Engine::kSnapshotDrops, snapshot.dropCount);

    for (int n = 0; n < count; ++n)
    {
        const auto& d = snapshot.drops[(size_t) n];
        if (! within.intersects (dropCover (d, geo)))
            continue;
        const auto [x, yc, yd, lv, r, tail] = dropPlaceOf (d, geo);

        if (std::abs (yd - yc) > 8.0f)
        {
            g.setColour (look[8].withAlpha (0.04f + 0.12f * lv));
            g.drawLine (x, yc, x, yd - r, 0.5f);
        }
        g.setColour (dropColour.withAlpha (0.18f * lv));
        g.drawLine (x, yd, d.reversed ? x + tail : x - tail, yd, 0.8f);

        g.setColour (dropColour.withAlpha (0.25f + 0.6f * lv));
        g.fillEllipse (x - r, yd - 1.15f * r, 2.0f * r, 2.3f * r);
        g.setColour (juce::Colours::white.withAlpha (0.5f * lv));
        const float hd = 0.6f * r;
        g.fillEllipse (x - 0.35f * r - 0.5f * hd, yd - 0.4f * r - 0.5f * hd, hd, hd);
    }
}

juce::Rectangle<int> ThreadView::dropCover (const Engine::Snapshot::Drop& d, const ThreadGeometry& geo) const
{
    const auto [x, yc, yd, lv, r, tail] = dropPlaceOf (d, geo);
    const auto body = juce::Rectangle<float> (x - r, yd - 1.15f * r, 2.0f * r, 2.3f * r);
    // Lines as thick as they are drawn (a rectangle without height would add nothing to the union).
    const auto tailLine = juce::Rectangle<float> (d.reversed ? x : x - tail, yd - 0.4f, tail + 0.01f, 0.8f);
    const auto hanging = juce::Rectangle<float> (x - 0.25f, juce::jmin (yc, yd - r), 0.5f, std::abs (yd - r - yc) + 0.01f);
    return body.getUnion (tailLine).getUnion (hanging).getSmallestIntegerContainer().expanded (2);
}

void ThreadView::paintLiveEnds (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look) const
{
    g.setFont (look.data (8.5f));
    g.setColour (look[9].withAlpha ((juce::uint8) 0xcc));
    const float y = geo.rowY (0);
    lines::draw (g, "8 S AGO", juce::Rectangle<float> (24.0f, y - 22.0f, 50.0f, 10.0f), juce::Justification::centredLeft);
    lines::draw (g, frost > 0.5f ? "HELD" : "NOW", juce::Rectangle<float> (20.0f + geo.span - 40.0f, y - 22.0f, 36.0f, 10.0f),
                 juce::Justification::centredRight);
}

void ThreadView::paintRowMarks (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look, int i) const
{
    const float y = geo.rowY (i);
    const auto knob = juce::Rectangle<float> (geo.levelX + 7.0f, y - 9.0f, 4.0f, 18.0f);
    // A name's letters may stand a little out of their box.
    const bool name = mayPaint (geo.nameLabel (i).expanded (4.0f));
    if (! name && ! mayPaint (knob))
        return;
    const auto* sound = samples[(size_t) i].get();
    if (name)
    {
        const auto label = labelFor (i, sound, processor.slotFiles[(size_t) i], processor.armedSlot == i,
                                     snapshot.recordState, snapshot.recordSeconds);
        const float prox = juce::jlimit (0.0f, 1.0f, 1.0f - std::abs ((float) i - snapshot.thread));
        switch (label.kind)
        {
            case Label::Kind::recording: g.setColour (look[11]); break;
            case Label::Kind::missing: g.setColour (look[11].withAlpha ((juce::uint8) 0xe6)); break;
            case Label::Kind::empty: g.setColour (hoverZone == Zone::threadName ? look.mutedText() : look.faintText()); break;
            case Label::Kind::loaded: g.setColour (prox > 0.5f ? look[9] : look.mutedText()); break;
        }
        g.setFont (look.data (9.0f));
        // A sound's or a missing file's name may be cut; the other labels are the view's own words.
        texts[3 + (size_t) i].draw (g, label.text, geo.nameLabel (i), juce::Justification::centredLeft,
                                    label.kind == Label::Kind::loaded || label.kind == Label::Kind::missing);
    }

    // The level knob: a track filled from the bottom with the thread's shown level.
    if (! mayPaint (knob))
        return;
    const float v = juce::jlimit (0.0f, 1.0f, shown (row::threadLevel (i)));
    g.setColour (look[6]);
    g.fillRoundedRectangle (geo.levelX + 7.0f, y - 9.0f, 4.0f, 18.0f, 1.5f);
    g.setColour ((sound != nullptr ? look[9] : look[7]).withAlpha ((juce::uint8) (hoverZone == Zone::threadLevel ? 0xf2 : 0xb2)));
    g.fillRoundedRectangle (geo.levelX + 7.0f, y - 9.0f + 18.0f * (1.0f - v), 4.0f, juce::jmax (0.0f, 18.0f * v), 1.5f);
}

void ThreadView::paintTexts (juce::Graphics& g, const ThreadGeometry& geo, const ViewLook& look) const
{
    const auto captionBox = juce::Rectangle<float> (12.0f, 8.0f, juce::jmax (geo.w - 100.0f, 0.0f), juce::jmin (12.0f, juce::jmax (geo.h - 12.0f, 0.0f)));
    const float hh = juce::jmax (geo.h - 12.0f, 0.0f), bh = juce::jmin (12.0f, hh);
    const auto hintBox = juce::Rectangle<float> (12.0f, 8.0f + hh - bh, juce::jmax (geo.w - 20.0f, 0.0f), bh);

    // Letters may stand a little out of their boxes.
    g.setFont (look.data (9.5f));
    if (caption && mayPaint (captionBox.expanded (4.0f)))
    {
        g.setColour (look.mutedText());
        texts[0].draw (g, caption(), captionBox, juce::Justification::centredLeft, true);
    }

    if (mayPaint (hintBox.expanded (4.0f)))
    {
        g.setColour (hoverZone != Zone::outside ? look.mutedText() : look.faintText());
        texts[1].draw (g, hintFor (hoverZone), hintBox, juce::Justification::centredLeft);
    }

    // What the slots hold, not the engine's last word: with no audio running that word is stale.
    const bool anySound = std::any_of (samples.begin(), samples.end(), [] (const auto& s) { return holdsSound (s); });
    if (! anySound && ! geo.live)
    {
        const float nh = juce::jmin (18.0f, geo.band);
        g.setFont (look.font (12.0f));
        g.setColour (look[11]);
        texts[2].draw (g, "NO THREAD YET  |  DROP A SOUND FILE ON A THREAD, OR CLICK A THREAD'S NAME",
                     juce::Rectangle<float> (2.0f, geo.top + geo.band - nh, juce::jmax (geo.w, 0.0f), nh), juce::Justification::centred);
    }

    if (dragHover)
    {
        g.setColour (look[9].withAlpha ((juce::uint8) 0xcc));
        g.drawRoundedRectangle (4.0f, 4.0f, juce::jmax (geo.w - 4.0f, 0.0f), juce::jmax (geo.h - 4.0f, 0.0f), 4.0f, 1.5f);
    }
}

} // namespace vorn::tessiva::ui
