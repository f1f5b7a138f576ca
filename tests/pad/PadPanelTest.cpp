/*
 * Drives the pad panel as a user would, through made-up mouse events, direct calls to the buttons'
 * onClick and key presses, then checks the engine (pad), the layout, the texts and the pixels.
 * Menus and the name prompt do not open: the fixture swaps in functions that record the request
 * and keep its callback, so a test clicks a button, reads the recorded menu, then calls the answer
 * itself. Status lines and MIDI-learn requests collect in lists. An axis move reaches its target
 * parameter at a tick, so tests tick before they read a moved target. The later tests put damaged
 * or unreadable files in the templates' place and check that a refused write leaves them alone.
 */
#include "pad/PadPanel.h"

#include "PadFixture.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"
#include "pad/PadTemplatesFile.h"

#include <optional>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using vorn::pad::Panel;
using namespace vorn::tessiva;

namespace
{
// A recorded menu: its items in order, flattened, with the submenu names they sit in.
struct Menu
{
    // walk() fills this by position, so the order of the fields matters. sub is empty for an entry
    // at the top level.
    struct Item { juce::String text; int id; bool header, separator, ticked; juce::String sub; };
    std::vector<Item> items;
    // Calling this with an item's id stands for choosing that item, and 0 for dismissing the menu.
    // It stays callable, so one recorded menu can be answered several times.
    std::function<void (int)> answer;
    juce::Component* at = nullptr;

    // Depth first: a submenu's own entry goes in before its contents, so out keeps the order a
    // reader of the menu would see. Nested items carry the name of their direct parent, not a full
    // path.
    static void walk (const juce::PopupMenu& menu, const juce::String& sub, std::vector<Item>& out)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& i = it.getItem();
            if (i.subMenu != nullptr)
            {
                // The id is forced to 0, which is how subs() tells a submenu's entry from a
                // choice.
                out.push_back ({ i.text, 0, false, false, false, sub });
                walk (*i.subMenu, i.text, out);
            }
            else
                out.push_back ({ i.text, i.itemID, i.isSectionHeader, i.isSeparator, i.isTicked, sub });
        }
    }
    // Headers and separators are passed over, so their ids cannot be taken for a choice. The first
    // match wins, and null means that no such item was offered.
    const Item* byId (int id) const
    {
        for (const auto& i : items)
            if (i.id == id && ! i.header && ! i.separator)
                return &i;
        return nullptr;
    }
    // The names of the top-level submenus in menu order. Nested ones are left out because their
    // sub is not empty.
    juce::StringArray subs() const
    {
        juce::StringArray names;
        for (const auto& i : items)
            if (i.id == 0 && ! i.header && ! i.separator && i.sub.isEmpty())
                names.add (i.text);
        return names;
    }
};

// The arguments of one MIDI-learn request, kept as the panel passed them. The component pointer is
// not owned and serves to compare identity.
struct Learned
{
    std::vector<int> axes;
    juce::String label;
    juce::Component* at;
};
} // namespace

// Joins a panel to the engine that the base fixture provides. That engine outlives the panel,
// which lets a test destroy the panel early with panel.reset() and still look at the engine
// afterwards.
class PadPanel : public vorn::test::PadFixture
{
protected:
    PadPanel()
    {
        panel = std::make_unique<Panel> (pad, style(), [this] (std::vector<int> axes, const juce::String& label, juce::Component* at)
                                         { learned.push_back ({ axes, label, at }); },
                                         [this] (const juce::String& text) { said.push_back (text); });
        // Called in place of opening a menu. The old record is emptied first, so items from an
        // earlier click cannot satisfy a later check; a test that still needs an earlier answer
        // must copy it before the next click.
        panel->showMenu = [this] (const juce::PopupMenu& m, juce::Component& at, std::function<void (int)> answer)
        {
            menu = {};
            Menu::walk (m, {}, menu.items);
            menu.answer = std::move (answer);
            menu.at = &at;
        };
        // Holds the prompt's callback until a test calls it with a button result and the typed
        // text: 1 accepts, 0 cancels.
        panel->askName = [this] (std::function<void (int, const juce::String&)> answer) { nameAnswer = std::move (answer); };
        // The pixel positions in the tests hold for this size, and setting it also gives the panel
        // its layout before the first event.
        panel->setSize (700, 300);
    }

    // The colours differ clearly from one another and are opaque, so a pixel read from a snapshot
    // tells which of them was painted.
    static vorn::pad::Style style()
    {
        vorn::pad::Style s;
        s.title = "WXYZ";
        s.background = juce::Colour (0xff101010);
        s.surface = juce::Colour (0xff202020);
        s.ink = juce::Colour (0xffe0e0e0);
        s.dim = juce::Colour (0xff909090);
        s.accent = juce::Colour (0xff40c0f0);
        s.edge = juce::Colour (0xff505050);
        return s;
    }

    juce::MouseEvent at (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        return vorn::test::mouseAt (*panel, p, mods, clicks);
    }
    // Turns axis values from 0 to 1 into a panel position, with y growing upwards. The 8 pixel
    // inset is the margin in which the dot's range ends. In AXES the inner area is 256 by 230 from
    // (256, 50), so (0.5, 0.5) gives (384, 165). It reads padArea afresh, so it follows a change
    // of mode.
    juce::Point<float> padPoint (float px, float py) const
    {
        const auto a = panel->padArea.toFloat().reduced (8.0f);
        return { a.getX() + px * a.getWidth(), a.getBottom() - py * a.getHeight() };
    }
    // Menu ids for targets are this index plus 1. A parameter that is not targetable gives -1,
    // which would turn into id 0, the answer of a dismissed menu; hence the checks on the index or
    // the menu item in some tests.
    int targetIndex (int row) const
    {
        for (int i = 0; i < (int) pad.targetable.size(); ++i)
            if (pad.targetable[(size_t) i] == processor.params[(size_t) row])
                return i;
        return -1;
    }
    // The property is set on the engine directly, so the panel has to be refreshed before its
    // areas and buttons fit the new mode.
    void setCorners (bool on)
    {
        pad.set ("corners", on);
        panel->refresh();
    }

    std::unique_ptr<Panel> panel;
    std::vector<Learned> learned;
    std::vector<juce::String> said;
    Menu menu;
    std::function<void (int, const juce::String&)> nameAnswer;
};

// Holds the layout to exact pixels. What is in the fixed list must not move when the mode changes;
// the rows, the pad and the bars must.
TEST_F (PadPanel, LaysOutAtSevenHundredByThreeHundredInBothModes)
{
    using R = juce::Rectangle<int>;
    auto& p = *panel;
    const std::vector<std::pair<juce::Component*, R>> fixed {
        { &p.closeButton, { 624, 13, 64, 22 } },
        { &p.onButton, { 13, 164, 47, 22 } }, { &p.modeButton, { 62, 164, 47, 22 } },
        { &p.holdButton, { 111, 164, 47, 22 } }, { &p.resetButton, { 160, 164, 47, 22 } },
        { &p.templatesButton, { 13, 190, 96, 22 } }, { &p.randomButton, { 111, 190, 96, 22 } },
        { &p.driveButton, { 560, 42, 128, 30 } }, { &p.shapeButton, { 560, 78, 128, 24 } },
        { &p.rateButton, { 560, 106, 128, 24 } }, { &p.sizeSlider, { 560, 152, 128, 22 } },
    };
    for (bool corners : { false, true })
    {
        setCorners (corners);
        for (const auto& [c, r] : fixed)
            EXPECT_EQ (c->getBounds(), r) << corners;
        for (int i = 0; i < 4; ++i)
        {
            // In CORNERS the row gives up width for the sign button, yet both modes end at x =
            // 208: 12 + 196 in AXES, and 183 + 25 in CORNERS.
            EXPECT_EQ (p.rowButton[(size_t) i].getBounds(), R (12, 44 + 28 * i, corners ? 168 : 196, 24));
            EXPECT_EQ (p.signButton[(size_t) i].isVisible(), corners);
            if (corners)
            {
                EXPECT_EQ (p.signButton[(size_t) i].getBounds(), R (183, 44 + 28 * i, 25, 24));
            }
        }
        // CORNERS has no bars, and the pad takes their room: 24 + 6 + 272 + 6 + 24 = 332. The bars
        // become empty rectangles, so no point can lie in them.
        EXPECT_EQ (p.padArea, corners ? R (218, 42, 332, 246) : R (248, 42, 272, 246));
        EXPECT_EQ (p.wBar, corners ? R() : R (218, 42, 24, 246));
        EXPECT_EQ (p.zBar, corners ? R() : R (526, 42, 24, 246));
    }
    EXPECT_TRUE (p.randomButton.isVisible());
}

TEST_F (PadPanel, PressesDragsAndTheWheelMoveTheAxes)
{
    auto& p = *panel;
    setAxis (0, 0.5f); setAxis (1, 0.5f); setAxis (2, 0.2f); setAxis (3, 0.4f);
    using M = juce::ModifierKeys;
    const auto inner = p.padArea.toFloat().reduced (8.0f);

    struct Press { juce::Point<float> where; M mods; float x, y; };
    // The second and third presses are 2 pixels inside the pad's edge, within the 8 pixel margin,
    // so the raw value would fall outside 0 to 1. They show that such a press is clamped to the
    // end of the range.
    const Press presses[] {
        { inner.getTopLeft(), M::leftButtonModifier, 0.0f, 1.0f },
        { p.padArea.toFloat().getTopLeft() + juce::Point<float> (2, 2), M::leftButtonModifier, 0.0f, 1.0f },
        { p.padArea.toFloat().getBottomRight() - juce::Point<float> (2, 2), M::leftButtonModifier, 1.0f, 0.0f },
        { inner.getCentre(), M::leftButtonModifier, 0.5f, 0.5f },
    };
    for (const auto& press : presses)
    {
        p.mouseDown (at (press.where, press.mods));
        EXPECT_NEAR (axis (0), press.x, 0.01f);
        EXPECT_NEAR (axis (1), press.y, 0.01f);
        EXPECT_TRUE (pad.held);
        // With hold off, the release would send the dot back to where it was before the press.
        // Hold stays on for the rest of this test, so later releases leave the dot alone too.
        pad.set ("hold", true);  // keep the dot where it went
        p.mouseUp (at (press.where));
        EXPECT_FALSE (pad.held);
    }

    // Option-drag moves Z by the pad's height, Shift-drag moves W; the dot stays.
    const float x = axis (0), y = axis (1);
    const auto start = inner.getCentre();
    p.mouseDown (at (start, M (M::leftButtonModifier | M::altModifier)));
    // The movement counts against the full pad height of 246, not the inner 230: 123 / 246 = 0.5,
    // and 0.2 + 0.5 = 0.7. The release comes back at the start point without undoing this, so the
    // value is settled by the drag.
    p.mouseDrag (at (start - juce::Point<float> (0.0f, 123.0f), M (M::leftButtonModifier | M::altModifier)));
    p.mouseUp (at (start));
    EXPECT_NEAR (axis (2), 0.7f, 1e-4f);
    p.mouseDown (at (start, M (M::leftButtonModifier | M::shiftModifier)));
    p.mouseDrag (at (start + juce::Point<float> (0.0f, 82.0f), M (M::leftButtonModifier | M::shiftModifier)));
    p.mouseUp (at (start));
    // Dragging down lowers W: 82 / 246 is one third, so 0.4 falls to about 0.067.
    const float w = 0.4f - 82.0f / 246.0f;
    EXPECT_NEAR (axis (3), w, 1e-4f);
    EXPECT_EQ (axis (0), x);
    EXPECT_EQ (axis (1), y);

    // The wheel: Z over the pad and the Z bar, W with Shift or over the W bar.
    p.mouseWheelMove (at (start), { 0.1f, -0.3f, false, false, false });
    // Half of the wheel's larger movement is added, with its sign: of 0.1 and -0.3 the second
    // counts, so 0.7 - 0.15 = 0.55.
    EXPECT_NEAR (axis (2), 0.55f, 1e-4f);
    p.mouseWheelMove (at (start, M::shiftModifier), { 0.0f, 0.2f, false, false, false });
    EXPECT_NEAR (axis (3), w + 0.1f, 1e-4f);
    p.mouseWheelMove (at (p.wBar.toFloat().getCentre()), { 0.4f, 0.1f, false, false, false });
    // Here the sideways movement is the larger one, so half of 0.4 is added to the 0.1 from the
    // step before, 0.3 in all.
    EXPECT_NEAR (axis (3), w + 0.3f, 1e-4f);
    EXPECT_TRUE (said.empty());

    // A bar takes the value under the pointer; a double-click sends it to its target's default.
    const auto z = p.zBar;
    // A bar reaches its full value 22 pixels below its top and zero 22 pixels above its bottom.
    // Unlike the Option-drag over the pad, it goes by the pointer's place and not by the distance
    // moved.
    p.mouseDown (at ({ (float) z.getCentreX(), (float) z.getY() + 22.0f }));
    EXPECT_NEAR (axis (2), 1.0f, 1e-4f);
    p.mouseDrag (at ({ (float) z.getCentreX(), (float) z.getBottom() - 22.0f }));
    EXPECT_NEAR (axis (2), 0.0f, 1e-4f);
    p.mouseUp (at ({}));
    // By its place alone this press would give 1 - (100 - 64) / 202, about 0.82. The click count
    // of 2 makes the panel use the target's default instead.
    p.mouseDown (at ({ (float) z.getCentreX(), 100.0f }, M::leftButtonModifier, 2));
    EXPECT_NEAR (axis (2), processor.params[(size_t) row::spray]->getDefaultValue(), 1e-4f);
    p.mouseUp (at ({}));
    // An empty id leaves Z without a target. There is then no default to ask for, so the
    // double-click falls back to 0.
    pad.set ("t2", juce::String());
    p.mouseDown (at ({ (float) z.getCentreX(), 100.0f }, M::leftButtonModifier, 2));
    EXPECT_EQ (axis (2), 0.0f);
    EXPECT_EQ (said.back(), "PAD  |  Z  NOTHING YET (CHOOSE ITS TARGET)  |  DRAG UP / DOWN  |  DOUBLE-CLICK = DEFAULT");
    p.mouseUp (at ({}));

    // In CORNERS Option and Shift do nothing special and the wheel does nothing.
    setCorners (true);
    p.mouseDown (at (padPoint (0.25f, 0.75f), M (M::leftButtonModifier | M::altModifier)));
    EXPECT_NEAR (axis (0), 0.25f, 0.01f);
    EXPECT_NEAR (axis (1), 0.75f, 0.01f);
    p.mouseUp (at ({}));
    const float zBefore = axis (2);
    p.mouseWheelMove (at (padPoint (0.5f, 0.5f)), { 0.0f, 0.5f, false, false, false });
    EXPECT_EQ (axis (2), zBefore);
}

// The status line has to be built from the axis value. Reading the target parameter would show the
// old value, because that follows at the next tick.
TEST_F (PadPanel, ABarSaysTheValueItSetNotTheOneItsTargetStillHas)
{
    auto& p = *panel;
    const int spray = targetIndex (row::spray);
    ASSERT_GE (spray, 0);
    pad.set ("corners", false);
    // Both bars get the same target, so one expected text serves for either of them.
    pad.set ("t2", processor.params[(size_t) row::spray]->paramID);
    pad.set ("t3", processor.params[(size_t) row::spray]->paramID);
    p.refresh();
    // Starts the target far from the values the bars will set, so a line built from the target
    // would show a different number.
    setValue (row::spray, 0.1f);
    tick();

    // Press, drag and a double-click on each bar: the line shows where the bar put its target,
    // before the engine's next tick carries the value over.
    for (const int axisIndex : { 2, 3 })
    {
        const auto bar = axisIndex == 2 ? p.zBar : p.wBar;
        const juce::String letter = axisIndex == 2 ? "Z" : "W";
        // A lambda, because the axis value has to be read anew after each press, drag and
        // double-click.
        auto expected = [&] { return "PAD  |  " + letter + "  " + p.targetName (spray) + " " + pad.valueText (spray, axis (axisIndex))
                                     + "  |  DRAG UP / DOWN  |  DOUBLE-CLICK = DEFAULT"; };
        const float x = (float) bar.getCentreX();
        p.mouseDown (at ({ x, (float) bar.getY() + 22.0f + 0.25f * (bar.getHeight() - 44.0f) }));
        EXPECT_NEAR (axis (axisIndex), 0.75f, 0.01f);
        EXPECT_EQ (said.back(), expected()) << letter;
        p.mouseDrag (at ({ x, (float) bar.getY() + 22.0f + 0.6f * (bar.getHeight() - 44.0f) }));
        EXPECT_NEAR (axis (axisIndex), 0.4f, 0.01f);
        EXPECT_EQ (said.back(), expected()) << letter;
        p.mouseUp (at ({}));
        tick();
        // Moves the target away once more, so that before the double-click it no longer holds what
        // the drag gave it.
        setValue (row::spray, 0.9f);
        tick();
        p.mouseDown (at ({ x, 100.0f }, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_EQ (said.back(), expected()) << letter << " double-click";
        p.mouseUp (at ({}));
        tick();
        EXPECT_EQ (pad.valueText (spray, value (row::spray)), pad.valueText (spray, axis (axisIndex))) << "the target follows at the tick";
    }
}

// A popup click must ask for MIDI learn without moving an axis or taking hold of the pad. The
// place decides what is learned: the pad itself stands for the four axes together, a bar for its
// own.
TEST_F (PadPanel, PopupClicksAskForMidiLearnAndAPadThatIsOffSaysSo)
{
    auto& p = *panel;
    using M = juce::ModifierKeys;
    const float x = axis (0);
    p.mouseDown (at (padPoint (0.9f, 0.9f), M::rightButtonModifier));
    // A left click with Control has to count as a popup click, just like the right clicks around
    // it.
    p.mouseDown (at (p.zBar.toFloat().getCentre(), M (M::leftButtonModifier | M::ctrlModifier)));
    p.mouseDown (at (p.wBar.toFloat().getCentre(), M::rightButtonModifier));
    ASSERT_EQ (learned.size(), 3u);
    EXPECT_EQ (learned[0].axes, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (learned[0].label, "THE PAD");
    EXPECT_EQ (learned[0].at, &p);
    EXPECT_EQ (learned[1].axes, (std::vector<int> { 2 }));
    EXPECT_EQ (learned[1].label, "PAD Z");
    EXPECT_EQ (learned[2].label, "PAD W");
    EXPECT_EQ (axis (0), x);
    EXPECT_FALSE (pad.held);

    pad.set ("on", false);
    p.mouseDown (at (padPoint (0.9f, 0.9f)));
    p.mouseDown (at (p.zBar.toFloat().getCentre()));
    // The whole list is compared, so this also shows that the three popup clicks above said
    // nothing.
    EXPECT_EQ (said, (std::vector<juce::String> { "PAD IS OFF  |  PRESS ON", "PAD IS OFF  |  PRESS ON" }));
    EXPECT_EQ (axis (0), x);
    EXPECT_FALSE (pad.held);
}

// Covers what a release does in three states: HOLD keeps the dot, neither HOLD nor DRIVE sends it
// back, and DRIVE takes the release point as its new centre. The starting values are read after a
// tick and a pause, so nothing from the part before is still under way.
TEST_F (PadPanel, ReleasingPutsTheDotBackUnlessHoldOrDriveKeepItGoing)
{
    auto& p = *panel;
    setAxis (0, 0.5f); setAxis (1, 0.5f);
    tick();
    const int posIndex = pad.axisTarget (0), zTarget = row::spray;

    // HOLD on: the dot and its targets stay where the hand left them.
    pad.setHold (true);
    const float posFirst = value (row::position);
    p.mouseDown (at (padPoint (0.8f, 0.3f)));
    tick();
    p.mouseUp (at ({}));
    tick();
    EXPECT_NEAR (axis (0), 0.8f, 0.01f);
    EXPECT_NE (value (row::position), posFirst);
    pad.setHold (false);
    setAxis (0, 0.5f); setAxis (1, 0.5f);
    tick();
    later (2000);  // the touch this move opened has ended

    const float posStart = value (row::position), sprayStart = value (zTarget);

    // HOLD off, DRIVE off: the dot and its targets spring back; a target only the Z bar moved stays.
    p.mouseDown (at (padPoint (0.9f, 0.1f)));
    tick();
    // The bar is pressed with no release in between, so the pad's press is still open. The one
    // release below then has to put back X and Y, though the latest press was on the bar.
    p.mouseDown (at (p.zBar.toFloat().getCentre()));
    p.mouseDrag (at ({ (float) p.zBar.getCentreX(), (float) p.zBar.getY() + 40.0f }));
    tick();
    ASSERT_NE (value (row::position), posStart);
    const float sprayMoved = value (zTarget);
    // The drag ends 40 pixels below the bar's top, so Z is 1 - 18 / 202, about 0.91. The target
    // must really have moved, or the later check that it stays would prove nothing.
    ASSERT_NE (sprayMoved, sprayStart);
    p.mouseUp (at ({}));
    // Checked before any tick: the release itself puts back both the dot and its targets.
    EXPECT_NEAR (axis (0), 0.5f, 1e-5f);
    EXPECT_NEAR (axis (1), 0.5f, 1e-5f);
    EXPECT_NEAR (value (row::position), posStart, 1e-5f);
    EXPECT_NEAR (value (zTarget), sprayMoved, 1e-5f);
    EXPECT_GE (posIndex, 0);
    tick();
    EXPECT_NEAR (value (row::position), posStart, 1e-5f);  // the set-back is not taken for a move

    // DRIVE on: the drive carries on around the release point from phase 0.
    pad.setDrive (true);
    // A phase other than 0, so the release can be seen to reset it.
    pad.phase = 0.4;
    p.mouseDown (at (padPoint (0.2f, 0.8f)));
    p.mouseUp (at ({}));
    EXPECT_NEAR (pad.centreX, 0.2f, 0.01f);
    EXPECT_NEAR (pad.centreY, 0.8f, 0.01f);
    EXPECT_EQ (pad.phase, 0.0);
    EXPECT_FALSE (pad.touching);
}

// Destroying the panel in the middle of a press has to do the work of the missing release. A
// parameter gesture that was begun must also be ended, or the host would go on treating the
// parameter as held.
TEST_F (PadPanel, ClosedDuringADragEndsTheHandTouch)
{
    // The counters have to exist before the press, or they would miss the begins.
    vorn::test::GestureCounter gestures (pad.targetable);
    vorn::test::GestureCounter axesGestures ({ pad.axes.begin(), pad.axes.end() });
    panel->mouseDown (at (padPoint (0.7f, 0.7f)));
    tick();
    ASSERT_TRUE (pad.held);
    panel.reset();
    EXPECT_FALSE (pad.held);
    EXPECT_FALSE (pad.touching);
    EXPECT_EQ (gestures.totalBegins(), gestures.totalEnds());
    EXPECT_EQ (axesGestures.totalBegins(), 4);
    EXPECT_EQ (axesGestures.totalEnds(), 4);
}

// Captions, tooltips and toggle states come from the engine's state. Calling onClick directly
// skips the button's own click handling, so a change seen afterwards is the panel's doing.
TEST_F (PadPanel, ButtonsShowTheEngine)
{
    auto& p = *panel;
    EXPECT_EQ (p.rowButton[0].getButtonText(), "X   POSITION");
    EXPECT_EQ (p.rowButton[0].getTooltip(), "What X moves (click to choose; MIDI LEARN is in the same menu)");
    EXPECT_EQ (p.onButton.getButtonText(), "ON");
    EXPECT_EQ (p.modeButton.getButtonText(), "AXES");
    EXPECT_EQ (p.driveButton.getButtonText(), "DRIVE");
    EXPECT_EQ (p.shapeButton.getButtonText(), "CIRCLE");
    EXPECT_EQ (p.hintText(), "THE THREAD   DRAG X / Y   Z / W: THE BARS (OR SCROLL)   RIGHT-CLICK: MIDI LEARN");
    EXPECT_EQ (p.closeButton.getTooltip(), "Close the pad (ESC). It keeps working: MIDI and the DAW still move it");
    EXPECT_EQ (p.signButton[0].getTooltip(), "+ pulls this corner's control up as the dot comes near, - pulls it down");
    EXPECT_EQ (p.sizeSlider.getTooltip(), "DRIVE SIZE: how far the shape reaches from where the dot was");

    p.onButton.onClick();
    p.driveButton.onClick();
    EXPECT_EQ (p.onButton.getButtonText(), "OFF");
    EXPECT_FALSE (p.onButton.getToggleState());
    EXPECT_EQ (p.driveButton.getButtonText(), "DRIVE ON");
    p.modeButton.onClick();
    EXPECT_EQ (p.modeButton.getButtonText(), "CORNERS");
    // No refresh is called here: the click on the mode button has to lay the panel out anew by
    // itself.
    EXPECT_TRUE (p.laidOutCorners);
    EXPECT_EQ (p.rowButton[0].getTooltip(), "What W moves (click to choose; MIDI LEARN is in the same menu)");
    EXPECT_EQ (p.signButton[1].getButtonText(), "+");
    p.signButton[1].onClick();
    EXPECT_EQ (p.signButton[1].getButtonText(), "-");
    // Editing the pad parts it from its template, so the name is empty and the hint no longer
    // begins with it.
    EXPECT_EQ (pad.templateName(), "");
    EXPECT_EQ (p.hintText(), "DRAG THE DOT   RIGHT-CLICK: MIDI LEARN");

    // Every button leaves the keyboard to the panel: Esc closes, Return presses nothing.
    for (auto* child : p.getChildren())
        EXPECT_FALSE (child->getWantsKeyboardFocus());
}

// The answers are 0 for a dismissed menu, a target's index plus 1, 90000 for MIDI learn and 90001
// for no target. An answer changes the row whose button opened the menu.
TEST_F (PadPanel, TheTargetMenuGroupsTheTargetsAndItsAnswersSetThem)
{
    auto& p = *panel;
    p.rowButton[2].onClick();
    ASSERT_FALSE (menu.items.empty());
    EXPECT_EQ (menu.at, &p.rowButton[2]);
    EXPECT_TRUE (menu.items[0].header);
    EXPECT_EQ (menu.items[0].text, "Z (the bar at the pad's right, or scroll)");
    EXPECT_EQ (menu.items[1].id, 90000);
    EXPECT_EQ (menu.items[1].text, "MIDI LEARN Z  -  right-click the pad for all four");
    EXPECT_EQ (menu.items[2].text, "NOTHING");
    EXPECT_FALSE (menu.items[2].ticked);
    EXPECT_TRUE (menu.items[3].separator);
    EXPECT_EQ (menu.subs(), (juce::StringArray { "THE THREAD", "THE DROPS", "KEYS", "COLOR", "ECHO", "SPACE", "THE MIXER", "LFO", "OTHER" }));
    const int spray = targetIndex (row::spray);
    ASSERT_NE (menu.byId (spray + 1), nullptr);
    EXPECT_TRUE (menu.byId (spray + 1)->ticked);
    EXPECT_EQ (menu.byId (spray + 1)->sub, "THE THREAD");

    menu.answer (90000);
    ASSERT_EQ (learned.size(), 1u);
    EXPECT_EQ (learned[0].axes, (std::vector<int> { 2 }));
    EXPECT_EQ (learned[0].label, "PAD Z");
    EXPECT_EQ (learned[0].at, &p.rowButton[2]);

    // The same recorded menu is answered a second time. Choosing a target is an edit, so the
    // template's name goes.
    menu.answer (targetIndex (row::tone) + 1);
    EXPECT_EQ (padTree()["t2"].toString(), getParamSpec (row::tone).id);
    EXPECT_EQ (pad.templateName(), "");

    p.rowButton[1].onClick();
    menu.answer (90001);
    EXPECT_EQ (padTree()["t1"].toString(), "");
    EXPECT_EQ (p.rowButton[1].getButtonText(), "Y   -");
    menu.answer (0);  // dismissed
    EXPECT_EQ (padTree()["t1"].toString(), "");

    setCorners (true);
    p.rowButton[0].onClick();
    EXPECT_EQ (menu.items[0].text, "CORNER W");
    // MIDI learn belongs to an axis, so a corner's menu does not offer it.
    EXPECT_EQ (menu.byId (90000), nullptr);
    auto answer = menu.answer;
    answer (targetIndex (row::bits) + 1);
    EXPECT_EQ (padTree()["c0"].toString(), getParamSpec (row::bits).id);

    // An answer after the panel went does nothing.
    panel.reset();
    // The fixture still holds the callback after the panel is destroyed, as a menu left open
    // would, so the callback itself has to notice that its panel is gone. The corner keeps the
    // target chosen before.
    answer (targetIndex (row::tone) + 1);
    EXPECT_EQ (padTree()["c0"].toString(), getParamSpec (row::bits).id);
}

TEST_F (PadPanel, ShapeAndRateChoices)
{
    auto& p = *panel;
    // A value other than -1, so that choosing a shape can be seen to reset it.
    pad.driftStep = 2;
    p.shapeButton.onClick();
    EXPECT_EQ (menu.items[0].text, "DRIVE SHAPE");
    // A header and six shapes. Shape ids start at 1 because 0 means dismissed, so answer 6 selects
    // shape 5.
    EXPECT_EQ (menu.items.size(), 7u);
    EXPECT_TRUE (menu.byId (1)->ticked);
    menu.answer (6);
    EXPECT_EQ (pad.driveShape(), 5);
    EXPECT_EQ (pad.driftStep, -1);
    EXPECT_EQ (p.shapeButton.getButtonText(), "DRIFT");

    p.rateButton.onClick();
    EXPECT_EQ (menu.items[0].text, "ONE TURN TAKES");
    menu.answer (4);
    EXPECT_EQ (p.rateButton.getButtonText(), "2 BARS");
}

// The menu's ids come in ranges: built-in templates from 1, the user's own from 1000, their
// deletions from 2000, and 3000 to save. Within a user range the offset is the place in the saved
// list.
TEST_F (PadPanel, TemplatesApplySaveAndDelete)
{
    auto& p = *panel;
    // Starts from an empty list, since the places checked below depend on what the file already
    // holds.
    ASSERT_TRUE (pad.writeUserTemplates ({}));
    p.templatesButton.onClick();
    EXPECT_EQ (menu.items[0].text, "PAD TEMPLATES");
    EXPECT_TRUE (menu.byId (1)->ticked);  // THE THREAD
    EXPECT_EQ (menu.byId (9)->text, "THAW   (CORNERS)");
    EXPECT_EQ (menu.byId (3000)->text, "SAVE THIS PAD AS A TEMPLATE...");
    EXPECT_EQ (menu.byId (1000), nullptr);

    menu.answer (5);
    EXPECT_EQ (said.back(), "PAD  |  RAIN");
    EXPECT_EQ (p.hintText().upToFirstOccurrenceOf ("   ", false, false), "RAIN");

    // Saving: trimmed and upper-cased, one entry per name, the newest last.
    for (const char* typed : { "  my pad ", "other", "My Pad" })
    {
        p.templatesButton.onClick();
        menu.answer (3000);
        ASSERT_TRUE (nameAnswer != nullptr);
        nameAnswer (1, typed);
    }
    EXPECT_EQ (said.back(), "PAD  |  SAVED AS MY PAD");
    EXPECT_EQ (pad.templateName(), "MY PAD");
    auto users = pad.userTemplates();
    ASSERT_EQ (users.size(), 2u);
    EXPECT_EQ (users[0].name, "OTHER");
    EXPECT_EQ (users[1].name, "MY PAD");
    EXPECT_EQ (users[1].t[0], getParamSpec (row::density).id);

    const auto before = said.size();
    // A blank name and a cancelled prompt both end silently: no status line and no new entry.
    nameAnswer (1, "   ");
    nameAnswer (0, "CANCELLED");
    EXPECT_EQ (said.size(), before);
    EXPECT_EQ (pad.userTemplates().size(), 2u);

    p.templatesButton.onClick();
    EXPECT_TRUE (menu.byId (1001)->ticked);
    EXPECT_EQ (menu.byId (2000)->sub, "DELETE ONE OF YOURS");
    // 2001 is the entry at place 1, MY PAD. OTHER keeps place 0, so it is still chosen by 1000
    // below.
    menu.answer (2001);
    EXPECT_EQ (said.back(), "PAD  |  TEMPLATE DELETED");
    EXPECT_EQ (pad.userTemplates().size(), 1u);
    EXPECT_EQ (pad.templateName(), "MY PAD");  // the pad's own name stays

    p.templatesButton.onClick();
    menu.answer (1000);
    EXPECT_EQ (said.back(), "PAD  |  OTHER");

    // Accented letters are upper-cased too.
    p.templatesButton.onClick();
    menu.answer (3000);
    nameAnswer (1, juce::String::fromUTF8 ("łódź čaj"));
    EXPECT_EQ (pad.templateName(), juce::String::fromUTF8 ("ŁÓDŹ ČAJ"));
    EXPECT_EQ (pad.userTemplates().back().name, juce::String::fromUTF8 ("ŁÓDŹ ČAJ"));
}

TEST_F (PadPanel, ATemplatesFileThatCannotBeWrittenSaysSoAndChangesNothing)
{
    auto& p = *panel;
    ASSERT_TRUE (pad.writeUserTemplates ({}));
    p.templatesButton.onClick();
    menu.answer (3000);
    nameAnswer (1, "KEPT");
    ASSERT_EQ (pad.userTemplates().size(), 1u);

    // A plain file where the product folder should be: nothing can be written there, even by
    // a superuser.
    p.templatesButton.onClick();
    // Copied because the next click replaces the recorded menu. It stands for a menu that was
    // opened while the file could still be written.
    auto deleteKept = menu.answer;
    const auto folder = pad.templatesFile.getParentDirectory();
    const auto aside = folder.getSiblingFile ("aside");
    ASSERT_TRUE (folder.moveFileTo (aside));
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    p.templatesButton.onClick();
    menu.answer (3000);
    nameAnswer (1, "LOST");
    EXPECT_EQ (said.back(), "PAD  |  THE TEMPLATES FILE COULD NOT BE WRITTEN  |  NOTHING SAVED");
    // The pad must not take the new name when the save failed, or it would claim a template that
    // is not in the file.
    EXPECT_EQ (pad.templateName(), "KEPT");
    deleteKept (2000);
    EXPECT_EQ (said.back(), "PAD  |  THE TEMPLATES FILE COULD NOT BE WRITTEN  |  NOTHING DELETED");

    // The plain file has to go first, because the real folder returns to the same path.
    ASSERT_TRUE (folder.deleteFile());
    ASSERT_TRUE (aside.moveFileTo (folder));
    ASSERT_EQ (pad.userTemplates().size(), 1u);
    EXPECT_EQ (pad.userTemplates()[0].name, "KEPT");
}

// The limit keeps the id ranges apart. With 1000 entries the last ids are 1999 and 2999; one more
// to choose would get 2000, the deletion of the first, and one more deletion would get 3000, the
// save command.
TEST_F (PadPanel, NoMoreThanAThousandUserTemplatesAreListed)
{
    std::vector<vorn::pad::Template> many;
    for (int i = 0; i < 1005; ++i)
    {
        vorn::pad::Template t;
        t.name = "T" + juce::String (i);
        t.t = { getParamSpec (row::size).id, {}, {}, {} };
        many.push_back (t);
    }
    ASSERT_TRUE (pad.writeUserTemplates (many));
    panel->templatesButton.onClick();
    EXPECT_NE (menu.byId (1999), nullptr);
    EXPECT_EQ (menu.byId (1999)->sub, "");
    EXPECT_NE (menu.byId (2999), nullptr);
    EXPECT_EQ (menu.byId (2999)->sub, "DELETE ONE OF YOURS");
    menu.answer (1999);
    EXPECT_EQ (pad.templateName(), "T999");
}

TEST_F (PadPanel, RandomPicksFourDistinctTargetsAndResetCentresTheDot)
{
    auto& p = *panel;
    // A fixed seed makes the draw the same on each run.
    p.random.setSeed (1234);
    p.randomButton.onClick();
    juce::StringArray ids;
    // Repeats are not added, so a count of four proves that the targets differ.
    for (int i = 0; i < 4; ++i)
        ids.addIfNotAlreadyThere (padTree()[juce::Identifier ("t" + juce::String (i))].toString());
    EXPECT_EQ (ids.size(), 4);
    juce::StringArray names;
    for (int i = 0; i < 4; ++i)
        names.add (p.targetName (pad.axisTarget (i)));
    EXPECT_EQ (said.back(), "PAD  |  RANDOM  |  " + names.joinIntoString (" / "));
    EXPECT_EQ (pad.templateName(), "");

    setCorners (true);
    // A random draw in CORNERS must leave the targets of AXES alone.
    const auto axesBefore = padTree()["t0"].toString();
    p.random.setSeed (99);
    p.randomButton.onClick();
    EXPECT_EQ (padTree()["t0"].toString(), axesBefore);
    EXPECT_TRUE (padTree().hasProperty ("d3"));
    EXPECT_NE (p.targetName (pad.cornerTarget (0)), "-");

    // RESET: the dot to the middle, Z and W to their targets' defaults (0 in CORNERS), DRIVE off.
    setCorners (false);
    pad.setDrive (true);
    setAxis (0, 0.9f); setAxis (2, 0.9f);
    // W loses its target, so the reset has no default for it and must use 0, while Z still goes to
    // its target's default.
    pad.set ("t3", juce::String());
    p.resetButton.onClick();
    EXPECT_EQ (axis (0), 0.5f);
    EXPECT_EQ (axis (1), 0.5f);
    EXPECT_NEAR (axis (2), pad.targetable[(size_t) pad.axisTarget (2)]->getDefaultValue(), 1e-5f);
    EXPECT_EQ (axis (3), 0.0f);
    EXPECT_FALSE (pad.isDriveOn());
    EXPECT_EQ (said.back(), "PAD  |  RESET  |  THE DOT IN THE MIDDLE, Z / W TO DEFAULT, DRIVE OFF");
    setCorners (true);
    setAxis (2, 0.9f);
    p.resetButton.onClick();
    EXPECT_EQ (axis (2), 0.0f);
}

TEST_F (PadPanel, EscClosesOnlyWithoutModifiersAndTheTrailFades)
{
    auto& p = *panel;
    using K = juce::KeyPress;
    // With no onClose set, the key is reported as not handled.
    EXPECT_FALSE (p.keyPressed (K (K::escapeKey)));  // nobody to ask yet
    int closes = 0;
    p.onClose = [&] { ++closes; };
    EXPECT_FALSE (p.keyPressed (K (K::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (p.keyPressed (K (K::returnKey)));
    EXPECT_TRUE (p.keyPressed (K (K::escapeKey)));
    p.closeButton.onClick();
    // One close from the plain Esc and one from the button; Shift with Esc and Return added none.
    EXPECT_EQ (closes, 2);

    // A dot's move is seen for at most 24 ticks, counting the one that recorded it.
    setAxis (0, 0.1f);
    int seen = 0;
    // Runs well past 24 ticks, so a trail that never faded would be counted too often. This is the
    // panel's own tick, not the fixture's.
    for (int t = 0; t < 40; ++t)
    {
        p.tick();
        const bool any = std::any_of (p.trail.begin(), p.trail.end(), [] (const auto& q) { return q.age < 1.0f; });
        seen += any ? 1 : 0;
    }
    EXPECT_EQ (seen, 24);
}

TEST_F (PadPanel, TheDotShowsTheHandAndAVeilShowsThePadIsOff)
{
    auto& p = *panel;
    setAxis (0, 0.5f); setAxis (1, 0.5f);
    // The snapshots are taken at scale 1, so panel coordinates are pixel coordinates. The checks
    // read a point 3 pixels right of and below the centre, which still lies within the dot.
    const auto dot = padPoint (0.5f, 0.5f).roundToInt();
    auto shot = [&] { return p.createComponentSnapshot (p.getLocalBounds(), true, 1.0f); };
    const auto s = style();

    EXPECT_TRUE (vorn::test::near (shot().getPixelAt (dot.x + 3, dot.y + 3), s.ink, 8));
    p.mouseDown (at (padPoint (0.5f, 0.5f)));
    EXPECT_TRUE (vorn::test::near (shot().getPixelAt (dot.x + 3, dot.y + 3), s.accent, 8));
    p.mouseUp (at ({}));

    // Off: the pad is veiled in the background colour; the dot shows through, dimmed.
    pad.set ("on", false);
    const auto veiled = shot().getPixelAt (dot.x + 3, dot.y + 3);
    // The veil covers the dot at 0xb2 / 255, about 70 percent. Each channel of the ink, 224, mixes
    // with the background's 16 to about 79, with a tolerance of 8.
    EXPECT_TRUE (vorn::test::near (veiled, s.ink.overlaidWith (s.background.withAlpha ((juce::uint8) 0xb2)), 8));
}

namespace
{

// The file's bytes; nothing for a FIFO, whose opening would wait for a writer.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    struct stat info {};
    // lstat does not follow links, so only a regular file at this very path is read. A missing
    // file gives an empty block as well.
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
        file.loadFileAsData (bytes);
    return bytes;
}

// Templates named T0 up to T(count - 1): a name tells its place in the list, and no two are the
// same.
std::vector<vorn::pad::Template> numbered (int count)
{
    std::vector<vorn::pad::Template> list;
    for (int i = 0; i < count; ++i)
    {
        vorn::pad::Template t;
        t.name = "T" + juce::String (i);
        t.t = { getParamSpec (row::size).id, {}, {}, {} };
        list.push_back (t);
    }
    return list;
}

// While it lives, this thread reads files as the user "nobody" when the tests run as the
// superuser, who may read every file: a file nobody may read is then one this thread cannot read.
// The folders from the templates' folder up to HOME are opened for "nobody" meanwhile.
struct ReadingAsNobody
{
    // Does nothing unless the tests run as the superuser. The modes are changed before the switch
    // of user, because afterwards this thread would lack the right to change them.
    explicit ReadingAsNobody (const juce::File& folder)
    {
        if (::geteuid() != 0)
            return;
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        // Climbs from the folder to HOME and takes in HOME itself. Its parent fails both
        // conditions, which ends the loop.
        for (auto f = folder; f.isAChildOf (home) || f == home; f = f.getParentDirectory())
        {
            struct stat info {};
            ::stat (f.getFullPathName().toRawUTF8(), &info);
            // Keeps the old permission bits for the destructor. The templates folder is opened
            // fully, so that the unreadable file is what stops the save. Its parents gain just
            // what passing through needs: 0700 becomes 0711.
            modes.push_back ({ f, info.st_mode & 07777 });
            ::chmod (f.getFullPathName().toRawUTF8(), f == folder ? 0777 : (info.st_mode & 07777) | 0711);
        }
        ::setfsuid (65534);
    }
    ~ReadingAsNobody()
    {
        // setfsuid leaves the effective user id as it was, so this test takes the same branch as
        // the constructor's.
        if (::geteuid() != 0)
            return;
        ::setfsuid (0);
        // The thread has to be the superuser again by now, or these calls would be refused.
        for (const auto& [f, mode] : modes)
            ::chmod (f.getFullPathName().toRawUTF8(), mode);
    }

    std::vector<std::pair<juce::File, mode_t>> modes;
};

} // namespace

// A templates file that was not read whole is never written over: a save or a deletion says why
// it cannot, and every byte of the file stays as it was.
TEST_F (PadPanel, ATemplatesFileNotReadWholeIsNeverWrittenOver)
{
    auto& p = *panel;
    const auto file = pad.templatesFile;
    const auto folder = file.getParentDirectory();
    auto write = [file] (const std::vector<vorn::pad::Template>& list) { ASSERT_TRUE (vorn::pad::writeTemplates (file, list)); };

    struct Case
    {
        const char* what;
        // Puts the case's file in place. It runs after the old file is removed and before its
        // bytes are noted.
        std::function<void()> make;
        // The end of the expected status line, after the file's name.
        juce::String why;
        bool asNobody = false;
        bool offersDeletion = false;   // the menu lists what was read, so a deletion can be asked
    };
    const Case cases[] {
        { "a byte that is not UTF-8", [&] {
              write (numbered (3));
              auto bytes = bytesOf (file);
              auto* data = static_cast<char*> (bytes.getData());
              // The index points at the opening quote, so 2 further on is the digit 1 of T1. The
              // byte 0xff cannot occur in UTF-8. An index in characters serves as a byte offset
              // here because the text before it is plain ASCII.
              data[bytes.toString().indexOf ("\"T1\"") + 2] = (char) 0xff;
              file.replaceWithData (bytes.getData(), bytes.getSize()); },
          "IS NOT UTF-8 TEXT" },
        { "no permission to read it", [&] {
              write (numbered (3));
              ::chmod (file.getFullPathName().toRawUTF8(), 0); },
          "COULD NOT BE READ", true },
        { "1,500 templates", [&] { write (numbered (1500)); }, "HOLDS MORE THAN 1000 TEMPLATES", false, true },
        { "1,000 templates and a new name", [&] { write (numbered (1000)); }, "HOLDS 1000 TEMPLATES, THE MOST IT KEEPS" },
        { "a FIFO in its place", [&] { ::mkfifo (file.getFullPathName().toRawUTF8(), 0600); }, "IS NOT A FILE" },
        { "cut off", [&] {
              const auto text = vorn::pad::templatesText (numbered (3));
              // The cut falls just before the third name. T0 and T1 are still there in full, but
              // the XML is never closed, so the file must be refused rather than taken as a list
              // of two.
              file.replaceWithText (text.substring (0, text.indexOf ("\"T2\""))); },
          "IS DAMAGED" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder.createDirectory();
        // Clears what the case before left, which may be a FIFO or a file without permissions.
        file.deleteFile();
        c.make();
        const auto before = bytesOf (file);
        said.clear();
        {
            // Limited to this block, so the user and the folder modes are restored before the
            // results are checked.
            std::optional<ReadingAsNobody> nobody;
            if (c.asNobody)
                nobody.emplace (folder);
            p.templatesButton.onClick();
            menu.answer (3000);
            ASSERT_TRUE (nameAnswer != nullptr);
            nameAnswer (1, "NEW");
        }
        ASSERT_FALSE (said.empty());
        EXPECT_EQ (said.back(), "PAD  |  CANNOT SAVE  |  PAD TEMPLATES.XML " + c.why);
        // The refused save must not rename the pad, which still carries the template it started
        // with.
        EXPECT_EQ (pad.templateName(), "THE THREAD");

        if (c.offersDeletion)
        {
            p.templatesButton.onClick();
            ASSERT_NE (menu.byId (2000), nullptr);
            menu.answer (2000);
            EXPECT_EQ (said.back(), "PAD  |  CANNOT DELETE  |  PAD TEMPLATES.XML " + c.why);
        }

        ::chmod (file.getFullPathName().toRawUTF8(), 0600);
        // For the FIFO both byte blocks are empty and would match in any case, so its file type is
        // what shows that it is still there.
        struct stat info {};
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (S_ISFIFO (info.st_mode), c.why == "IS NOT A FILE");
        EXPECT_TRUE (bytesOf (file) == before) << "the file stays as it was";
    }
    file.deleteFile();

    // A full file still takes a template of a name it holds, in that one's place.
    write (numbered (1000));
    p.templatesButton.onClick();
    menu.answer (3000);
    nameAnswer (1, "T5");
    EXPECT_EQ (said.back(), "PAD  |  SAVED AS T5");
    // The old T5 is taken out and the new one added at the end, so the count stays at the limit
    // and T5 moves from the sixth place to the last.
    EXPECT_EQ (pad.userTemplates().size(), 1000u);
    EXPECT_EQ (pad.userTemplates().back().name, "T5");
}

// A press away from the thumb must not make the value jump; a drag then moves it by the distance
// covered.
TEST_F (PadPanel, TheDriveSizeSliderIsTakenWhereItsThumbIs)
{
    auto& size = panel->sizeSlider;
    // Sent synchronously, so the engine has the size before it is read on the next line.
    size.setValue (0.4, juce::sendNotificationSync);
    const float before = pad.driveSize();
    const auto track = size.getLookAndFeel().getSliderLayout (size).sliderBounds;
    const juce::Point<float> end ((float) size.getWidth() - 2.0f, (float) size.getHeight() / 2.0f);
    auto event = [&] (juce::Point<float> p)
    {
        // Each event names the same press position, so the slider measures the drag from there.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &size, &size, juce::Time::getCurrentTime(), end,
                                 juce::Time::getCurrentTime(), 1, false);
    };
    const double proportion = size.valueToProportionOfLength (size.getValue());
    size.mouseDown (event (end));
    EXPECT_FLOAT_EQ (pad.driveSize(), before) << "no jump on the press";
    size.mouseDrag (event (end.translated (-(float) track.getWidth() / 4.0f, 0.0f)));
    size.mouseUp (event (end.translated (-(float) track.getWidth() / 4.0f, 0.0f)));
    // The pointer goes back a quarter of the track, so the thumb's place drops by 0.25 from where
    // it was. A slider that jumped to the pointer would end near 0.75 instead.
    EXPECT_NEAR (size.valueToProportionOfLength (size.getValue()), proportion - 0.25, 0.02) << "the thumb follows the pointer";
}
