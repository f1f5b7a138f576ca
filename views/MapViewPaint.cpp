// The MAP's painting: frame, header, INTO chips, the plane with its stones, the trail and the
// state line.
#include "views/MapView.h"

#include "engine/UpperCase.h"
#include "look/TextLine.h"
#include "processor/VornTessivaProcessor.h"
#include "views/ViewLook.h"

#include <cstring>

namespace vorn::tessiva::ui
{

namespace
{

// What the stone layer was drawn from: the stones' places and lengths.
std::uint64_t fingerprintOf (const std::vector<Map::Stone>& stones)
{
    // Starting from the count and multiplying after each value makes the result depend on the
    // order of the stones as well as their values. Paths are left out because they do not affect
    // the drawing.
    std::uint64_t h = 1469598103934665603ull ^ stones.size();
    for (const auto& s : stones)
        for (const float v : { s.x, s.y, s.seconds })
        {
            // Copies the float's exact bits, so even the smallest change in a value alters the
            // hash. The multiplication wraps, which is well defined for unsigned types.
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
    return h;
}

} // namespace

void MapView::paintStones (juce::Graphics& g, float w, float h, juce::Colour colour) const
{
    // Thousands of stones cost a path fill each; they are drawn once into a layer at the
    // screen's pixel scale and the layer is laid down every frame until the stones, the size,
    // the scale or the skin change.
    const float scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The layer is sized in physical pixels: a 400 x 300 view at scale 2 needs an 800 x 600 image.
    const int iw = juce::roundToInt (w * scale), ih = juce::roundToInt (h * scale);
    if (iw <= 0 || ih <= 0 || stones.empty())
        return;

    const auto fingerprint = fingerprintOf (stones);
    // Everything that shapes the layer is compared here. A new input to the stone drawing must
    // join this test and be stored below, or the old picture will stay on screen.
    if (layer.image.getWidth() != iw || layer.image.getHeight() != ih || layer.fingerprint != fingerprint
        || layer.scale != scale || layer.colour != colour)
    {
        // An image of the right size is wiped and used again. The first paint finds a null image
        // of width 0 and so allocates one, already cleared to transparent.
        if (layer.image.getWidth() == iw && layer.image.getHeight() == ih)
            layer.image.clear (layer.image.getBounds());
        else
            layer.image = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        layer.fingerprint = fingerprint;
        layer.scale = scale;
        layer.colour = colour;
        juce::Graphics lg (layer.image);
        // With this transform the stones are placed in view coordinates, through the same toPixel
        // that the marks and the trail use.
        lg.addTransform (juce::AffineTransform::scale (scale));
        for (const auto& s : stones)
        {
            const auto c = toPixel ({ s.x, s.y }, w, h);
            const float radius = stoneRadius (s.seconds);
            // Brighter sounds are more opaque: x = 0 gives an alpha of 89, x = 0.5 gives 134.
            lg.setColour (colour.withAlpha ((juce::uint8) juce::roundToInt ((0.35f + 0.35f * s.x) * 255.0f)));
            lg.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
        }
    }
    // Undoes the layer's scale, so that one image pixel falls on one screen pixel. The lower limit
    // on scale keeps this division finite.
    g.drawImageTransformed (layer.image, juce::AffineTransform::scale (1.0f / scale));
}

bool MapView::threadHoldsSound (int slot) const
{
    // The slots are shared with the engine, so even a null check takes the lock, and it is held
    // for no longer than that.
    const juce::SpinLock::ScopedLockType lock (processor.engine.slotLock);
    return processor.engine.slots[(size_t) slot] != nullptr;
}

juce::String MapView::headerText() const
{
    // A folder that was chosen but no longer exists reads as no folder. The sound count comes from
    // the view's copy and so agrees with the stones painted, while the figures added below are
    // read live from the map.
    const juce::File folder (processor.map.folder);
    juce::String text = processor.map.folder.isNotEmpty() && folder.isDirectory()
                            ? "MAP  " + upperCase (folder.getFileName()) + "   " + juce::String ((int) stones.size()) + " SOUNDS"
                            : juce::String ("MAP  |  NO FOLDER YET");
    // Sounds whose names are not UTF-8 and cannot be opened by name: the header is short, so the count alone.
    if (const int leftOut = processor.map.leftOut.load(); leftOut > 0 && processor.map.folder.isNotEmpty())
        text << "   " << leftOut << " LEFT OUT";
    if (! processor.map.idle.load())
        text << "   LISTENING " << processor.map.analysed.load() << " / " << processor.map.found.load();
    return text;
}

juce::String MapView::stateText (int recordState, bool fromInput, int snapshotState, float seconds, int armedSlot) const
{
    // The cases run from most to least specific: a take from the input, a take by dragging, REC
    // armed, and last the general hint.
    const bool taking = recordState == take::waiting || recordState == take::recording;
    if (taking && fromInput)
        return (snapshotState == take::waiting ? juce::String ("REC  WAITING FOR SOUND ON THE INPUT")
                                               : "REC  THE INPUT  " + juce::String (seconds, 1) + " S")
               + "  INTO THREAD " + juce::String (armedSlot + 1) + "  |  STOP: THE STOP REC KEY OR ESC";
    if (taking)
        return "REC  " + juce::String (seconds, 1) + " S  INTO THREAD " + juce::String (target + 1) + "  |  LET GO TO KEEP IT";
    if (recordArmed)
        return "REC ON  |  PRESS AND DRAG: WHAT YOU HEAR IS RECORDED INTO THREAD " + juce::String (target + 1);
    return "PRESS AND DRAG: HEAR EACH SOUND  |  DOUBLE-CLICK: IT GOES ON THREAD " + juce::String (target + 1)
           + "  |  REC: RECORD WHAT YOU HEAR";
}

void MapView::paint (juce::Graphics& g)
{
    // Painting goes from back to front, so the stones cover the plane's captions, and the marks
    // and the trail cover the stones.
    const auto look = currentViewLook();
    const float w = (float) getWidth(), h = (float) getHeight();
    const int wi = getWidth(), hi = getHeight();
    const auto muted = look.mutedText();
    const auto faint = look.faintText();

    g.setColour (look[3]);
    g.fillRoundedRectangle (2.0f, 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f), 3.0f);
    g.setColour (look[2]);
    g.drawRoundedRectangle (2.0f, 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f), 3.0f, 1.0f);

    g.setFont (look.data (9.5f));
    g.setColour (muted);
    // The header carries the folder's name, which may be cut.
    lines::draw (g, headerText(), juce::Rectangle<int> (12, 7, juce::jmax (0, wi - 300), 18).toFloat(), juce::Justification::centredLeft,
                 processor.map.folder.isNotEmpty());
    // Ends 4 px left of the first chip. The header stops at wi - 288, 14 px short of this word, so
    // a long folder name cannot run into it.
    lines::draw (g, "INTO", juce::Rectangle<int> (wi - 274, 6, 32, 18).toFloat(), juce::Justification::centredRight);

    for (int i = 0; i < Engine::kNumSlots; ++i)
    {
        const bool held = threadHoldsSound (i);
        const auto square = chip (i, wi).toFloat();
        g.setColour (i == target ? look[9] : look[6]);
        g.fillRoundedRectangle (square, 3.0f);
        // On the target chip the highlight wins, so only the other chips show by their digit's
        // colour whether a sound is held.
        g.setColour (i == target ? look[0] : (held ? look[8] : muted));
        g.drawText (juce::String (i + 1), square, juce::Justification::centred, false);
    }

    const auto r = plane (w, h);
    g.setColour (look[6]);
    g.drawRect (r, 1.0f);

    g.setFont (look.data (8.5f));
    g.setColour (faint);
    lines::draw (g, "DARK", juce::Rectangle<float> (18.0f, r.getBottom() - 13.0f, 60.0f, 11.0f), juce::Justification::centredLeft);
    lines::draw (g, "BRIGHT", juce::Rectangle<float> (r.getRight() - 64.0f, r.getBottom() - 13.0f, 60.0f, 11.0f), juce::Justification::centredRight);
    lines::draw (g, "PUNCHY", juce::Rectangle<float> (18.0f, 34.0f, 60.0f, 11.0f), juce::Justification::centredLeft);

    if (stones.empty())
    {
        // No stones can mean that no sounds are there yet or that the map is still working, and
        // idle tells the two apart.
        g.setFont (look.font (12.0f));
        g.setColour (muted);
        lines::draw (g, processor.map.idle.load() ? "PRESS FOLDER: A FOLDER OF YOUR SOUNDS BECOMES A MAP YOU DRAG ACROSS TO HEAR" : "LISTENING ...",
                     r, juce::Justification::centred);
    }

    paintStones (g, w, h, look[9]);

    g.setFont (look.data (9.0f));
    const float middle = r.getX() + r.getWidth() / 2.0f;
    // The hovered stone comes second and so lies on top. When it is also the last one heard, -1
    // takes its place and it is drawn once.
    for (const int k : { lastHeard, hovered != lastHeard ? hovered : -1 })
    {
        // Drops the -1 entries as well as an index beyond the current copy.
        if (k < 0 || k >= (int) stones.size())
            continue;
        const auto& s = stones[(size_t) k];
        const auto c = toPixel ({ s.x, s.y }, w, h);
        const float radius = stoneRadius (s.seconds);
        // Drawn straight onto the view and not into the layer, so moving the pointer does not
        // force the stones to be drawn again.
        g.setColour (look[10].withAlpha ((juce::uint8) juce::roundToInt (0.95f * 255.0f)));
        g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
        const float ring = radius + 4.0f;
        g.drawEllipse (c.x - ring, c.y - ring, 2.0f * ring, 2.0f * ring, 1.0f);
        g.setColour (look[8]);
        const auto name = upperCase (juce::File (s.path).getFileNameWithoutExtension());
        // The name goes on the side with more room. In a 400 px view, a stone at x = 120 has its
        // name from 130 to 334, and one at x = 300 from 86 to 290.
        if (c.x <= middle)
            lines::draw (g, name, juce::Rectangle<float> (c.x + 10.0f, c.y - 6.0f, 204.0f, 12.0f), juce::Justification::centredLeft, true);
        else
            lines::draw (g, name, juce::Rectangle<float> (c.x - 214.0f, c.y - 6.0f, 204.0f, 12.0f), juce::Justification::centredRight, true);
    }

    // A line needs at least two points.
    if (trail.size() > 1)
    {
        juce::Path path;
        path.startNewSubPath (toPixel (trail.front(), w, h));
        for (size_t i = 1; i < trail.size(); ++i)
            path.lineTo (toPixel (trail[i], w, h));
        // The colour follows the view's own recording flag, so a take from the input does not
        // change the trail.
        g.setColour ((recording ? look[11] : look[9]).withAlpha ((juce::uint8) 0x99));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }

    const int state = processor.engine.recordState.load();
    int snapshotState = 0;
    float seconds = 0.0f;
    const bool taking = state == take::waiting || state == take::recording;
    if (taking)
    {
        // State and seconds are read under one lock so that they belong together. The text is
        // built after the lock is released, which keeps the hold short. When nothing is being
        // taken both stay 0, and stateText does not use them.
        const juce::SpinLock::ScopedLockType lock (processor.engine.snapshotLock);
        snapshotState = processor.engine.snapshot.recordState;
        seconds = processor.engine.snapshot.recordSeconds;
    }
    g.setColour (taking ? look[11] : faint);
    lines::draw (g, stateText (state, processor.recordFromInput, snapshotState, seconds, processor.armedSlot),
                 juce::Rectangle<int> (12, hi - 19, juce::jmax (0, wi - 24), 12).toFloat(), juce::Justification::centredLeft);
}

} // namespace vorn::tessiva::ui
