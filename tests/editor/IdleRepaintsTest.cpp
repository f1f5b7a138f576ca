// What a tick asks to repaint: on screen, the thread view always (it moves), the other moving
// parts only when what they show changed; minimised, nothing at all.
#include "EditorFixture.h"

using namespace vorn::tessiva;

namespace
{
// Hears every repaint the editor (or any part of it) asks for; at scale 1 the canvas' places
// are the editor's.
struct RepaintLog : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas;
    void paint (juce::Graphics&) override {}
    // No rectangle comes with this call, so the canvas' full 1000 by 864 is logged, which the
    // minimised test looks for. Returning true lets JUCE pass the repaint on; false would mean the
    // cached image had dealt with it.
    bool invalidateAll() override { areas.push_back ({ 0, 0, 1000, 864 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
    void releaseResources() override {}
};
} // namespace

// Puts the editor's clock and its on-screen state in the test's hands: the lambdas read `now` and
// `onScreen` afresh at each call, so a test just changes them between ticks.
class IdleRepaints : public vorn::test::EditorFixture
{
protected:
    VornTessivaEditor& openQuiet()
    {
        auto& e = open();
        e.clock = [this] { return now; };
        e.showing = [this] { return onScreen; };
        auto owned = std::make_unique<RepaintLog>();
        log = owned.get();
        // setCachedComponentImage takes ownership, so `log` merely watches: it is valid as long as
        // the editor lives and keeps this image.
        e.setCachedComponentImage (owned.release());
        // JUCE drops the repaint requests of a component that is not visible, so without this the
        // log would stay empty.
        e.setVisible (true);
        return e;
    }

    // Ticks until the scopes have seen one value throughout, then forgets what was asked.
    void settle (VornTessivaEditor& e)
    {
        // 70 ticks outlast the 60 values a scope holds. `now` moves on after each tick, so it is
        // already 33 ahead when settle returns and a test can tick at once.
        for (int i = 0; i < 70; ++i, now += 33)
            e.tick();
        log->areas.clear();
    }

    // Whether anything asked for lies inside `area` and nothing outside it and the thread view.
    bool onlyThreadViewAnd (VornTessivaEditor& e, juce::Rectangle<int> area) const
    {
        const auto view = e.threadView.getBoundsInParent();
        // With an empty area nothing is awaited and the answer starts as true; otherwise it stays
        // false until a request inside `area` turns up. An empty log therefore passes for {} too.
        bool sawArea = area.isEmpty();
        for (const auto& a : log->areas)
        {
            if (view.contains (a))
                continue;
            if (! area.contains (a))
                return false;
            sawArea = true;
        }
        return sawArea;
    }

    juce::String areasText() const
    {
        juce::StringArray texts;
        for (const auto& a : log->areas)
            texts.add (a.toString());
        return texts.joinIntoString ("; ");
    }

    RepaintLog* log = nullptr;
    std::uint32_t now = 100000;
    bool onScreen = true;
};

TEST_F (IdleRepaints, AQuietTickRepaintsOnlyWhatMoves)
{
    auto& e = openQuiet();
    settle (e);
    e.tick();
    EXPECT_TRUE (onlyThreadViewAnd (e, {})) << "a quiet tick repaints the thread view alone";
    // Needed beside the check above, which an empty log would also pass.
    EXPECT_FALSE (log->areas.empty());

    struct Case { const char* what; std::function<void()> change; juce::Rectangle<int> area; };
    const Case cases[] {
        { "the drop count", [&] { processor.engine.snapshot.sounding = 4; }, { 222, 476, 402, 30 } },
        { "the input level", [&] { processor.engine.snapshot.inputPeak = 0.5f; }, { 36, 396, 96, 8 } },
        { "an LFO's value", [&] { processor.lfoValues[1] = 0.7f; }, e.lfoScopes[1].getBoundsInParent() },
        { "the ferry", [&] { processor.ferry.shownPos = 0.4f; }, e.vaivenStrip.getBoundsInParent() },
    };
    for (const auto& c : cases)
    {
        // Earlier changes are not taken back (sounding stays 4 for the later cases), so settling
        // first absorbs them and lets an LFO's new value fill its ring.
        settle (e);
        c.change();
        now += 33;
        e.tick();
        EXPECT_TRUE (onlyThreadViewAnd (e, c.area)) << c.what << ": " << areasText();
        log->areas.clear();
        now += 33;
        e.tick();
        // A scope scrolls on until its ring holds the new value throughout.
        if (juce::String (c.what) != "an LFO's value")
        {
            EXPECT_TRUE (onlyThreadViewAnd (e, {})) << c.what << " standing still: " << areasText();
        }
    }
}

TEST_F (IdleRepaints, AQuietTickRepaintsOfTheThreadViewOnlyTheLittleThatMoved)
{
    auto& e = openQuiet();
    settle (e);
    const auto view = e.threadView.getBoundsInParent();
    for (int tick = 0; tick < 5; ++tick, now += 33)
    {
        log->areas.clear();
        e.tick();
        // Areas are summed request by request, so overlapping ones count twice; one request for
        // the whole view would already break the limit of an eighth.
        int inView = 0;
        for (const auto& a : log->areas)
            if (view.contains (a))
                inView += a.getWidth() * a.getHeight();
        EXPECT_GT (inView, 0) << "the specks fall";
        EXPECT_LT (inView, view.getWidth() * view.getHeight() / 8) << "tick " << tick << ": " << areasText();
    }
}

TEST_F (IdleRepaints, AMinimisedWindowIsPaintedNothingAndWholeWhenShownAgain)
{
    auto& e = openQuiet();
    settle (e);
    onScreen = false;
    // The four values from the quiet test's cases move here from tick to tick, so an empty log is
    // due to `onScreen` being false, not to unchanged values.
    for (int i = 0; i < 30; ++i, now += 33)
    {
        processor.engine.snapshot.sounding = i % 5;
        processor.engine.snapshot.inputPeak = 0.01f * (float) i;
        processor.lfoValues[0] = 0.03f * (float) i;
        processor.ferry.shownPos = 0.02f * (float) i;
        e.tick();
    }
    EXPECT_TRUE (log->areas.empty()) << log->areas.size() << " repaints while minimised";

    onScreen = true;
    e.tick();
    ASSERT_FALSE (log->areas.empty());
    EXPECT_EQ (log->areas.front(), juce::Rectangle<int> (0, 0, 1000, 864)) << "shown again, the canvas is painted whole";
}

class FixedLayerOfTheCanvas : public vorn::test::EditorFixture {};

TEST_F (FixedLayerOfTheCanvas, IsDrawnAgainOnlyForTheSkinTheScaleOrAPanelsLight)
{
    auto& e = open();
    auto paintAt = [&] (float scale) { return e.content.createComponentSnapshot ({ 0, 0, 1000, 864 }, true, scale); };
    const auto first = paintAt (1.0f);
    // Read after the first paint, so that paint's own drawing is not counted.
    const int drawn = e.fixedLayer.drawings();
    struct Case { const char* what; std::function<void()> change; float scale; bool anew; };
    // The rows build on each other: KEYS and the skin stay changed, and the last row repeats the
    // 1.75 of the one before it. Three rows draw anew, so the count ends at drawn + 3.
    const Case cases[] {
        { "a second paint", [] {}, 1.0f, false },
        { "a status message", [&] { e.say ("PRESET  |  SAVED"); }, 1.0f, false },
        { "a drop count", [&] { e.display.sounding = 7; }, 1.0f, false },
        { "KEYS on lights its panel", [&] { setRaw (row::keysOn, 1.0f); }, 1.0f, true },
        { "another skin", [&] { e.applySkin (Skin::vorn, false); }, 1.0f, true },
        { "a larger scale", [] {}, 1.75f, true },
        { "that scale again", [] {}, 1.75f, false },
    };
    int expected = drawn;
    for (const auto& c : cases)
    {
        c.change();
        paintAt (c.scale);
        expected += c.anew ? 1 : 0;
        EXPECT_EQ (e.fixedLayer.drawings(), expected) << c.what;
    }

    // Laid down from the picture, the canvas is what it was when drawn directly.
    e.applySkin (Skin::space, false);
    // Together with the skin, these lines take back what the rows changed, so that `again` is
    // painted in the state `first` had.
    setRaw (row::keysOn, 0.0f);
    e.say ({});
    e.display.sounding = 0;
    const auto again = paintAt (1.0f);
    int differing = 0;
    for (int y = 0; y < 864; y += 2)
        for (int x = 0; x < 1000; x += 2)
            differing += first.getPixelAt (x, y) != again.getPixelAt (x, y);
    EXPECT_EQ (differing, 0);
}
