#include "views/ThreadView.h"

#include "support/PaintRecorder.h"
#include "support/SyntheticSound.h"
#include "look/Skin.h"
#include "support/ViewHarness.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;
using namespace vorn::test;
using ui::ThreadView;

namespace
{

// A sound whose envelope swells and fades, so the rope visibly thickens.
std::shared_ptr<const Sample> swellingSound (const char* name, float phase)
{
    auto s = std::make_shared<Sample>();
    s->buffer.setSize (1, 4800);
    s->name = name;
    for (int i = 0; i < Sample::kNumPeaks; ++i)
    {
        const float u = (float) i / (Sample::kNumPeaks - 1);
        s->peaks[(size_t) i] = juce::jmax (1e-6f, std::pow (std::sin (juce::MathConstants<float>::pi * u), 2.0f)
                                                     * (0.6f + 0.4f * std::sin (9.0f * u + phase)));
    }
    return s;
}

// A display block as the engine would leave it with drops sounding around the light.
Engine::Snapshot soundingBlock (bool live, float frost)
{
    Engine::Snapshot s;
    s.live = live ? 1 : 0;
    s.playPosition = 0.42f;
    s.thread = 1.2f;
    s.sizeFraction = 0.06f;
    s.freeze = frost;
    s.hasSound = true;
    s.liveWrite = 0.3f;
    for (int i = 0; i < Engine::kNumPeaks; ++i)
        s.livePeaks[(size_t) i] = 0.25f + 0.2f * std::sin ((float) i * 0.05f) * std::sin ((float) i * 0.013f);
    s.dropCount = 24;
    for (int n = 0; n < s.dropCount; ++n)
    {
        auto& d = s.drops[(size_t) n];
        d.position = 0.3f + 0.012f * (float) n + 0.05f * std::sin ((float) n);
        d.level = 0.2f + 0.75f * std::abs (std::sin ((float) n * 1.7f));
        d.length = 0.01f + 0.03f * (float) (n % 4);
        d.pitch = (float) ((n * 7) % 25) - 12.0f;
        d.reversed = n % 3 == 0;
        d.thread = n % 3 == 0 ? 2 : 1;
    }
    return s;
}

struct ThreadViewPaintTest : ::testing::Test
{
    VornTessivaProcessor processor;
    ThreadView view { processor };

    ThreadViewPaintTest()
    {
        view.setSize (576, 262);
        view.caption = [] { return juce::String ("THREADS  |  DRAG ACROSS THE THREADS"); };
        currentSkin() = Skin::space;
    }
    ~ThreadViewPaintTest() override { currentSkin() = Skin::space; }

    juce::Colour colour (int index) const { return ui::currentViewLook()[index]; }
};

} // namespace

TEST_F (ThreadViewPaintTest, AnUnlitSunIsARingThatBrightensUnderThePointer)
{
    setRaw (processor, row::colorOn, 0.0f);
    const auto idle = render (view);
    view.hoverZone = ThreadView::Zone::sun;
    const auto hovered = render (view);

    // The ring at (42, 42), radius 13; inside and outside it only the sky.
    const auto ring = idle.getPixelAt (42, 29), ringLit = hovered.getPixelAt (42, 29);
    const auto inside = idle.getPixelAt (42, 42);
    EXPECT_GT (ring.getBrightness(), inside.getBrightness() + 0.05f);
    EXPECT_GT (ringLit.getBrightness(), ring.getBrightness() + 0.03f);
    EXPECT_LT (colourDistance (inside, idle.getPixelAt (42, 20)), 8);
}

TEST_F (ThreadViewPaintTest, BitsCutsTheSunIntoBars)
{
    setRaw (processor, row::colorOn, 1.0f);
    setRaw (processor, row::drive, 0.3f);
    setRaw (processor, row::resonance, 0.0f);
    setRaw (processor, row::bits, 0.0f);
    const auto plain = render (view);
    const auto c = view.sunCentre();

    // The groups of pixel rows across the disc that the bars change.
    const auto bars = [&] (float bits) {
        setRaw (processor, row::bits, bits);
        const auto image = render (view);
        std::vector<int> starts;
        bool inBar = false;
        for (int y = (int) c.y - 14; y <= (int) c.y + 14; ++y)
        {
            bool changed = false;
            for (int x = (int) c.x - 6; x <= (int) c.x + 6; ++x)
                changed = changed || colourDistance (image.getPixelAt (x, y), plain.getPixelAt (x, y)) > 6;
            if (changed && ! inBar)
                starts.push_back (y);
            inBar = changed;
        }
        return starts;
    };
    EXPECT_TRUE (bars (0.02f).empty());
    const auto one = bars (1.0f);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_NEAR (one[0], c.y - 13, 1); // at the sun's top
    EXPECT_EQ (bars (0.5f).size(), 4u); // a bar every 7.4 px
}

TEST_F (ThreadViewPaintTest, FullSprayLightsTheWholeSpan)
{
    view.snapshot = soundingBlock (false, 0.0f);
    view.snapshot.dropCount = 0;
    setRaw (processor, row::spray, 0.0f);
    const auto calm = render (view);
    setRaw (processor, row::spray, 1.0f);
    const auto sprayed = render (view);
    for (int x = 24; x < 550; x += 37)
        EXPECT_GT (sprayed.getPixelAt (x, 240).getBrightness(), calm.getPixelAt (x, 240).getBrightness()) << x;
}

TEST_F (ThreadViewPaintTest, CrystalsGrowOnlyInTheFrost)
{
    // Silent sounds draw their ropes as single lines, so anything bright a few pixels off a
    // rope's centre line is ice.
    auto silent = std::make_shared<Sample>();
    silent->buffer.setSize (1, 4800);
    silent->peaks.fill (1e-6f);
    for (int slot = 0; slot < 3; ++slot)
        view.samples[(size_t) slot] = silent;
    view.snapshot = soundingBlock (false, 0.0f);
    view.snapshot.dropCount = 0;
    const auto geo = view.geometry();
    const float playX = 20.0f + geo.span * view.snapshot.playPosition;

    const auto icePixels = [&] (float frost) {
        view.frost = frost;
        const auto image = render (view);
        int count = 0;
        for (int x = 260; x < 550; ++x)
        {
            if (std::abs ((float) x - playX) < 40.0f)
                continue;
            for (int slot = 0; slot < 3; ++slot)
            {
                const float u = ((float) x - 20.0f) / geo.span;
                const int centre = juce::roundToInt (geo.along (slot, u).y);
                for (int off = 3; off <= 11; ++off)
                    for (const int y : { centre - off, centre + off })
                        count += image.getPixelAt (x, y).getBrightness() > 0.45f;
            }
        }
        return count;
    };
    EXPECT_EQ (icePixels (0.0f), 0);
    EXPECT_GT (icePixels (1.0f), 20);
}

TEST_F (ThreadViewPaintTest, TheNoThreadNoticeFollowsWhatTheSlotsHold)
{
    // The notice is drawn in colour 11 across the lowest 18 px of the threads' band; with no
    // audio running the engine's word on its sound is stale, so only the slots count.
    const auto geo = view.geometry();
    const auto noticePixels = [&] {
        const auto image = render (view);
        int count = 0;
        for (int y = juce::roundToInt (geo.top + geo.band - 18.0f); y < juce::roundToInt (geo.top + geo.band); ++y)
            for (int x = 60; x < 520; ++x)
                count += colourDistance (image.getPixelAt (x, y), colour (11)) < 60;
        return count;
    };
    struct Case { const char* what; bool engineSaysSound; bool slotHolds; bool notice; };
    for (const auto& c : { Case { "stale engine word, thread 1 holds a sound", false, true, false },
                           Case { "engine and slots agree: empty", false, false, true },
                           Case { "stale engine word, slots emptied", true, false, true },
                           Case { "engine and slots agree: a sound", true, true, false } })
    {
        view.snapshot = Engine::Snapshot {};
        view.snapshot.hasSound = c.engineSaysSound;
        view.samples = {};
        if (c.slotHolds)
            view.samples[0] = swellingSound ("TIRSA (FACTORY THREAD)", 0.0f);
        EXPECT_EQ (noticePixels() > 20, c.notice) << c.what;
    }
}

TEST_F (ThreadViewPaintTest, NamesKnobsBracketAndDropsComeInTheirOrderInsideTheClip)
{
    using Mark = PaintRecorder::Mark;
    for (const bool live : { false, true })
    {
        SCOPED_TRACE (live ? "live" : "sample");
        view.samples[0] = swellingSound ("TIRSA", 0.0f);
        view.samples[1] = swellingSound ("RAIN", 1.3f);
        view.snapshot = soundingBlock (live, 0.0f);
        view.frost = 0.0f;
        const auto geo = view.geometry();
        const auto inner = juce::Rectangle<int> (2, 2, juce::roundToInt (geo.w), juce::roundToInt (geo.h));
        const auto marks = recordPaint (view);

        // Drops: the ellipses of the display block's drops (each the only shape of its exact bounds).
        std::vector<size_t> drops, ropes, bracket, rowMarks;
        const float playX = 20.0f + geo.span * view.snapshot.playPosition;
        const float playY = geo.along (live ? 0 : 1, view.snapshot.playPosition).y;
        for (size_t k = 0; k < marks.size(); ++k)
        {
            const auto& m = marks[k];
            const auto b = m.bounds;
            if (m.kind == Mark::Kind::glyph)
            {
                const bool onARow = b.getX() >= 24.0f && b.getX() < 254.0f && b.getY() > geo.top && b.getY() < geo.top + geo.band;
                if (onARow)
                    rowMarks.push_back (k);
                continue;
            }
            if (b.getWidth() > 0.9f * geo.span && b.getHeight() < geo.band)
                ropes.push_back (k);
            if (std::abs (b.getX() - (geo.levelX + 7.0f)) < 0.6f && b.getWidth() < 5.0f)
                rowMarks.push_back (k);
            if (b.getX() >= playX - 1.0f && b.getRight() <= playX + 0.06f * geo.span + 2.0f
                && b.getY() >= playY - 13.0f && b.getBottom() <= playY - 5.0f
                && (std::abs (b.getHeight() - 1.0f) < 0.1f || std::abs (b.getHeight() - 6.0f) < 0.1f))  // not SPRAY's dashes
                bracket.push_back (k);
            for (int n = 0; n < view.snapshot.dropCount; ++n)
            {
                const auto& d = view.snapshot.drops[(size_t) n];
                const float r = 1.8f + 5.5f * std::sqrt (d.level) * juce::jlimit (0.4f, 1.0f, 25.0f * d.length + 0.4f);
                if (std::abs (b.getWidth() - 2.0f * r) < 0.05f && std::abs (b.getHeight() - 2.3f * r) < 0.05f
                    && std::abs (b.getCentreX() - (20.0f + geo.span * d.position)) < 0.05f)
                    drops.push_back (k);
            }
        }
        ASSERT_FALSE (drops.empty());
        ASSERT_FALSE (ropes.empty());
        ASSERT_EQ (bracket.size(), 3u) << "three strokes";
        ASSERT_FALSE (rowMarks.empty()) << "names and level knobs, or LIVE's two ends";

        // The ropes, then the names and knobs (LIVE: its ends), then the SIZE bracket above them,
        // then the drops over all.
        for (auto k : rowMarks)
        {
            EXPECT_GT (k, ropes.front());
            EXPECT_LT (k, drops.front());
            EXPECT_EQ (marks[k].clip, inner) << "a name or knob outside the view's clip";
        }
        for (auto k : bracket)
        {
            EXPECT_GT (k, ropes.back()) << "the bracket under a rope";
            EXPECT_LT (k, drops.front());
            EXPECT_EQ (marks[k].clip, inner);
        }
        for (auto k : drops)
            EXPECT_EQ (marks[k].clip, inner);
    }
}

TEST_F (ThreadViewPaintTest, AFileDragFramesTheView)
{
    const auto before = render (view);
    view.fileDragEnter ({ "/a.wav" }, 10, 10);
    const auto during = render (view);
    const auto frame = colour (9).withAlpha ((juce::uint8) 0xcc);
    const auto expected = before.getPixelAt (4, 130).overlaidWith (frame);
    EXPECT_LT (colourDistance (during.getPixelAt (4, 130), expected), 40);
    EXPECT_GT (colourDistance (during.getPixelAt (4, 130), before.getPixelAt (4, 130)), 40);
    view.fileDragExit ({});
    EXPECT_LT (colourDistance (render (view).getPixelAt (4, 130), before.getPixelAt (4, 130)), 2);
}

TEST_F (ThreadViewPaintTest, TheSpecksStayPutFromFrameToFrame)
{
    view.clock = 12.5f;
    const auto a = render (view);
    const auto b = render (view);
    for (int y = 0; y < 262; y += 3)
        for (int x = 0; x < 576; x += 3)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y));
    EXPECT_FLOAT_EQ (ThreadView::hash (0x27d4eb2fu), ThreadView::hash (0x27d4eb2fu));
    EXPECT_GE (ThreadView::hash (0xffffffffu), 0.0f);
    EXPECT_LT (ThreadView::hash (0xffffffffu), 1.0f);
}

TEST_F (ThreadViewPaintTest, Screenshots)
{
    view.samples[0] = swellingSound ("TIRSA (FACTORY THREAD)", 0.0f);
    view.samples[1] = swellingSound ("rain on the roof", 1.3f);
    view.samples[2] = swellingSound ("choir", 2.6f);
    processor.slotFiles[3] = "/music/lost take.wav";
    setRaw (processor, row::colorOn, 1.0f);
    setRaw (processor, row::tone, 3500.0f);
    setRaw (processor, row::drive, 0.35f);
    setRaw (processor, row::resonance, 0.4f);
    setRaw (processor, row::bits, 0.3f);
    setRaw (processor, row::spray, 0.25f);
    view.clock = 3.0f;

    struct Shot { const char* name; bool live; float frost; int skin; bool hover; };
    const Shot shots[] {
        { "threads-sample-noche", false, 0.0f, 1, false }, { "threads-sample-vorn", false, 0.0f, 0, false },
        { "threads-live-noche", true, 0.0f, 1, false },     { "threads-live-vorn", true, 0.0f, 0, false },
        { "threads-escarcha-noche", false, 1.0f, 1, true }, { "threads-escarcha-live-vorn", true, 1.0f, 0, false },
    };
    for (const auto& shot : shots)
    {
        currentSkin() = (Skin) shot.skin;
        view.snapshot = soundingBlock (shot.live, shot.frost);
        view.frost = shot.frost;
        view.hoverZone = shot.hover ? ThreadView::Zone::threads : ThreadView::Zone::outside;
        const auto image = render (view, 1.75f);
        writeScreenshot (image, shot.name);
        EXPECT_TRUE (screenshotFolder().getChildFile (juce::String (shot.name) + ".png").existsAsFile());
    }
}

namespace
{
// Hears the places the view asks to repaint.
struct AskedAreas : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;
    bool whole = false;
    int places = 0;   // asks, the view's right-hand columns aside
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { whole = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        places += area.getWidth() > 1;
        return true;
    }
    void releaseResources() override {}
};

// Behind the view's corners: a plain fill, as the canvas lays down.
void paintBehind (juce::Graphics& g) { g.fillAll (juce::Colour (0xff202830)); }

// The view on screen with the factory thread loaded and the canvas behind it, its repaints heard.
AskedAreas& watchRepaints (ThreadView& view)
{
    view.samples[0] = swellingSound ("TIRSA (FACTORY THREAD)", 0.0f);
    view.setPaintBehind (paintBehind);
    auto* asked = new AskedAreas();
    view.setCachedComponentImage (asked);
    view.setVisible (true);
    return *asked;
}

// Paints what a tick asked for over the last frame, as a window would, and counts the pixels in
// which that frame differs from a whole paint.
int placesAgainstAWholePaint (ThreadView& view, juce::Image& frame, const juce::RectangleList<int>& places)
{
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (places);
        view.paintEntireComponent (g, true);
    }
    const auto whole = render (view);
    int differing = 0;
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
            differing += frame.getPixelAt (x, y) != whole.getPixelAt (x, y);
    return differing;
}
} // namespace

// A quiet tick (specks falling, drops sounding, nothing else moving) asks for the places that
// moved, not the view; painted there over the last frame, the view is pixel for pixel what a
// whole paint gives.
TEST_F (ThreadViewPaintTest, AQuietTickRepaintsOnlyWhereSpecksAndDropsMovedAndMatchesAWholePaint)
{
    auto* asked = &watchRepaints (view);
    auto block = soundingBlock (false, 0.0f);
    block.dropCount = 3;
    view.snapshot = block;
    view.clock = 2.0f;
    view.repaintMoved();
    auto frame = render (view);

    for (int tick = 1; tick <= 6; ++tick)
    {
        asked->areas.clear();
        asked->whole = false;
        view.clock += 0.033f;
        for (int n = 0; n < 3; ++n)
            view.snapshot.drops[(size_t) n].level = 0.3f + 0.1f * (float) ((tick + n) % 5);
        view.repaintMoved();
        ASSERT_FALSE (asked->whole) << "tick " << tick;
        int asks = 0;
        for (const auto& a : asked->areas)
            asks += a.getWidth() * a.getHeight();
        EXPECT_GT (asks, 0);
        EXPECT_LT (asks, 576 * 262 / 10) << "tick " << tick << ": a tenth of the view or more";

        EXPECT_EQ (placesAgainstAWholePaint (view, frame, asked->areas), 0) << "tick " << tick;
    }

    // Anything else that moves repaints the whole view.
    struct Case { const char* what; std::function<void()> change; };
    const Case cases[] {
        { "the light", [&] { view.snapshot.playPosition += 0.01f; } },
        { "the thread", [&] { view.snapshot.thread = 3.0f; } },
        { "the frost", [&] { view.frost = 0.2f; } },
        { "a sound", [&] { view.samples[2] = swellingSound ("choir", 2.6f); } },
        { "a level", [&] { setRaw (processor, row::threadLevel (1), 0.3f); } },
        { "COLOR", [&] { setRaw (processor, row::colorOn, 1.0f); } },
        { "a missing file", [&] { processor.slotFiles[3] = "/music/lost take.wav"; } },
        { "the pointer", [&] { view.hoverZone = ThreadView::Zone::sun; } },
    };
    for (const auto& c : cases)
    {
        view.repaintMoved();
        asked->whole = false;
        c.change();
        view.repaintMoved();
        EXPECT_TRUE (asked->whole) << c.what;
    }
}

// Specks fall a fraction of a pixel a tick and stand on half-pixel steps of the screen: a tick
// asks again only for the specks that came to a new step, a quarter of them or so at scale 1,
// twice as many where the canvas is drawn twice as large.
TEST_F (ThreadViewPaintTest, FallingSpecksAskForARepaintOnlyWhenTheyReachANewHalfPixelOfTheScreen)
{
    struct Case { float scale; int fewest, most; };
    const Case cases[] { { 1.0f, 30 * 4, 30 * 20 }, { 2.0f, 30 * 12, 30 * 34 } };
    for (const auto& c : cases)
    {
        auto& asked = watchRepaints (view);
        view.setTransform (juce::AffineTransform::scale (c.scale));
        view.snapshot = soundingBlock (false, 0.0f);
        view.snapshot.dropCount = 0;
        view.clock = 2.0f;
        view.repaintMoved();

        asked.places = 0;
        asked.whole = false;
        for (int tick = 0; tick < 30; ++tick)
        {
            view.clock += 0.033f;
            view.repaintMoved();
        }
        EXPECT_FALSE (asked.whole) << "scale " << c.scale;
        // Forty specks falling two to six pixels a second reach about ten new half-pixels a tick at
        // scale 1.
        EXPECT_GT (asked.places, c.fewest) << "scale " << c.scale;
        EXPECT_LT (asked.places, c.most) << "scale " << c.scale;
    }
}

// A drop that stands still just right of one whose level changes is cut by the right edge of
// that drop's place; painted there over the last frame, it still comes out as a whole paint
// draws it (the framework draws a shape cut by its clip's right edge with a trace of what lies
// beyond in its last column).
TEST_F (ThreadViewPaintTest, AStillDropCutByTheRightEdgeOfAnothersPlaceComesOutAsInAWholePaint)
{
    auto& asked = watchRepaints (view);
    view.frost = 1.0f;   // the specks stand still
    Engine::Snapshot s;
    s.playPosition = 0.1f;
    s.thread = 1.0f;
    s.sizeFraction = 0.05f;
    s.freeze = 1.0f;
    s.dropCount = 2;
    const float span = 576.0f - 4.0f - 36.0f;
    for (float gap = 0.0f; gap < 8.0f; gap += 0.37f)
    {
        auto& changing = s.drops[0];
        changing = { 0.5f, 0.03f, 0.5f, 0.0f, false, 1 };
        auto& still = s.drops[1];
        still = changing;
        still.level = 0.95f;
        still.position = changing.position + (9.0f + gap) / span;
        view.snapshot = s;
        view.clock = 2.0f;
        view.repaintMoved();
        auto frame = render (view);
        for (int tick = 0; tick < 4; ++tick)
        {
            asked.areas.clear();
            view.snapshot.drops[0].level = tick % 2 == 1 ? 0.5f : 0.9f;
            view.repaintMoved();
            EXPECT_EQ (placesAgainstAWholePaint (view, frame, asked.areas), 0) << "gap " << gap << ", tick " << tick;
        }
    }
}

// At the window's other scales the view's corner falls between the screen's pixels: a quiet
// tick's places painted over the last frame still give what a whole paint gives, within a level.
TEST_F (ThreadViewPaintTest, AtOtherScalesAQuietTicksPlacesStillGiveAWholePaint)
{
    juce::Component canvas;
    canvas.setSize (650, 400);
    canvas.addAndMakeVisible (view);
    view.setTopLeftPosition (36, 96);
    auto& asked = watchRepaints (view);
    for (const float scale : { 1.1f, 1.75f, 0.8f })
    {
        auto block = soundingBlock (false, 0.0f);
        block.dropCount = 3;
        view.snapshot = block;
        view.clock = 2.0f;
        view.repaintMoved();
        auto frame = render (canvas, scale);
        for (int tick = 1; tick <= 6; ++tick)
        {
            asked.areas.clear();
            asked.whole = false;
            view.clock += 0.033f;
            for (int n = 0; n < 3; ++n)
                view.snapshot.drops[(size_t) n].level = 0.3f + 0.1f * (float) ((tick + n) % 5);
            view.repaintMoved();
            ASSERT_FALSE (asked.whole);
            auto onCanvas = asked.areas;
            onCanvas.offsetAll (view.getX(), view.getY());
            {
                juce::Graphics g (frame);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (onCanvas);
                canvas.paintEntireComponent (g, true);
            }
            const auto whole = render (canvas, scale);
            int worst = 0;
            for (int y = 0; y < whole.getHeight(); ++y)
                for (int x = 0; x < whole.getWidth(); ++x)
                    worst = std::max (worst, colourDistance (frame.getPixelAt (x, y), whole.getPixelAt (x, y)));
            EXPECT_LE (worst, 1) << "scale " << scale << ", tick " << tick;
        }
    }
}

// While the face changes from paint to paint (the light moving) the threads are drawn directly;
// the first quiet tick after that repaints the view whole, even after a paint of some other part,
// so its places never lay a picture down next to threads drawn without one, and the ticks after
// it ask for places again.
TEST_F (ThreadViewPaintTest, AfterThreadsDrawnDirectlyTheFirstQuietTickRepaintsWhole)
{
    auto& asked = watchRepaints (view);
    view.snapshot = soundingBlock (false, 0.0f);
    view.snapshot.dropCount = 3;
    view.clock = 2.0f;
    for (int paint = 0; paint < 3; ++paint)
    {
        view.snapshot.playPosition = 0.3f + 0.05f * (float) paint;
        view.repaintMoved();
        render (view);
    }
    {
        // A paint of some other corner in between (a tooltip closing over the view) lays down
        // nothing of the rest.
        juce::Image corner (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (corner);
        g.reduceClipRegion (10, 10, 20, 20);
        view.paintEntireComponent (g, true);
    }
    const bool expected[] { true, false, false };
    for (const bool whole : expected)
    {
        asked.whole = false;
        view.clock += 0.2f;
        view.repaintMoved();
        EXPECT_EQ (asked.whole, whole);
        render (view);
    }
}

// The threads, the sun and the light are laid down from a picture a paint drew. A paint that
// comes after a change and a quiet tick on top of it (two ticks between paints, as on a busy
// machine) draws them anew: it shows what a view that never painted before shows.
TEST_F (ThreadViewPaintTest, APaintAfterAChangeAndAQuietTickShowsTheChange)
{
    watchRepaints (view);
    view.snapshot = soundingBlock (false, 0.0f);
    view.snapshot.dropCount = 3;
    view.clock = 2.0f;
    view.repaintMoved();
    render (view);

    struct Case { const char* what; std::function<void()> change; };
    const Case cases[] {
        { "a level", [&] { setRaw (processor, row::threadLevel (0), 0.3f); } },
        { "the light", [&] { view.snapshot.playPosition = 0.7f; } },
        { "the thread", [&] { view.snapshot.thread = 3.0f; } },
        { "SIZE", [&] { view.snapshot.sizeFraction = 0.2f; } },
        { "a sound", [&] { view.samples[2] = swellingSound ("choir", 2.6f); } },
        { "COLOR", [&] { setRaw (processor, row::colorOn, 1.0f); } },
        { "DRIVE", [&] { setRaw (processor, row::drive, 0.8f); } },
        { "BITS", [&] { setRaw (processor, row::bits, 0.6f); } },
        { "SPRAY", [&] { setRaw (processor, row::spray, 0.4f); } },
        { "the frost", [&] { view.frost = 0.6f; } },
        { "the pointer", [&] { view.hoverZone = ThreadView::Zone::sun; } },
        { "a missing file", [&] { processor.slotFiles[3] = "/music/lost take.wav"; } },
        { "a take", [&] { processor.armedSlot = 4; view.snapshot.recordState = 2; view.snapshot.recordSeconds = 3.4f; } },
        { "the skin", [&] { currentSkin() = Skin::vorn; } },
    };
    for (const auto& c : cases)
    {
        render (view);   // a paint of the same face: the next one, of a new face, draws its picture
        c.change();
        view.repaintMoved();
        view.clock += 0.2f;
        view.repaintMoved();

        ThreadView fresh { processor };
        fresh.setSize (view.getWidth(), view.getHeight());
        fresh.caption = view.caption;
        fresh.setPaintBehind (paintBehind);
        fresh.samples = view.samples;
        fresh.snapshot = view.snapshot;
        fresh.clock = view.clock;
        fresh.frost = view.frost;
        fresh.hoverZone = view.hoverZone;
        const auto shown = render (view), expected = render (fresh);
        int differing = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << c.what;
    }
}
