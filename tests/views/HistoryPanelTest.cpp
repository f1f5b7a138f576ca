/*
 * Builds real undo histories and checks what the panel makes of them: row labels, times, clicks,
 * keys, layout, painting and scroll position. A test records steps through the fixture's undo
 * manager, undoes some of them, then builds a view, which reads the history when it is constructed
 * and again on reload. Rows run from newest to oldest, so the index of the present row equals the
 * number of undone steps. Each step writes a number into a shared integer, and that integer shows
 * how far a click really walked the manager.
 */
#include "views/HistoryPanel.h"

#include "look/Skin.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using vorn::tessiva::ui::HistoryPanel;

namespace
{
// One undo step that moves a number, so a test sees where the undo manager really is.
struct Move : juce::UndoableAction
{
    // The value to return to is read here, at construction, so a step has to be built just before
    // it is performed. Built while the value is 2 and moving to 3, it undoes to 2.
    Move (int& v, int to) : value (v), next (to), previous (v) {}
    bool perform() override { value = next; return true; }
    bool undo() override { value = previous; return true; }
    int& value;
    int next, previous;
};

// 2023-11-14 22:13:20 UTC and a minute and a second later.
constexpr juce::int64 stamp = 1700000000000;

class HistoryPanelTest : public ::testing::Test
{
protected:
    // The zone is changed for the whole process and stays changed after the test.
    HistoryPanelTest()
    {
        // Times of day are local: the rows are checked in UTC.
        setenv ("TZ", "UTC", 1);
        // Makes the C library read the new TZ; otherwise it may go on converting with the zone it
        // already loaded.
        tzset();
    }

    // The skin is global state, so a test that switches it would otherwise change the colours of
    // the tests after it.
    void TearDown() override { vorn::tessiva::currentSkin() = vorn::tessiva::Skin::space; }

    // Opens a transaction for each call, so one undo takes back exactly one step. The undo manager
    // owns the action from perform on and deletes it itself.
    void step (const juce::String& name, int to)
    {
        undo.beginNewTransaction (name);
        undo.perform (new Move (value, to));
    }

    // Joins the label and a time in milliseconds with the control character 0x1f, the form in
    // which the panel finds a time. With 61 seconds the number is 1700000061000, shown as
    // 22:14:21.
    juce::String named (const char* label, int seconds) const
    {
        return juce::String (label) + juce::String::charToString (0x1f) + juce::String (stamp + seconds * 1000);
    }

    std::vector<std::pair<juce::String, juce::String>> rows (HistoryPanel::View& panel) const
    {
        std::vector<std::pair<juce::String, juce::String>> r;
        for (int i = 0; i < panel.getNumRows(); ++i)
            r.emplace_back (panel.labelText (i), panel.timeText (i));
        return r;
    }

    using Rows = std::vector<std::pair<juce::String, juce::String>>;

    // Declared before the undo manager, so it outlives the steps that hold a reference to it.
    int value = 0;
    juce::UndoManager undo { 30000, 50 };
    std::vector<juce::String> said;
};
} // namespace

TEST_F (HistoryPanelTest, AFreshStateShowsOnlyOpenedAsNow)
{
    HistoryPanel::View panel (undo);
    EXPECT_EQ (rows (panel), (Rows { { "NOW   OPENED", "" } }));
    EXPECT_EQ (panel.presentRow(), 0);
}

// Four steps with one undone give five rows: the redo step at 0, the present at 1, two older
// steps, then OPENED. An empty label reads CHANGE, a name without the separator has no time, and
// labels are shown in capitals.
TEST_F (HistoryPanelTest, RowsShowRedoAboveNowOlderBelowAndTheirTimesOfDay)
{
    step (named ("tone  2.1 kHz > 800 Hz", 0), 1);
    step (named ("", 61), 2);
    step ("SPRAY WITHOUT A TIME", 3);
    step (named ("POSITION + 1 MORE", 62), 4);
    undo.undo();

    HistoryPanel::View panel (undo);
    EXPECT_EQ (rows (panel), (Rows {
        { "POSITION + 1 MORE", "22:14:22" },
        { "NOW   SPRAY WITHOUT A TIME", "" },
        { "CHANGE", "22:14:21" },
        { "TONE  2.1 KHZ > 800 HZ", "22:13:20" },
        { "OPENED", "" },
    }));
    EXPECT_EQ (panel.presentRow(), 1);
}

TEST_F (HistoryPanelTest, ClicksWalkTheUndoManagerAndSayHowFar)
{
    for (int i = 1; i <= 3; ++i)
        step (named ("STEP", i), i);

    HistoryPanel::View panel (undo);
    panel.say = [this] (const juce::String& text) { said.push_back (text); };
    const auto event = vorn::test::mouseAt (panel, { 20, 20 });

    // The clicks run in order, each starting where the one before it left the manager. With three
    // steps the value after a click is 3 minus the row: from OPENED at row 3, a click on row 1
    // redoes two steps and gives 2.
    struct Click { int row; int value; juce::String notice; int rows; int now; };
    const Click clicks[] {
        { 0, 3, "", 4, 0 },                            // NOW: nothing
        { 3, 0, "UNDO  |  BACK 3 STEPS", 4, 3 },       // OPENED: every step
        { 1, 2, "REDO  |  FORWARD 2 STEPS", 4, 1 },
        { 0, 3, "REDO  |  FORWARD 1 STEP", 4, 0 },
        { 1, 2, "UNDO  |  BACK 1 STEP", 4, 1 },
    };
    for (const auto& click : clicks)
    {
        said.clear();
        panel.listBoxItemClicked (click.row, event);
        EXPECT_EQ (value, click.value) << click.row;
        EXPECT_EQ (said, click.notice.isEmpty() ? std::vector<juce::String> {} : std::vector<juce::String> { click.notice });
        // Walking moves the present row but drops no steps, so the count stays at three steps plus
        // OPENED.
        EXPECT_EQ (panel.getNumRows(), click.rows);
        EXPECT_EQ (panel.presentRow(), click.now);
    }

    // Without a say the walk is silent but still happens.
    panel.say = nullptr;
    panel.listBoxItemClicked (3, event);
    EXPECT_EQ (value, 0);
}

TEST_F (HistoryPanelTest, ARowActsOnThePressEveryTimeAndTheReleaseChangesNothing)
{
    step (named ("A", 1), 1);
    step (named ("B", 2), 2);
    HistoryPanel::View panel (undo);
    panel.setSize (320, 400);

    for (int round = 0; round < 3; ++round)
    {
        // Two steps make OPENED row 2, and y = 2 * 24 + 10 = 58 falls inside it. The component is
        // looked up again in each round, after the reload.
        auto* opened = panel.list.getComponentAt (30, 2 * 24 + 10);
        ASSERT_NE (opened, nullptr);
        const auto e = vorn::test::mouseAt (*opened, { 30, 10 });
        opened->mouseDown (e);
        EXPECT_EQ (value, 0) << round;
        // The editor names a press's step at its release: by then the walk is done.
        undo.redo();
        // Both steps are redone behind the panel's back, so a release that walked the history
        // again would show as a value other than 2.
        undo.redo();
        opened->mouseUp (e);
        EXPECT_EQ (value, 2) << round;
        EXPECT_EQ (panel.list.getNumSelectedRows(), 0);
        // Brings the rows back in line with the manager, with the present at row 0 for the next
        // round.
        panel.reload();
    }
}

TEST_F (HistoryPanelTest, FollowsStepsMadeElsewhereAtItsNextReload)
{
    // Built before the step exists, so it goes on showing one row until it is told to reload.
    HistoryPanel::View panel (undo);
    step (named ("ECHO  ON", 5), 1);
    EXPECT_EQ (panel.getNumRows(), 1);
    panel.reload();
    EXPECT_EQ (rows (panel), (Rows { { "NOW   ECHO  ON", "22:13:25" }, { "OPENED", "" } }));
}

TEST_F (HistoryPanelTest, EscClosesWithoutModifiersAndTheCloseKeyAsks)
{
    HistoryPanel::View panel (undo);
    int closes = 0;
    using K = juce::KeyPress;
    // Esc counts as handled even with no callback to run.
    EXPECT_TRUE (panel.keyPressed (K (K::escapeKey)));  // no close installed yet
    panel.onClose = [&] { ++closes; };

    EXPECT_FALSE (panel.keyPressed (K (K::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (K (K::returnKey)));
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (panel.keyPressed (K (K::escapeKey)));
    EXPECT_EQ (closes, 1);

    panel.closeKey.onClick();
    EXPECT_EQ (closes, 2);
    // Neither the key nor the list takes the keyboard: Return and Esc stay with the panel.
    EXPECT_FALSE (panel.closeKey.getWantsKeyboardFocus());
    EXPECT_FALSE (panel.list.getWantsKeyboardFocus());
    EXPECT_TRUE (panel.getWantsKeyboardFocus());
    EXPECT_EQ (panel.closeKey.getButtonText(), "CLOSE");
    EXPECT_EQ (panel.closeKey.getTooltip(), "Close HISTORY (ESC)");
    EXPECT_EQ (panel.closeKey.getProperties()["style"].toString(), "pill");
}

TEST_F (HistoryPanelTest, LaysOutTheListAndTheCloseKey)
{
    HistoryPanel::View panel (undo);
    panel.setSize (320, 400);
    // At 320 x 400 the list keeps 12 px at each side, 40 above and 44 below: 320 - 24 = 296 and
    // 400 - 84 = 316.
    EXPECT_EQ (panel.list.getBounds(), juce::Rectangle<int> (12, 40, 296, 316));
    EXPECT_EQ (panel.closeKey.getBounds(), juce::Rectangle<int> (228, 364, 76, 24));
    EXPECT_EQ (panel.list.getRowHeight(), 24);
    panel.setSize (10, 10);
    // The margins exceed the 10 px on offer, so width and height stop at zero instead of going
    // negative.
    EXPECT_EQ (panel.list.getBounds(), juce::Rectangle<int> (12, 40, 0, 0));
}

TEST_F (HistoryPanelTest, ThePresentRowIsMarkedInEachSkin)
{
    using namespace vorn::tessiva;
    step (named ("A", 1), 1);
    step (named ("B", 2), 2);
    undo.undo();
    HistoryPanel::View panel (undo);
    const auto base = juce::Colour (0xff000000);

    // The two skins tint the present row with different strengths, so the expected alpha travels
    // with the skin.
    for (auto [skin, alpha] : { std::pair { Skin::vorn, 0x38 }, { Skin::space, 0x29 } })
    {
        currentSkin() = skin;
        const auto& p = palette();
        auto row = [&] (int r) {
            // Painting over opaque black lets the expected tint be computed by overlaying the
            // palette colour on the same base.
            return vorn::test::paintedImage (296, 24, [&] (juce::Graphics& g) { panel.paintListBoxItem (r, g, 296, 24, false); }, base);
        };
        const auto now = row (1), redo = row (0), older = row (2);
        EXPECT_TRUE (vorn::test::near (now.getPixelAt (3, 10), p[9].withAlpha ((juce::uint8) 0xff)));  // the bar
        // Sampled near the right end and close to the top edge, away from the bar, to read the
        // row's fill.
        EXPECT_TRUE (vorn::test::near (now.getPixelAt (280, 3), base.overlaidWith (p.at (9, (juce::uint8) alpha))));
        EXPECT_TRUE (vorn::test::near (redo.getPixelAt (3, 10), base));
        EXPECT_TRUE (vorn::test::near (older.getPixelAt (280, 3), base));
    }
}

TEST_F (HistoryPanelTest, OpensWithNowAndTheStepsAboveItInViewHoweverLongTheHistory)
{
    // The editor's panel: 13 whole rows of 24 fit its list.
    struct Case { int steps; int undone; };
    // The pairs sit around the 13-row limit. With 12 undone, rows 0 to 12 fill the list exactly;
    // with 13 undone the present is row 13 and the first row that must show is 1; with all 30
    // undone the present is OPENED itself.
    for (const Case c : { Case { 13, 0 }, { 13, 1 }, { 13, 12 }, { 14, 13 }, { 30, 0 }, { 30, 2 }, { 30, 12 },
                          { 30, 20 }, { 30, 30 } })
    {
        // A fresh manager per case, since steps left from another case would shift the row
        // numbers. Its minimum of 50 transactions keeps all 30 steps.
        juce::UndoManager manager { 30000, 50 };
        int moved = 0;
        for (int i = 1; i <= c.steps; ++i)
        {
            manager.beginNewTransaction (named ("STEP", i));
            manager.perform (new Move (moved, i));
        }
        for (int i = 0; i < c.undone; ++i)
            manager.undo();

        HistoryPanel::View panel (manager);
        panel.setBounds (656, 64, 320, 400);
        const int now = panel.presentRow();
        ASSERT_EQ (now, c.undone);
        const auto* view = panel.list.getViewport();
        const int top = view->getViewPositionY(), seen = view->getMaximumVisibleHeight();
        // The list is 316 px high, and 316 / 24 leaves 13 whole rows and a part of one more.
        const int wholeRows = seen / 24;
        ASSERT_EQ (wholeRows, 13);
        // A row counts as visible when both its top and bottom edges are inside the viewport; a
        // cut-off row does not.
        auto inView = [&] (int row) { return row * 24 >= top && (row + 1) * 24 <= top + seen; };

        EXPECT_TRUE (inView (now)) << c.steps << " steps, " << c.undone << " undone";
        // Every step that can be redone shows above it, or as many as fit.
        for (int row = std::max (0, now - wholeRows + 1); row < now; ++row)
            EXPECT_TRUE (inView (row)) << c.steps << " steps, " << c.undone << " undone, row " << row;
    }
}
