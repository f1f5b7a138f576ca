/*
 * Checks the list of thanked names, the page that shows them and the clickable spot. No test waits
 * for real time: the page's elapsed seconds are set directly or advanced by calling tick(), and
 * key and mouse events go straight to the handlers. Painting is judged from snapshots by the
 * sharpest step between neighbouring pixels, which tells text from the soft background. The page
 * takes its size from the parent it is shown over, and 30 of its height is kept from the scrolling
 * content, so 864 leaves 834 and 300 leaves 270.
 */
#include "look/Thanks.h"

#include "support/MouseEvents.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using vorn::thanks::Page;

namespace
{
// The largest step between horizontal neighbours inside an area, away from the grooves: text
// and strokes make sharp steps, the page's gradients never do.
int inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Gives the largest difference in a single colour channel, 0 to 255, or 0 for an area under
    // two pixels wide. Only horizontal steps count, so a purely horizontal edge goes unseen.
    const int w = image.getWidth();
    int most = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x + 1 < area.getRight(); ++x)
        {
            // The grooves stand at the quarters of the image width: at 1000 wide, pairs starting
            // within 2 pixels of 250, 500 and 750 are left out, as their edges would count as ink.
            bool groove = false;
            for (int g : { w / 4, w / 2, 3 * w / 4 })
                groove = groove || std::abs (x - g) <= 2;
            if (groove)
                continue;
            const auto a = image.getPixelAt (x, y), b = image.getPixelAt (x + 1, y);
            most = std::max ({ most, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                               std::abs (a.getBlue() - b.getBlue()) });
        }
    return most;
}

juce::Image paintAt (Page& page, float seconds)
{
    // The time stays set on the page afterwards. The snapshot is taken at scale 1, so image pixels
    // match the item bounds that tests pass to inkIn.
    page.elapsed = seconds;
    return page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
}

struct ShownPage
{
    // The parent needs its size before showOver, because the page covers the parent's bounds. It
    // is also declared before the page, so the page is destroyed first, while its parent still
    // exists.
    explicit ShownPage (int w = 1000, int h = 864) { parent.setSize (w, h); page.showOver (parent); }
    juce::Component parent;
    Page page { "VORN MIRREL" };
    int closes = 0;
};
} // namespace

TEST (ThanksList, HoldsTheDedicationFourSectionsAndTheClosingLine)
{
    const auto& list = vorn::thanks::entries;
    // 84 is the dedication, four section headings, 78 names (32 + 22 + 3 + 21) and the closing
    // line.
    ASSERT_EQ (list.size(), 84u);
    EXPECT_EQ (list.front().kind, 4);
    EXPECT_GE (juce::String::fromUTF8 (list.front().note).length(), 91);
    EXPECT_EQ (list.back().kind, 3);
    EXPECT_FALSE (juce::String::fromUTF8 (list.back().note).isEmpty());

    std::vector<int> sectionSizes;
    // Skips the first and last entries. Kind 0 opens a section and kind 1 adds a name to the
    // latest one, so a name before any heading must stop the test before back() is called on an
    // empty vector.
    for (size_t i = 1; i + 1 < list.size(); ++i)
    {
        if (list[i].kind == 0)
            sectionSizes.push_back (0);
        else
        {
            ASSERT_EQ (list[i].kind, 1);
            ASSERT_FALSE (sectionSizes.empty());
            ++sectionSizes.back();
            EXPECT_EQ (list[i].note, nullptr) << list[i].text;
        }
    }
    EXPECT_EQ (sectionSizes, (std::vector<int> { 32, 22, 3, 21 }));
}

TEST (ThanksPage, FitsTheCanvasCentredAndCannotScroll)
{
    ShownPage shown;
    auto& page = shown.page;
    EXPECT_EQ (page.getBounds(), shown.parent.getLocalBounds());
    EXPECT_LE (page.contentHeight, 834.0f);
    EXPECT_EQ (page.footerText(), "CLICK OR ESC = CLOSE");
    EXPECT_EQ (page.maxScroll(), 0.0f);

    // The band of names is 920 wide, centred; the page is centred vertically.
    float left = 1000.0f, right = 0.0f, top = 1e9f, bottom = 0.0f;
    std::map<int, int> styles;
    for (const auto& item : page.items)
    {
        ++styles[item.style];
        top = std::min (top, item.bounds.getY());
        bottom = std::max (bottom, item.bounds.getBottom());
        if (item.style == Page::name)
        {
            // Name bounds are taken with 2 pixels trimmed from each side, so the band from 40 to
            // 960 is measured without them.
            left = std::min (left, item.bounds.getX() + 2.0f);
            right = std::max (right, item.bounds.getRight() - 2.0f);
            EXPECT_EQ (item.text, item.text.toUpperCase());
        }
    }
    EXPECT_GE (left, 40.0f);
    EXPECT_LE (right, 960.0f);
    EXPECT_EQ (styles[Page::name], 78);
    EXPECT_EQ (styles[Page::heading], 5);  // THANK YOU and the four sections
    EXPECT_EQ (styles[Page::logotype], 1);
    EXPECT_EQ (page.items[2].text, "VORN MIRREL exists because of these people.");
    // Vertical margins scale with the name size and are 34 above and 24 below at size 17. Once
    // they are taken off, the space left over must be equal at both ends: items from 50 to 794
    // would leave 16 above and 834 - 794 - 24 = 16 below.
    const float s = page.nameSize / 17.0f;
    EXPECT_NEAR (top - 34.0f * s, 834.0f - bottom - 24.0f * s, 1.0f);

    // Items are numbered in layout order.
    for (size_t i = 0; i < page.items.size(); ++i)
        EXPECT_EQ (page.items[i].order, (float) i);
}

TEST (ThanksPage, TooShortShrinksNamesToElevenThenScrollsByWheelAndKeys)
{
    ShownPage shown (1000, 300);
    auto& page = shown.page;
    EXPECT_EQ (page.nameSize, 11.0f);
    EXPECT_EQ (page.footerText(), "SCROLL = MOVE   CLICK OR ESC = CLOSE");
    const float most = page.maxScroll();
    EXPECT_NEAR (most, page.contentHeight - 270.0f, 0.01f);

    using K = juce::KeyPress;
    struct Step { K key; bool used; float scroll; };
    // The steps run on one page, each starting from the scroll the last one left. An arrow moves
    // 120 and a page key 500, so 120 becomes 620, or the maximum if that is less. An arrow at the
    // top still counts as used although nothing moves; with a modifier it is refused and the
    // scroll stays.
    const Step steps[] {
        { K (K::downKey), true, 120.0f },
        { K (K::downKey, juce::ModifierKeys::commandModifier, 0), false, 120.0f },
        { K (K::downKey, juce::ModifierKeys::shiftModifier, 0), false, 120.0f },
        { K (K::pageDownKey), true, std::min (most, 620.0f) },
        { K (K::upKey), true, std::min (most, 620.0f) - 120.0f },
        { K (K::pageUpKey), true, 0.0f },
        { K (K::upKey), true, 0.0f },
        { K ('a'), false, 0.0f },
    };
    for (const auto& step : steps)
    {
        EXPECT_EQ (page.keyPressed (step.key), step.used) << step.key.getTextDescription();
        EXPECT_FLOAT_EQ (page.scroll, step.scroll) << step.key.getTextDescription();
    }

    // A whole wheel unit moves 160, and a negative delta goes down: -0.5 gives 80. The next event
    // would reach 80 - 160 = -80 and is clamped to 0.
    page.mouseWheelMove (vorn::test::mouseAt (page, { 500, 100 }), { 0.0f, -0.5f, false, false, false });
    EXPECT_FLOAT_EQ (page.scroll, 80.0f);
    page.mouseWheelMove (vorn::test::mouseAt (page, { 500, 100 }), { 0.0f, 1.0f, false, false, false });
    EXPECT_FLOAT_EQ (page.scroll, 0.0f);
    page.mouseWheelMove (vorn::test::mouseAt (page, { 500, 100 }), { 0.0f, -1000.0f, false, false, false });
    EXPECT_FLOAT_EQ (page.scroll, most);

    // Growing the page keeps the scroll, clamped to what is left to scroll.
    page.setSize (1000, 864);
    EXPECT_EQ (page.scroll, 0.0f);
}

TEST (ThanksPage, ReturnEscapeSpaceAndAnyClickCloseAndStopTheTimer)
{
    using K = juce::KeyPress;
    // Each round needs a fresh page, since closing stops the timer. Rounds 0 to 2 press one key
    // each; round 3 releases the right button, so the kind of click doesn't matter.
    for (int round = 0; round < 4; ++round)
    {
        ShownPage shown;
        auto& page = shown.page;
        int closes = 0;
        page.onClose = [&] { ++closes; };
        ASSERT_EQ (page.timerInterval(), 33);
        const K keys[] { K (K::returnKey), K (K::escapeKey), K (K::spaceKey) };
        if (round < 3)
        {
            EXPECT_TRUE (page.keyPressed (keys[round]));
        }
        else
            page.mouseUp (vorn::test::mouseAt (page, { 10, 10 }, juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ (closes, 1) << round;
        // An interval of 0 is how a juce::Timer reports that it is stopped.
        EXPECT_EQ (page.timerInterval(), 0) << round;
    }

    // Escape with a modifier is left to the editor.
    ShownPage shown;
    int closes = 0;
    shown.page.onClose = [&] { ++closes; };
    EXPECT_FALSE (shown.page.keyPressed (K (K::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closes, 0);

    // Without a close of its own the page hides itself.
    ShownPage plain;
    plain.page.keyPressed (K (K::escapeKey));
    EXPECT_FALSE (plain.page.isVisible());
}

TEST (ThanksPage, CountsItsOwnTicksAndHalvesItsRateAfterThreeSeconds)
{
    ShownPage shown;
    auto& page = shown.page;
    // A stale time is planted first, so that showing the page again must restart the fade from
    // zero.
    page.elapsed = 5.0f;
    page.showOver (shown.parent);
    EXPECT_EQ (page.elapsed, 0.0f);

    int ticks = 0;
    while (page.timerInterval() == 33)
    {
        page.tick();
        ++ticks;
        // Ends the loop if the interval never changes. 90 ticks make 2.97 s and the 91st makes
        // 3.003 s.
        ASSERT_LT (ticks, 200);
    }
    // 91 ticks of 33 ms pass 3 s; from then on 66 ms a tick.
    EXPECT_EQ (ticks, 91);
    EXPECT_EQ (page.timerInterval(), 66);
    const float before = page.elapsed;
    page.tick();
    EXPECT_NEAR (page.elapsed - before, 0.066f, 1e-5f);
}

TEST (ThanksPage, FadesItemsInAfterAQuarterSecondAndTheFooterAfterOneAndAHalf)
{
    ShownPage shown;
    auto& page = shown.page;
    const juce::Rectangle<int> lists (0, 0, 1000, 834), footer (300, 840, 400, 16);

    // Taken just before the quarter second, when no item may show yet. The items then come in by
    // order, so at 0.6 s the first is sharp and the last still hidden.
    EXPECT_LT (inkIn (paintAt (page, 0.24f), lists), 4);   // background, glow and grooves only
    EXPECT_GT (inkIn (paintAt (page, 0.6f), page.items[0].bounds.toNearestInt()), 40);  // the logotype first
    EXPECT_LT (inkIn (paintAt (page, 0.6f), page.items.back().bounds.toNearestInt()), 4);
    EXPECT_GT (inkIn (paintAt (page, 3.0f), page.items.back().bounds.toNearestInt()), 40);

    EXPECT_LT (inkIn (paintAt (page, 1.45f), footer), 4);
    EXPECT_GT (inkIn (paintAt (page, 2.3f), footer), 8);
}

TEST (ThanksPage, AHoveredNameWithANoteShowsItInTheNoteBar)
{
    ShownPage shown;
    auto& page = shown.page;
    int nameIndex = -1;
    for (size_t i = 0; i < page.items.size() && nameIndex < 0; ++i)
        if (page.items[i].style == Page::name)
            nameIndex = (int) i;
    ASSERT_GE (nameIndex, 0);
    const auto at = page.items[(size_t) nameIndex].bounds.getCentre();

    page.mouseMove (vorn::test::mouseAt (page, at));
    EXPECT_EQ (page.hovered, nameIndex);
    const auto plain = paintAt (page, 4.0f);
    // The shipped list: no name has a note, so nothing shows under the last line.
    const int below = (int) std::ceil (page.items.back().bounds.getBottom()) + 2;
    // Guarantees that the strip checked next has at least 7 rows; an empty area would pass as
    // having no ink.
    ASSERT_LT (below, 826);
    EXPECT_LT (inkIn (plain, { 0, below, 1000, 832 - below }), 4);

    // Set on the laid-out item, since no name in the list carries a note. It shows up because
    // painting reads the item afresh.
    page.items[(size_t) nameIndex].note = "played the first prototype into a storm";
    const auto noted = paintAt (page, 4.0f);
    EXPECT_GT (inkIn (noted, { 0, 805, 1000, 28 }), 20);
    // A pixel near the left edge, clear of the centred text, where the bar's translucent colour
    // must lie over the page's background.
    EXPECT_TRUE (vorn::test::near (noted.getPixelAt (4, 820), juce::Colour (0xff0c0c0b).overlaidWith (juce::Colour (0xe0121110)), 6));

    page.mouseMove (vorn::test::mouseAt (page, { 2, 2 }));
    EXPECT_EQ (page.hovered, -1);
    page.mouseMove (vorn::test::mouseAt (page, at));
    // The pointer position is still over the name, so the reset must come from the exit itself.
    page.mouseExit (vorn::test::mouseAt (page, at));
    EXPECT_EQ (page.hovered, -1);
}

TEST (NameSpot, OpensOnAPlainClickInsideOnly)
{
    vorn::thanks::NameSpot spot;
    spot.setSize (120, 32);
    int clicks = 0;
    spot.onClick = [&] { ++clicks; };
    using M = juce::ModifierKeys;
    // These three must not count: the right button, control with the left button, and a release at
    // x = 200, outside the 120 wide spot.
    spot.mouseUp (vorn::test::mouseAt (spot, { 10, 10 }, M::rightButtonModifier));
    spot.mouseUp (vorn::test::mouseAt (spot, { 10, 10 }, M (M::leftButtonModifier | M::ctrlModifier)));
    spot.mouseUp (vorn::test::mouseAt (spot, { 200, 10 }));
    EXPECT_EQ (clicks, 0);
    spot.mouseUp (vorn::test::mouseAt (spot, { 10, 10 }));
    EXPECT_EQ (clicks, 1);
}
