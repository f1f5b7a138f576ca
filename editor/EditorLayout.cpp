/*
 * Places the editor's controls in pixels on a canvas divided into nine titled zones, and answers
 * questions about those zones. One constant table holds the titles, rectangles and switch rows. A
 * layout pass copies the rectangles into zoneBounds, which the hit test and the module list read
 * afterwards, so the pass has to run before either is asked. The pass goes from the header down
 * through the zones, then sizes the docks and last raises the open overlays. Its result varies
 * with, among other things, the pad parameter, which swaps the arrangement of zone 08, and the
 * docks and panels that exist at that moment.
 */
#include "editor/VornTessivaEditor.h"

#include "look/LinearDrag.h"
#include "look/Mark.h"
#include "processor/VornTessivaProcessor.h"

#include <cmath>

using namespace vorn::tessiva;

namespace
{
// The title is UTF-8 and has to pass through String::fromUTF8, as zoneTitle does, or the accented
// letter breaks. The switches are parameter rows, and the list may be empty.
struct Zone
{
    const char* title;
    juce::Rectangle<int> bounds;
    std::vector<int> switches;
};

// Built once, on the first call, and shared from then on. The position in the table is the zone's
// index everywhere: zoneBounds, zoneTitle and zoneAt all count the same way from 0.
const std::array<Zone, 9>& zoneTable()
{
    static const std::array<Zone, 9> zones { {
        { "01  EL HILO", { 24, 64, 600, 404 }, {} },
        { "02  LAS GOTAS", { 636, 64, 340, 158 }, {} },
        { "03  KEYS", { 636, 228, 340, 76 }, {} },
        { "04  COLOR", { 636, 310, 340, 76 }, {} },
        { "05  ECHO", { 636, 392, 340, 76 }, {} },
        { "06  SPACE", { 24, 476, 190, 244 }, {} },
        { "07  THE MIXER", { 222, 476, 402, 244 }, { row::dryOn } },
        { "08  VAIVÉN", { 636, 476, 340, 244 }, { row::vaivenOn, row::vaivenTide } },
        { "09  LFO", { 24, 728, 952, 112 }, { row::lfo1On, row::lfo2On, row::lfo3On } },
    } };
    return zones;
}

// The small knobs of KEYS and COLOR: a row of n in what the zone leaves beside a fixed width.
void smallKnobs (const juce::Rectangle<int>& z, int fixed, int offset, std::initializer_list<juce::Component*> knobs)
{
    const int n = (int) knobs.size();
    // The list must hold at least one knob, since n divides. KEYS: (340 - 196) / 2 gives slots of
    // 72, so m is 38, d is 34, and the knobs land at x 837 and 909. COLOR: (340 - 106) / 4 gives
    // 58, with knobs at 740, 798, 856 and 914.
    const int slot = (z.getWidth() - fixed) / n;
    const int m = std::min (slot, 38);
    const int d = m - 4;
    int x = z.getX() + (slot - d) / 2 + offset;
    // A slot narrower than 38 shrinks the knob, and half the lost height is added here, so the
    // knob's centre stays on the same line.
    const int y = z.getY() + (38 - m) / 2 + 27;
    for (auto* k : knobs)
    {
        k->setBounds (x, y, d, d);
        x += slot;
    }
}
} // namespace

void VornTessivaEditor::layoutContent()
{
    // The fixed layer is drawn from the places and visibilities set here.
    fixedLayer.forget();
    threadView.forgetGround();
    const auto& zones = zoneTable();

    // Header: it follows the width of the stroke-lettered title.
    const float u = vorn::mark::wordUnits ("VORN") + vorn::mark::wordUnits ("MIRREL");
    // The selector and its arrows hang off e, one after the other, while the keys on the right
    // start at a fixed 768. With u = 200, e is 79 and SAVE ends at 423. SAVE ends at e + 344, so a
    // title with e above 424 would run into the keys.
    const int e = (int) std::ceil (u * 15.0f / 48.0f + 16.5f);
    nameSpot.setBounds (20, 12, e + 8, 32);
    prevButton.setBounds (e + 38, 16, 24, 26);
    // Two pixels either side of the name, so the selector's box spans both arrows alike.
    presetButton.setBounds (prevButton.getRight() + 2, 14, 200, 30);
    nextButton.setBounds (presetButton.getRight() + 2, 16, 24, 26);
    saveButton.setBounds (nextButton.getRight() + 8, 17, 46, 24);
    // Seven keys of 26 pixels fill 768 to 950; the skin key follows at 951.
    int keyX = 768;
    for (auto* key : { (juce::Component*) &randomKey, (juce::Component*) &undoKey, (juce::Component*) &redoKey,
                       (juce::Component*) &historyKey, (juce::Component*) &resetKey, (juce::Component*) &padKey,
                       (juce::Component*) &midiKey })
    {
        key->setBounds (keyX, 16, 26, 26);
        keyX += 26;
    }
    skinKey.setBounds (951, 16, 26, 26);

    // Zones 0 to 4 are copied here and 5 to 8 at their own sections below. A zone left out would
    // keep a stale rectangle in zoneAt and moduleZones.
    for (int i = 0; i <= 4; ++i)
        zoneBounds[(size_t) i] = zones[(size_t) i].bounds;

    // 01 EL HILO
    const auto z = zoneBounds[0];
    threadView.setBounds (36, 96, 576, 262);
    // Both views share one rectangle because showThreads and showMap show just one of them at a
    // time.
    mapView.setBounds (threadView.getBounds());
    const int viewBottom = threadView.getBottom();
    threadsTab.setBounds (z.getRight() - 158, z.getY() + 6, 70, 20);
    mapTab.setBounds (z.getRight() - 84, z.getY() + 6, 70, 20);
    stopRecButton.setBounds (threadsTab.getX() - 84, z.getY() + 6, 80, 20);
    sourceBox.setBounds (z.getX() + 14, viewBottom + 16, 92, 24);
    loadButton.setBounds (z.getX() + 14, viewBottom + 46, 44, 24);
    recInButton.setBounds (z.getX() + 62, viewBottom + 46, 44, 24);
    threadKnob.setBounds (z.getX() + 114, viewBottom + 14, 42, 42);
    int k = 0;
    for (auto* knobOfRow : { &positionKnob, &scanKnob, &sprayKnob, &sizeKnob, &densityKnob, &chaosKnob })
        knobOfRow->setBounds (z.getX() + 167 + 53 * k++, viewBottom + 14, 42, 42);
    freezeSwitch.setBounds (z.getRight() - 110, viewBottom + 14, 96, 28);
    gridBox.setBounds (z.getRight() - 110, viewBottom + 46, 96, 24);

    // 02 LAS GOTAS
    pitchKnob.setBounds (654, 94, 40, 40);
    fineKnob.setBounds (714, 94, 40, 40);
    scatterKnob.setBounds (774, 94, 40, 40);
    stepsBox.setBounds (840, 102, 122, 24);
    reverseKnob.setBounds (654, 160, 40, 40);
    spreadKnob.setBounds (714, 160, 40, 40);
    shapeBox.setBounds (840, 168, 122, 24);

    // 03 KEYS, 04 COLOR, 05 ECHO
    const auto keys = zoneBounds[2], color = zoneBounds[3], echo = zoneBounds[4];
    keysSwitch.setBounds (keys.getX() + 14, keys.getY() + 33, 70, 24);
    keysModeBox.setBounds (keys.getX() + 92, keys.getY() + 33, 80, 24);
    smallKnobs (keys, 196, 182, { &attackKnob, &releaseKnob });
    colorSwitch.setBounds (color.getX() + 14, color.getY() + 33, 70, 24);
    smallKnobs (color, 106, 92, { &toneKnob, &resonanceKnob, &driveKnob, &bitsKnob });
    echoSwitch.setBounds (echo.getX() + 14, echo.getY() + 33, 70, 24);
    echoTypeBox.setBounds (echo.getX() + 92, echo.getY() + 33, 70, 24);
    echoTimeBox.setBounds (echoTypeBox.getX() + 74, echoTypeBox.getY(), 56, 24);
    // The three knobs share what is left after the two boxes: (976 - 728 - 150) / 3 gives slots of
    // 32, and the first knob starts at 728 + 1 + 136 = 865.
    const int echoSlot = (echo.getRight() - echoTypeBox.getX() - 150) / 3;
    int echoX = echoTypeBox.getX() + (echoSlot - 30) / 2 + 136;
    for (auto* knobOfRow : { &feedbackKnob, &wowKnob, &echoSendKnob })
    {
        knobOfRow->setBounds (echoX, echoTypeBox.getY() - 3, 30, 30);
        echoX += echoSlot;
    }

    // 06 SPACE
    zoneBounds[5] = zones[5].bounds;
    spaceSwitch.setBounds (38, 512, 70, 24);
    spaceTypeBox.setBounds (116, 512, 84, 24);
    spaceSizeKnob.setBounds (40, 550, 40, 40);
    decayKnob.setBounds (99, 550, 40, 40);
    spaceSendKnob.setBounds (158, 550, 40, 40);
    tempoKnob.setBounds (44, 662, 36, 36);
    // TEMPO sets the app's own clock; in a host the song's tempo rules.
    tempoKnob.setEnabled (proc.wrapperType == juce::AudioProcessor::wrapperType_Standalone);

    // 07 THE MIXER
    zoneBounds[6] = zones[6].bounds;
    mixKnob.setBounds (240, 522, 62, 62);
    drySwitch.setBounds (244, 616, 54, 24);
    lockSwitch.setBounds (244, 646, 54, 24);
    for (int t = 0; t < 5; ++t)
        levelFaders[(size_t) t].setBounds (324 + 38 * t, 512, 28, 118);
    weaveKnob.setBounds (326, 654, 40, 40);
    lowCutKnob.setBounds (394, 658, 34, 34);
    widthKnob.setBounds (450, 658, 34, 34);
    volumeFader.setBounds (554, 512, 36, 168);

    // 08 VAIVÉN: a line of shores, or the square pad
    zoneBounds[7] = zones[7].bounds;
    // Read from the parameter on each pass. padLayout records which arrangement was laid out, and
    // the visibilities are set in both directions so that switching back restores the shore
    // controls.
    const bool pad = proc.raw[row::vaivenPad]->load() > 0.5f;
    padLayout = pad;
    vaivenSwitch.setBounds (650, 512, 84, 24);
    routeBox.setBounds (742, 512, 96, 24);
    padSwitch.setBounds (846, 512, 48, 24);
    keepButton.setBounds (zoneBounds[7].getRight() - 66, 512, 52, 24);
    routeBox.setVisible (! pad);
    ferryKnob.setVisible (! pad);
    padXBar.setVisible (pad);
    padYBar.setVisible (pad);
    if (pad)
    {
        vaivenStrip.setBounds (650, 544, 312, 132);
        // The two bars run along the bottom and the right side of a square of 132 pixels at the
        // strip's left end.
        padXBar.setBounds (650, 678, 132, 18);
        padYBar.setBounds (784, 544, 18, 132);
        crossingBox.setBounds (810, 632, 70, 22);
        tideSwitch.setBounds (886, 632, 76, 22);
        tideRateBox.setBounds (810, 658, 74, 22);
        tideShapeBox.setBounds (888, 658, 74, 22);
        // In this arrangement the strip spans x 650 to 962 and y 544 to 676, so the boxes lie over
        // its right part and would be covered by it if they stayed behind. The false argument
        // leaves the keyboard focus where it is.
        for (auto* c : { (juce::Component*) &padXBar, (juce::Component*) &padYBar, (juce::Component*) &crossingBox,
                         (juce::Component*) &tideSwitch, (juce::Component*) &tideRateBox, (juce::Component*) &tideShapeBox })
            c->toFront (false);
    }
    else
    {
        vaivenStrip.setBounds (650, 546, 312, 52);
        ferryKnob.setBounds (654, 610, 40, 40);
        crossingBox.setBounds (710, 618, 86, 24);
        tideSwitch.setBounds (808, 618, 56, 24);
        tideRateBox.setBounds (870, 618, 92, 24);
        tideShapeBox.setBounds (870, 648, 92, 24);
    }

    // 09 LFO
    zoneBounds[8] = zones[8].bounds;
    const auto lfo = zoneBounds[8];
    for (int n = 0; n < 3; ++n)
    {
        // Three equal columns 312 pixels apart: the switches stand at x 38, 350 and 662.
        const int dx = 312 * n;
        const auto i = (size_t) n;
        lfoSwitches[i].setBounds (lfo.getX() + 14 + dx, lfo.getY() + 34, 58, 24);
        lfoWaveBoxes[i].setBounds (lfo.getX() + 78 + dx, lfo.getY() + 34, 92, 24);
        lfoRateBoxes[i].setBounds (lfo.getX() + 176 + dx, lfo.getY() + 34, 76, 24);
        lfoTargetBoxes[i].setBounds (lfo.getX() + 14 + dx, lfo.getY() + 66, 156, 24);
        lfoScopes[i].setBounds (lfo.getX() + 176 + dx, lfo.getY() + 66, 76, 24);
        lfoDepthKnobs[i].setBounds (lfo.getX() + 262 + dx, lfo.getY() + 36, 42, 42);
    }

    // The cast gives null for a control that is not a slider, so boxes and switches are passed
    // over.
    for (auto* control : controlOfRow)
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
            dragFromThumb (*slider);

    // An open dock grows upward from the lower zones, a row of chips at a time, over the controls.
    for (auto* dock : { randomDock.get(), resetDock.get() })
        if (dock != nullptr)
        {
            const int n = std::max (1, (int) dock->chipKeys.size());
            // Rounds up to whole rows of at most seven chips, with n held at 1 or more so that an
            // empty dock doesn't divide by zero. Ten chips give (10 + 7 - 1) / 7 = 2 rows, hence y
            // 664 and height 176. The bottom edge stays at 840 for any number of rows.
            const int rows = (n + std::min (n, 7) - 1) / std::min (n, 7);
            dock->setBounds (24, 724 - 30 * rows, 600, 116 + 30 * rows);
            dock->toFront (false);
        }
    // Overlays, each only while it exists: they lie over the controls, which keep their places.
    if (historyPanel != nullptr)
        historyPanel->setBounds (656, 64, 320, 400);
    if (padPanel != nullptr)
        padPanel->setBounds (150, 540, 700, 300);
    // Whatever this pass brought forward, an open overlay lies above it and takes every click inside it.
    for (auto* overlay : { (juce::Component*) historyPanel.get(), (juce::Component*) padPanel.get() })
        if (overlay != nullptr)
            overlay->toFront (false);
    // Raised last, so the visible page ends up above the panels too.
    if (thanksPage.isVisible())
        thanksPage.toFront (false);
}

juce::String VornTessivaEditor::zoneTitle (int index)
{
    // An index outside 0 to 8 is clamped, so the -1 that zoneAt returns for a miss would come back
    // as the first title. Callers have to test for it first.
    return juce::String::fromUTF8 (zoneTable()[(size_t) juce::jlimit (0, 8, index)].title);
}

std::vector<VornTessivaEditor::ModuleZone> VornTessivaEditor::moduleZones() const
{
    std::vector<ModuleZone> list;
    const auto& zones = zoneTable();
    for (size_t i = 0; i < zones.size(); ++i)
    {
        auto name = zoneTitle ((int) i);
        // Drops the number in front: "02  LAS GOTAS" becomes "LAS GOTAS". A title without "  |"
        // passes the second cut whole.
        if (juce::CharacterFunctions::isDigit (name[0]))
            name = name.fromFirstOccurrenceOf ("  ", false, false).upToFirstOccurrenceOf ("  |", false, false).trim();
        list.push_back ({ name, zoneBounds[i], zones[i].switches });
    }
    return list;
}

int VornTessivaEditor::zoneAt (juce::Point<float> canvasPoint) const
{
    // The point is rounded before the test, and a rectangle excludes its right and bottom edges.
    // An x of 623.6 becomes 624, which is already outside the first zone, and the gaps between
    // zones give -1.
    const auto p = canvasPoint.roundToInt();
    for (size_t i = 0; i < zoneBounds.size(); ++i)
        if (zoneBounds[i].contains (p))
            return (int) i;
    return -1;
}
