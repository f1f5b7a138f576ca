/*
 * Paints the canvas in two layers. paintContent first lays down a picture cached under a key made
 * from the skin and the module lights, then draws the changing parts over it: title, status and
 * hint, input meter, counts, thread captions and the freeze ring. paintFixedLayer fills that
 * picture when it has to be made anew. Meter, counts and drops come from the display copy taken in
 * the timer's tick, while switches are read straight from the parameters.
 */
#include "editor/VornTessivaEditor.h"

#include "editor/CanvasText.h"
#include "look/Mark.h"
#include "look/TextLine.h"
#include "processor/VornTessivaProcessor.h"

using namespace vorn::tessiva;
using Look = vorn::tessiva::LookAndFeel;

namespace
{
// Holds the slot lock just long enough to copy the pointer. The returned shared_ptr keeps the
// sample alive while its caption is drawn, even if the slot is given another sound meanwhile. The
// slot number is not checked here.
std::shared_ptr<const Sample> soundOn (Engine& engine, int slot)
{
    const juce::SpinLock::ScopedLockType lock (engine.slotLock);
    return engine.slots[(size_t) slot];
}
} // namespace

void VornTessivaEditor::drawFixedLayer (juce::Graphics& g)
{
    auto on = [this] (int r) { return proc.raw[(size_t) r]->load() > 0.5f; };
    // In the order of zoneBounds, which paintFixedLayer walks with the same index. Panels with a
    // constant true have no switch here, and the LFO panel is lit as soon as one of its three LFOs
    // is on.
    const bool lit[9] = { true, true, on (row::keysOn), on (row::colorOn), on (row::echoOn), on (row::spaceOn), true,
                          on (row::vaivenOn), on (row::lfo1On) || on (row::lfo2On) || on (row::lfo3On) };
    // The key is the skin number plus one, followed by nine light bits. Skin 0 with everything lit
    // gives 512 + 511 = 1023, and skin 1 with nothing lit gives 1024, so the skins' ranges do not
    // overlap.
    std::uint64_t key = (std::uint64_t) currentSkin() + 1;
    for (int i = 0; i < 9; ++i)
        key = key << 1 | (lit[i] ? 1u : 0u);
    fixedLayer.draw (g, content.getWidth(), content.getHeight(), key,
                     [this, &lit] (juce::Graphics& f) { paintFixedLayer (f, lit); });
}

void VornTessivaEditor::paintContent (juce::Graphics& g)
{
    const auto& p = palette();
    auto on = [this] (int r) { return proc.raw[(size_t) r]->load() > 0.5f; };

    // What only the skin, the layout and the panels' lights change comes from one picture; the
    // rest is drawn over it where the paint's region asks for it.
    drawFixedLayer (g);

    // The title in stroke lettering; the second word dims as the thread freezes.
    if (g.clipRegionIntersects ({ 0, 0, 420, 64 }))
    {
        const auto muted = p[7].brighter (0.2f);
        // The first word returns its width, and the second starts 16.5 px after its end, so the
        // gap holds whatever the lettering measures.
        const float w = vorn::mark::word (g, "VORN", 24.0f, 35.5f, 15.0f, { muted, muted }, { muted }, false, {}, false);
        vorn::mark::word (g, "MIRREL", 24.0f + w + 16.5f, 35.5f, 15.0f, { ui::titleInk (display.freeze), p[9] }, { p[7] },
                          true, {}, false);
    }

    if (statusText.isNotEmpty())
    {
        g.setFont (Look::font (11.0f));
        g.setColour (p.at (8, 0xd9));
        lines::drawSqueezed (g, statusText, { 200, 49, 600, 13 }, juce::Justification::centred, 0.7f);
    }

    if (hintText.isNotEmpty())
    {
        g.setFont (Look::font (11.0f));
        g.setColour (p[11]);
        lines::draw (g, hintText, ui::hintArea (zoneBounds[0], stopRecButton.isVisible(), stopRecButton.getX()),
                     juce::Justification::centredRight);
    }

    // The input level under SOURCE, warm while a take records.
    const auto source = sourceBox.getBounds().toFloat();
    // The track is drawn at full width first, so a level that has fallen leaves nothing of its old
    // length behind.
    g.setColour (p[6]);
    g.fillRect (source.getX(), source.getBottom() + 1.0f, source.getWidth(), 3.0f);
    g.setColour (display.recordState == take::recording ? p[11] : p.at (9, 0xcc));
    g.fillRect (source.getX(), source.getBottom() + 1.0f, ui::meterWidth (source.getWidth(), display.inputPeak), 3.0f);

    g.setFont (Look::data (10.0f));
    g.setColour (display.sounding > 0 ? p[9] : p[7]);
    lines::draw (g, ui::countsText (display.sounding, on (row::keysOn), display.keyVoices), ui::countsArea (zoneBounds[6]),
                 juce::Justification::centredRight);

    // The threads' names under their level faders (one line in LIVE: the input is the thread).
    const auto label = ui::labelColour();
    g.setFont (Look::data (8.0f));
    // The strip runs from 6 px left of the first fader to 6 px right of the last. Faders 20 px
    // wide at x 100 and x 180 give a start of 94 and a width of 112, ending at 206. It relies on
    // the faders standing in one row from left to right.
    const auto first = levelFaders[0].getBounds(), last = levelFaders[4].getBounds();
    const juce::Rectangle<int> names (first.getX() - 6, first.getBottom() + 12,
                                      last.getX() - first.getX() + last.getWidth() + 12, 10);
    if (on (row::source))
    {
        g.setColour (label);
        lines::draw (g, "LIVE: THE INPUT IS THE THREAD", names.toFloat(), juce::Justification::centred);
    }
    else if (g.clipRegionIntersects (names))
    {
        for (int t = 0; t < 5; ++t)
        {
            const auto sound = soundOn (proc.engine, t);
            bool sounding = false;
            // The count is capped at the array's size, so a larger dropCount cannot read past the
            // end.
            for (int d = 0; d < std::min (display.dropCount, (int) display.drops.size()); ++d)
                sounding = sounding || display.drops[(size_t) d].thread == t;
            // A sounding drop wins over the other two states; without one, the colour tells a
            // loaded thread from an empty one.
            g.setColour (sounding ? p[9] : sound != nullptr ? label : ui::emptyThreadColour());
            const auto f = levelFaders[(size_t) t].getBounds();
            // A sound's name: as much as its place holds, with an ellipsis where it is cut.
            lines::draw (g, ui::threadCaption (sound.get()),
                         juce::Rectangle<int> (f.getX() - 6, f.getBottom() + 12, f.getWidth() + 12, 10).toFloat(),
                         juce::Justification::centred, sound != nullptr);
        }
    }

    if (display.freeze > 0.02f)
    {
        // The ring lies 3 px outside the switch and its 2 px stroke reaches 4 px, which stays
        // within the 6 px margin that tick repaints. Its opacity follows the freeze amount up to a
        // quarter. A wider ring would need a wider repaint there.
        const auto b = freezeSwitch.getBounds();
        g.setColour (p[8].withAlpha (display.freeze * 0.25f));
        g.drawRoundedRectangle (juce::Rectangle<float> ((float) b.getX() - 3.0f, (float) b.getY() - 3.0f,
                                                        std::max (0.0f, b.getWidth() + 6.0f), std::max (0.0f, b.getHeight() + 6.0f)),
                                5.0f, 2.0f);
    }
}

// Draws what the cached picture holds. The array reference accepts exactly nine flags, so a list
// of another length does not compile.
void VornTessivaEditor::paintFixedLayer (juce::Graphics& g, const bool (&lit)[9])
{
    const auto& p = palette();
    const float W = (float) content.getWidth(), H = (float) content.getHeight();
    const auto label = ui::labelColour();

    // Background, and a fixed field of faint dots (the same dots every paint).
    g.setGradientFill (juce::ColourGradient::vertical (p[0].brighter (0.06f), 0.0f, p[0].darker (0.25f), H));
    g.fillRect (0.0f, 0.0f, W, H);
    juce::Random dots (2026);
    for (int i = 0; i < 140; ++i)
    {
        // The four draws are separate initialisers, which fixes their order; as arguments of one
        // call they could be evaluated in any order and the field would differ between compilers.
        // A dot is 0.6 to 1.9 px across, with an alpha from about 8 to 20 of 255.
        const float u1 = dots.nextFloat(), u2 = dots.nextFloat(), u3 = dots.nextFloat(), u4 = dots.nextFloat();
        const float d = u3 * 1.3f + 0.6f;
        g.setColour (p[8].withAlpha ((juce::uint8) juce::roundToInt ((u4 * 0.05f + 0.03f) * 255.0f)));
        g.fillEllipse (u1 * W, u2 * H, d, d);
    }

    // The preset selector's box, spanning both arrows.
    const auto preset = presetButton.getBounds();
    // The box reaches 26 px past the button on both sides, hence 52 px more width: a button from
    // 100 to 300 gives a box from 74 to 326. The clamps keep the size from going negative.
    const juce::Rectangle<float> box ((float) preset.getX() - 26.0f, (float) preset.getY(),
                                      std::max (0.0f, (float) preset.getWidth() + 52.0f), (float) std::max (0, preset.getHeight()));
    g.setColour (p[3]);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (p[2]);
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    // The module panels, lit while their module is on.
    for (size_t i = 0; i < 9; ++i)
        Look::drawPanel (g, zoneBounds[i].toFloat(), 4.0f, zoneTitle ((int) i), lit[i]);

    const auto lfo = zoneBounds[8];
    g.setColour (p[6]);
    // The dividers start 34 px below the panel's top and stop 12 px above its bottom. A panel of
    // 46 px or less leaves no height for them, and they are skipped.
    const int dividerHeight = lfo.getHeight() - 12 - 34;
    if (dividerHeight > 0)
        for (int dx : { 316, 628 })
            g.fillRect (lfo.getX() + dx, lfo.getY() + 34, 1, dividerHeight);

    g.setFont (Look::font (10.5f));
    g.setColour (label);
    for (const auto& [control, text] : labels)
        if (control->isVisible())
        {
            // The caption may be 18 px wider than its control on either side, so a text longer
            // than a small knob still fits.
            const auto b = control->getBounds();
            lines::draw (g, text, juce::Rectangle<int> (b.getX() - 18, b.getBottom(), b.getWidth() + 36, 15).toFloat(),
                         juce::Justification::centred);
        }

    g.setFont (Look::data (9.0f));
    if (proc.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        lines::draw (g, "THE APP'S OWN CLOCK",
                     juce::Rectangle<int> (tempoKnob.getRight() + 8, tempoKnob.getY() + 12, 120, 12).toFloat(),
                     juce::Justification::centredLeft);

    for (auto [boxOfCaption, caption] : { std::pair<juce::Component*, const char*> { &gridBox, "GRID" },
                                          { &stepsBox, "STEPS" }, { &shapeBox, "SHAPE" } })
    {
        const auto b = boxOfCaption->getBounds();
        lines::draw (g, caption, juce::Rectangle<int> (b.getX(), b.getBottom() + 2, b.getWidth(), 11).toFloat(),
                     juce::Justification::centred);
    }

    g.setFont (Look::data (8.0f));
    // The ferry knob's visibility decides which of two lines is drawn, since they belong to
    // different layouts. The second goes through fromUTF8 because its middle dot is not ASCII.
    if (ferryKnob.isVisible())
        lines::draw (g, "FROM A TO THE LAST SHORE",
                     juce::Rectangle<int> (ferryKnob.getRight() + 16, tideShapeBox.getY() + 6, 150, 12).toFloat(),
                     juce::Justification::centredLeft);
    else
        lines::draw (g, juce::String::fromUTF8 ("PAD X  \xc2\xb7  PAD Y   RIGHT-CLICK: MIDI LEARN"),
                     juce::Rectangle<int> (padXBar.getX(), padXBar.getBottom() + 1, 240, 11).toFloat(),
                     juce::Justification::centredLeft);
}
