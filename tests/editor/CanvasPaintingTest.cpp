/*
 * Checks what the editor's canvas paints by taking pictures of it and comparing regions pixel by
 * pixel. Several tests paint once at rest, change the display state, a parameter or a text, paint
 * again, and ask which strip changed and which stayed. The caption, count, meter and placement
 * helpers are first checked on their own, without an editor. The rectangles are fixed places on
 * the 1000 x 864 canvas, so moving a control or a zone in the layout means moving them here. The
 * skin is process-wide state, so a test that switches it does so through a guard that puts it
 * back.
 */
#include "EditorFixture.h"
#include "editor/CanvasText.h"
#include "engine/Sample.h"
#include "look/Legible.h"
#include "support/Pixels.h"

using namespace vorn::tessiva;
using R = juce::Rectangle<int>;

namespace
{
// Exact equality, with no tolerance for antialiasing. The area must lie inside both images: juce
// answers transparent black for a pixel outside, and two of those are equal.
bool sameRegion (const juce::Image& a, const juce::Image& b, R area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Counts pixels strictly brighter than the limit, a way to tell that light text is there without
// knowing its letters.
int brightPixels (const juce::Image& image, R area, float above)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getBrightness() > above ? 1 : 0;
    return count;
}

// Holds a skin for one scope. The destructor puts back Skin::space, not the skin found before, and
// runs also when an ASSERT leaves the test early.
struct SkinGuard
{
    explicit SkinGuard (Skin skin) { currentSkin() = skin; }
    ~SkinGuard() { currentSkin() = Skin::space; }
};
} // namespace

TEST (CanvasText, CountsCaptionsMeterAndTitle)
{
    // With the keys off the voices are not shown and fixed words follow the drops. Exactly 1 takes
    // the singular, so 0 reads DROPS and KEYS.
    struct Counts { int sounding; bool keysOn; int voices; const char* text; };
    for (auto c : { Counts { 0, false, 0, "0 DROPS   THE MIRREL FORMS ON ITS OWN" }, { 5, true, 2, "5 DROPS   2 KEYS" },
                    { 1, false, 0, "1 DROP   THE MIRREL FORMS ON ITS OWN" }, { 1, true, 1, "1 DROP   1 KEY" },
                    { 0, true, 0, "0 DROPS   0 KEYS" }, { 2, true, 1, "2 DROPS   1 KEY" }, { 1, true, 8, "1 DROP   8 KEYS" } })
        EXPECT_EQ (ui::countsText (c.sounding, c.keysOn, c.voices), c.text);

    Sample sound;
    sound.name = "tirsa de invierno";
    EXPECT_EQ (ui::threadCaption (&sound), "TIRSA DE INVIERNO");
    sound.name = "ab";
    EXPECT_EQ (ui::threadCaption (&sound), "AB");
    EXPECT_EQ (ui::threadCaption (nullptr), "EMPTY");

    struct Meter { float peak, width; };
    // The scale is not linear: a peak of 0.25 fills 46 of the 92 px, as its square root 0.5 would.
    // Peaks above 1 stop at the full width, negative ones at 0.
    for (auto m : { Meter { 0.0f, 0.0f }, { 0.25f, 46.0f }, { 1.0f, 92.0f }, { 4.0f, 92.0f }, { -1.0f, 0.0f } })
        EXPECT_FLOAT_EQ (ui::meterWidth (92.0f, m.peak), m.width) << m.peak;

    for (auto skin : { Skin::space, Skin::vorn })
    {
        const SkinGuard guard (skin);
        const auto& p = palette();
        EXPECT_GE (vorn::legible::contrast (ui::emptyThreadColour(), p[1]), 3.0);
        EXPECT_GE (vorn::legible::contrast (ui::labelColour(), p[1]), 5.0);
        EXPECT_EQ (ui::titleInk (0.0f), p[8]);
        EXPECT_EQ (ui::titleInk (1.0f), p[8].interpolatedWith (p[7], 0.6f));
    }

    // The hint line ends before STOP REC while that shows.
    const R threadZone (24, 64, 600, 404);
    // Both start at x 144. The free line ends at 460; the other ends at 378, 4 px short of the 382
    // passed in.
    EXPECT_EQ (ui::hintArea (threadZone, false, 382), juce::Rectangle<float> (144, 73, 316, 14));
    EXPECT_EQ (ui::hintArea (threadZone, true, 382), juce::Rectangle<float> (144, 73, 234, 14));
}

class CanvasPainting : public vorn::test::EditorFixture {};

TEST_F (CanvasPainting, TheCountsRunClearOfEveryCaptionAndTitle)
{
    auto& e = open();
    const auto counts = ui::countsArea (e.zoneBounds[6]).toNearestInt();
    EXPECT_TRUE (e.zoneBounds[6].contains (counts));
    for (const auto& [control, text] : e.labels)
    {
        const auto b = control->getBounds();
        // The strip kept clear is the 15 px below a control, widened by 18 px on either side for a
        // caption broader than its control.
        EXPECT_FALSE (counts.intersects (R (b.getX() - 18, b.getBottom(), b.getWidth() + 36, 15))) << text;
        EXPECT_FALSE (counts.intersects (b)) << text;
    }
    // Clear of the panel's title, whose name starts at x + 38, even in the wide display face.
    const float titleEnd = (float) e.zoneBounds[6].getX() + 38.0f
                         + vorn::tessiva::LookAndFeel::heading (10.5f).getStringWidthFloat ("THE MIXER");
    EXPECT_GT ((float) counts.getX(), titleEnd + 8.0f);
    // The longest line fits its place.
    EXPECT_LE (vorn::tessiva::LookAndFeel::data (10.0f).getStringWidthFloat (ui::countsText (64, false, 0)),
               (float) counts.getWidth());
}

TEST_F (CanvasPainting, TwoPaintsAreIdenticalInBothSkins)
{
    auto& e = open();
    for (auto skin : { Skin::space, Skin::vorn })
    {
        const SkinGuard guard (skin);
        const auto a = canvas(), b = canvas();
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        // memcmp runs over whole strides, padding bytes included, so the rows must line up before
        // the buffers can be compared.
        ASSERT_EQ (da.lineStride, db.lineStride);
        EXPECT_EQ (std::memcmp (da.data, db.data, (size_t) (da.lineStride * da.height)), 0);
    }
    (void) e;
}

TEST_F (CanvasPainting, TheStatusLineShowsOnlyWhileThereIsText)
{
    auto& e = open();
    const R strip (200, 49, 600, 13);
    const auto empty = canvas();
    e.say ("RECORD  |  NOTHING WAS HEARD");
    const auto said = canvas();
    EXPECT_FALSE (sameRegion (empty, said, strip));
    EXPECT_TRUE (sameRegion (empty, said, R (0, 100, 1000, 700)));
    e.say ({});
    EXPECT_TRUE (sameRegion (empty, canvas(), strip));

    // The hint line likewise, in its own strip.
    const R hint (144, 73, 316, 14);
    e.hintText = "MIX 0  |  ONLY THE DRY IS HEARD";
    EXPECT_FALSE (sameRegion (empty, canvas(), hint));
    e.hintText = {};
    EXPECT_TRUE (sameRegion (empty, canvas(), hint));
}

TEST_F (CanvasPainting, MetersCaptionsAndFrostFollowTheSound)
{
    auto& e = open();
    const auto& p = palette();
    const auto quiet = canvas();

    // The input meter: half the box wide at a quarter of full scale.
    e.display.inputPeak = 0.25f;
    auto image = canvas();
    const int meterY = 374 + 24 + 2;
    // The box starts at x 38. At a peak of 0.25 its fill is 46 px wide, so the pixel 40 in is lit
    // and the one 60 in is not.
    EXPECT_NE (image.getPixelAt (38 + 40, meterY), quiet.getPixelAt (38 + 40, meterY));
    EXPECT_EQ (image.getPixelAt (38 + 60, meterY), quiet.getPixelAt (38 + 60, meterY));
    e.display.recordState = take::recording;
    EXPECT_TRUE (vorn::test::near (canvas().getPixelAt (38 + 40, meterY), p[11], 2));

    // The counts brighten while drops sound.
    const auto counts = ui::countsArea (e.zoneBounds[6]).toNearestInt();
    e.display = {};
    e.display.sounding = 5;
    image = canvas();
    EXPECT_FALSE (sameRegion (quiet, image, counts));

    // The frost glow round ESCARCHA appears past 0.02.
    const R glow (511, 369, 102, 2);
    e.display = {};
    e.display.freeze = 0.02f;
    // 0.02 itself still paints no glow.
    EXPECT_TRUE (sameRegion (quiet, canvas(), glow));
    e.display.freeze = 0.8f;
    EXPECT_FALSE (sameRegion (quiet, canvas(), glow));
}

TEST_F (CanvasPainting, ThreadNamesOrOneLiveLine)
{
    auto& e = open();
    const R names (318, 642, 192, 10);
    const auto sample = canvas();   // TIRSA on thread 1, the others empty
    setRaw (row::source, 1.0f);
    const auto live = canvas();
    EXPECT_FALSE (sameRegion (sample, live, names));

    // A sounding thread's name in the second colour.
    setRaw (row::source, 0.0f);
    // One drop on index 0 recolours the name at x 318 to 358; the names from 360 on must stay as
    // they were.
    e.display.dropCount = 1;
    e.display.drops[0].thread = 0;
    const auto sounding = canvas();
    EXPECT_FALSE (sameRegion (sample, sounding, R (318, 642, 40, 10)));
    EXPECT_TRUE (sameRegion (sample, sounding, R (360, 642, 150, 10)));
}

TEST_F (CanvasPainting, AHiddenControlsLabelIsNotDrawn)
{
    auto& e = open();
    const R ferryCaption (636, 650, 76, 15);
    EXPECT_GT (brightPixels (canvas(), ferryCaption, 0.45f), 10);
    setRaw (row::vaivenPad, 1.0f);
    e.tick();
    // The PAD face of the strip reaches over where the caption was; only the canvas counts.
    e.vaivenStrip.setVisible (false);
    EXPECT_EQ (brightPixels (canvas(), ferryCaption, 0.45f), 0);
}

class StandaloneCanvas : public vorn::test::StandaloneEditorFixture {};

TEST_F (StandaloneCanvas, TheAppsOwnClockIsNamedOnlyInTheStandalone)
{
    open();
    const auto standalone = canvas();
    const R clock (88, 674, 120, 12);
    EXPECT_GT (brightPixels (standalone, clock, 0.45f), 10);

    // Declared before the processor, which is built while the wrapper type is Undefined. Leaving
    // the scope destroys the editor first, then the processor, then this.
    vorn::test::WrapperFor host (juce::AudioProcessor::wrapperType_Undefined);
    VornTessivaProcessor hosted;
    std::unique_ptr<VornTessivaEditor> other (dynamic_cast<VornTessivaEditor*> (hosted.createEditor()));
    const auto inHost = other->content.createComponentSnapshot ({ 0, 0, 1000, 864 }, true, 1.0f);
    EXPECT_EQ (brightPixels (inHost, clock, 0.45f), 0);
}
