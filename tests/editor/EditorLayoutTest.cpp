/*
 * Opens the editor through the fixture and compares the bounds of its children, its zones and its
 * hit tests with fixed pixel numbers. Positions are in the coordinates of `content`, the component
 * that holds the controls. The zone rectangles, the module list and `zoneAt` share one numbering
 * from 0 to 8, so moving a zone touches several tests here. The `vaivenPad` row picks between two
 * arrangements of VAIVÉN, and it takes effect when `tick` or `layoutContent` runs.
 */
#include "EditorFixture.h"

using namespace vorn::tessiva;
using R = juce::Rectangle<int>;

class EditorLayout : public vorn::test::EditorFixture {};

// `threadView` and `mapView` are expected at the same rectangle, so both are laid out whichever of
// them shows. The VAIVÉN entries hold for the line arrangement only; the pad test below has the
// other set.
TEST_F (EditorLayout, EveryChildSitsWhereTheCanvasSays)
{
    auto& e = open();
    struct Place { juce::Component* child; R bounds; };
    std::vector<Place> places {
        // The header follows the title: wordUnits (VORN) 283 + (MIRREL) 381 give e = 224.
        { &e.nameSpot, R (20, 12, 232, 32) }, { &e.prevButton, R (262, 16, 24, 26) },
        { &e.presetButton, R (288, 14, 200, 30) }, { &e.nextButton, R (490, 16, 24, 26) },
        { &e.saveButton, R (522, 17, 46, 24) },
        { &e.randomKey, R (768, 16, 26, 26) }, { &e.undoKey, R (794, 16, 26, 26) }, { &e.redoKey, R (820, 16, 26, 26) },
        { &e.historyKey, R (846, 16, 26, 26) }, { &e.resetKey, R (872, 16, 26, 26) }, { &e.padKey, R (898, 16, 26, 26) },
        { &e.midiKey, R (924, 16, 26, 26) }, { &e.skinKey, R (951, 16, 26, 26) },
        // 01 EL HILO
        { &e.threadView, R (36, 96, 576, 262) }, { &e.mapView, R (36, 96, 576, 262) },
        { &e.threadsTab, R (466, 70, 70, 20) }, { &e.mapTab, R (540, 70, 70, 20) }, { &e.stopRecButton, R (382, 70, 80, 20) },
        { &e.sourceBox, R (38, 374, 92, 24) }, { &e.loadButton, R (38, 404, 44, 24) }, { &e.recInButton, R (86, 404, 44, 24) },
        { &e.threadKnob, R (138, 372, 42, 42) }, { &e.positionKnob, R (191, 372, 42, 42) }, { &e.scanKnob, R (244, 372, 42, 42) },
        { &e.sprayKnob, R (297, 372, 42, 42) }, { &e.sizeKnob, R (350, 372, 42, 42) }, { &e.densityKnob, R (403, 372, 42, 42) },
        { &e.chaosKnob, R (456, 372, 42, 42) }, { &e.freezeSwitch, R (514, 372, 96, 28) }, { &e.gridBox, R (514, 404, 96, 24) },
        // 02 LAS GOTAS
        { &e.pitchKnob, R (654, 94, 40, 40) }, { &e.fineKnob, R (714, 94, 40, 40) }, { &e.scatterKnob, R (774, 94, 40, 40) },
        { &e.stepsBox, R (840, 102, 122, 24) }, { &e.reverseKnob, R (654, 160, 40, 40) }, { &e.spreadKnob, R (714, 160, 40, 40) },
        { &e.shapeBox, R (840, 168, 122, 24) },
        // 03 KEYS, 04 COLOR, 05 ECHO
        { &e.keysSwitch, R (650, 261, 70, 24) }, { &e.keysModeBox, R (728, 261, 80, 24) },
        { &e.attackKnob, R (837, 255, 34, 34) }, { &e.releaseKnob, R (909, 255, 34, 34) },
        { &e.colorSwitch, R (650, 343, 70, 24) }, { &e.toneKnob, R (740, 337, 34, 34) }, { &e.resonanceKnob, R (798, 337, 34, 34) },
        { &e.driveKnob, R (856, 337, 34, 34) }, { &e.bitsKnob, R (914, 337, 34, 34) },
        { &e.echoSwitch, R (650, 425, 70, 24) }, { &e.echoTypeBox, R (728, 425, 70, 24) }, { &e.echoTimeBox, R (802, 425, 56, 24) },
        { &e.feedbackKnob, R (865, 422, 30, 30) }, { &e.wowKnob, R (897, 422, 30, 30) }, { &e.echoSendKnob, R (929, 422, 30, 30) },
        // 06 SPACE
        { &e.spaceSwitch, R (38, 512, 70, 24) }, { &e.spaceTypeBox, R (116, 512, 84, 24) },
        { &e.spaceSizeKnob, R (40, 550, 40, 40) }, { &e.decayKnob, R (99, 550, 40, 40) }, { &e.spaceSendKnob, R (158, 550, 40, 40) },
        { &e.tempoKnob, R (44, 662, 36, 36) },
        // 07 THE MIXER
        { &e.mixKnob, R (240, 522, 62, 62) }, { &e.drySwitch, R (244, 616, 54, 24) }, { &e.lockSwitch, R (244, 646, 54, 24) },
        { &e.weaveKnob, R (326, 654, 40, 40) }, { &e.lowCutKnob, R (394, 658, 34, 34) }, { &e.widthKnob, R (450, 658, 34, 34) },
        { &e.volumeFader, R (554, 512, 36, 168) },
        // 08 VAIVÉN, line arrangement
        { &e.vaivenSwitch, R (650, 512, 84, 24) }, { &e.routeBox, R (742, 512, 96, 24) }, { &e.padSwitch, R (846, 512, 48, 24) },
        { &e.keepButton, R (910, 512, 52, 24) }, { &e.vaivenStrip, R (650, 546, 312, 52) }, { &e.ferryKnob, R (654, 610, 40, 40) },
        { &e.crossingBox, R (710, 618, 86, 24) }, { &e.tideSwitch, R (808, 618, 56, 24) }, { &e.tideRateBox, R (870, 618, 92, 24) },
        { &e.tideShapeBox, R (870, 648, 92, 24) },
    };
    // The faders stand 38 px apart and are 28 px wide, which leaves 10 px between them. The last
    // one, t = 4, starts at x = 476 and ends at 504.
    for (int t = 0; t < 5; ++t)
        places.push_back ({ &e.levelFaders[(size_t) t], R (324 + 38 * t, 512, 28, 118) });
    for (int n = 0; n < 3; ++n)
    {
        const auto i = (size_t) n;
        // The three LFO groups are copies of one another, shifted by 312 px. For n = 2 the shift
        // is 624, so the depth knob runs from x = 910 to 952, inside the LFO zone that ends at
        // 976.
        const int dx = 312 * n;
        places.push_back ({ &e.lfoSwitches[i], R (38 + dx, 762, 58, 24) });
        places.push_back ({ &e.lfoWaveBoxes[i], R (102 + dx, 762, 92, 24) });
        places.push_back ({ &e.lfoRateBoxes[i], R (200 + dx, 762, 76, 24) });
        places.push_back ({ &e.lfoTargetBoxes[i], R (38 + dx, 794, 156, 24) });
        places.push_back ({ &e.lfoScopes[i], R (200 + dx, 794, 76, 24) });
        places.push_back ({ &e.lfoDepthKnobs[i], R (286 + dx, 764, 42, 42) });
    }
    for (const auto& place : places)
    {
        EXPECT_EQ (place.child->getBounds(), place.bounds) << place.child->getName() << " "
                                                           << place.child->getProperties()["midiTarget"].toString();
        // Bounds are relative to the parent, so the numbers above mean canvas positions only while
        // the parent is `content`.
        EXPECT_EQ (place.child->getParentComponent(), &e.content);
    }

    // The order is the zone index that `zoneAt` returns and `moduleZones` follows. The left and
    // right columns meet the bottom row in line: 64 + 404 and 392 + 76 both end at y = 468.
    const std::array<R, 9> zones { R (24, 64, 600, 404), R (636, 64, 340, 158), R (636, 228, 340, 76), R (636, 310, 340, 76),
                                   R (636, 392, 340, 76), R (24, 476, 190, 244), R (222, 476, 402, 244),
                                   R (636, 476, 340, 244), R (24, 728, 952, 112) };
    EXPECT_EQ (e.zoneBounds, zones);
}

// Goes to the pad arrangement through the timer path and back through a direct layout call, so
// both ways of noticing the row are covered.
TEST_F (EditorLayout, ThePadSwitchRearrangesVaivenWithinATick)
{
    auto& e = open();
    EXPECT_FALSE (e.padLayout);
    EXPECT_TRUE (e.routeBox.isVisible());
    EXPECT_TRUE (e.ferryKnob.isVisible());
    EXPECT_FALSE (e.padXBar.isVisible());

    setRaw (row::vaivenPad, 1.0f);
    e.tick();
    EXPECT_TRUE (e.padLayout);
    EXPECT_FALSE (e.routeBox.isVisible());
    EXPECT_FALSE (e.ferryKnob.isVisible());
    EXPECT_TRUE (e.padXBar.isVisible());
    EXPECT_TRUE (e.padYBar.isVisible());
    for (auto [child, bounds] : { std::pair<juce::Component*, R> { &e.vaivenStrip, R (650, 544, 312, 132) },
                                  { &e.padXBar, R (650, 678, 132, 18) }, { &e.padYBar, R (784, 544, 18, 132) },
                                  { &e.crossingBox, R (810, 632, 70, 22) }, { &e.tideSwitch, R (886, 632, 76, 22) },
                                  { &e.tideRateBox, R (810, 658, 74, 22) }, { &e.tideShapeBox, R (888, 658, 74, 22) } })
        EXPECT_EQ (child->getBounds(), bounds);
    // The bars and the small controls lie above the strip.
    const int strip = e.content.getIndexOfChildComponent (&e.vaivenStrip);
    for (auto* c : { (juce::Component*) &e.padXBar, (juce::Component*) &e.padYBar, (juce::Component*) &e.tideShapeBox })
        EXPECT_GT (e.content.getIndexOfChildComponent (c), strip);
    EXPECT_LT (e.content.getIndexOfChildComponent (&e.padXBar), e.content.getIndexOfChildComponent (&e.tideShapeBox));

    // Exactly one half counts as off.
    processor.raw[row::vaivenPad]->store (0.5f);
    // No tick runs here: the layout call reads the row itself, and the strip returns to the bounds
    // of the line arrangement.
    e.layoutContent();
    EXPECT_FALSE (e.padLayout);
    EXPECT_EQ (e.vaivenStrip.getBounds(), R (650, 546, 312, 52));
}

TEST_F (EditorLayout, ModuleZonesByNameAndHitTest)
{
    auto& e = open();
    const auto zones = e.moduleZones();
    ASSERT_EQ (zones.size(), 9u);
    const char* names[] = { "EL HILO", "LAS GOTAS", "KEYS", "COLOR", "ECHO", "SPACE", "THE MIXER", "VAIV\xc3\x89N", "LFO" };
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ (zones[i].name, juce::String::fromUTF8 (names[i]));
        EXPECT_EQ (zones[i].bounds, e.zoneBounds[i]);
    }
    // The mixer lists DRY but not LOCK, although both switches sit in its zone.
    EXPECT_EQ (zones[6].switches, std::vector<int> { row::dryOn });
    EXPECT_EQ (zones[7].switches, (std::vector<int> { row::vaivenOn, row::vaivenTide }));
    // The order of a zone's switches counts: the module menus number them from 100 in this order,
    // so 101 in the LFO zone is LFO 2.
    EXPECT_EQ (zones[8].switches, (std::vector<int> { row::lfo1On, row::lfo2On, row::lfo3On }));

    struct Hit { float x, y; int zone; };
    // The point is rounded to whole pixels before the test, and right and bottom edges lie
    // outside. So 635.6 becomes 636 and hits KEYS, 213.6 becomes 214 and misses SPACE (24 + 190 =
    // 214), while 213.4 becomes 213 and still hits it. Gaps between zones give -1.
    for (auto h : { Hit { 24, 64, 0 }, { 623.4f, 467.4f, 0 }, { 624, 100, -1 }, { 636, 64, 1 }, { 300, 40, -1 },
                    { 500, 850, -1 }, { 635.6f, 300, 2 }, { 213.6f, 500, -1 }, { 221.6f, 500, 6 }, { 213.4f, 500, 5 }, { 976, 728, -1 }, { 975, 839, 8 } })
        EXPECT_EQ (e.zoneAt ({ h.x, h.y }), h.zone) << h.x << ", " << h.y;
}

class StandaloneLayout : public vorn::test::StandaloneEditorFixture {};

TEST_F (StandaloneLayout, TempoIsTheAppsOwnClockOnlyInTheStandalone)
{
    EXPECT_TRUE (open().tempoKnob.isEnabled());
}

TEST_F (EditorLayout, TempoRestsInAHost)
{
    // The knob keeps its place on the canvas in a host, as the bounds table shows; it is only
    // disabled.
    EXPECT_FALSE (open().tempoKnob.isEnabled());
}
