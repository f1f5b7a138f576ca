// The View menu against a given free area, the skin choice, and the keyboard: the undo keys and
// the Esc chain, one step back per press.
#include "MenusFixture.h"

#include "editor/EditorSettings.h"
#include "midimap/MidiMap.h"
#include "pad/PadEngine.h"
#include "support/MessageLoop.h"

using namespace vorn::tessiva;
using vorn::test::MenusFixture;

namespace
{
// In the order of the menu ids: id 10 is index 0 and id 18 is index 8.
const juce::StringArray sizeTexts { "50 %", "60 %", "70 %", "85 %", "100 %", "115 %", "130 %", "150 %", "175 %" };
}

class ViewMenu : public MenusFixture {};

TEST_F (ViewMenu, SizesAgainstTheFreeArea)
{
    auto& e = openRecorded();
    // largest is the last id still enabled; ticked is the id of the current size, or -1 where the
    // width matches none of them.
    struct Case { juce::Rectangle<int> free; int width; int largest; int ticked; };
    // The fit noted in the first case comes out when 64 px of the height are kept back: (875 - 64)
    // / 864 = 0.9387. The width has room to spare, so the height decides.
    const Case cases[] {
        { { 0, 0, 1440, 875 }, 1000, 13, 14 },   // fits 0.9387: 85 % the largest; 100 % is where it is
        { { 0, 0, 1440, 875 }, 939, 13, -1 },
        { {}, 1000, 18, 14 },                    // no screen known: everything
        { { 0, 0, 400, 300 }, 500, 10, 10 },     // too small even for 50 %: 50 % still offered
    };
    for (const auto& c : cases)
    {
        free = c.free;
        // The height follows the width at 864 to 1000: 939 gives 811.3, rounded to 811.
        e.setSize (c.width, juce::roundToInt (c.width * 0.864));
        e.showViewMenu();
        EXPECT_EQ (target, &e.skinKey);
        EXPECT_EQ (headers(), (std::vector<juce::String> { "SKIN", "SIZE  (or drag the bottom-right corner)" }));
        EXPECT_EQ (line (1)->text, "NOCHE");
        EXPECT_TRUE (line (1)->ticked);
        EXPECT_EQ (line (2)->text, "VORN");
        EXPECT_FALSE (line (2)->ticked);
        for (int id = 10; id <= 18; ++id)
        {
            const bool fits = id <= c.largest;
            // A size that is too big stays in the list, greyed and with the reason after it.
            EXPECT_EQ (line (id)->text, sizeTexts[id - 10] + (fits ? "" : "  (BIGGER THAN THIS SCREEN)")) << id;
            EXPECT_EQ (line (id)->enabled, fits) << id;
            // The tick follows the window and not the fit: in the first case 100 % is ticked
            // although it is greyed.
            EXPECT_EQ (line (id)->ticked, id == c.ticked) << id << " at " << c.width;
        }
    }
}

TEST_F (ViewMenu, ChosenSizeFitsTheScreenAndTheAskedOneIsRemembered)
{
    auto& e = openRecorded();
    struct Case { juce::Rectangle<int> free; int id; int w, h; double stored; };
    // The window gets the fitted size, the settings the asked one. In the first case 150 % is
    // asked for: the window stops at 1200 by 1037, since 1200 * 0.864 = 1036.8, while 1.5 is
    // stored. In the third, 500 by 432 is the 50 % floor.
    const Case cases[] {
        { { 0, 0, 1216, 1101 }, 17, 1200, 1037, 1.5 },   // fits 1.2
        { {}, 18, 1750, 1512, 1.75 },
        { { 0, 0, 300, 200 }, 14, 500, 432, 1.0 },      // the floor wins over the fit
        { { 0, 0, 3000, 3000 }, 13, 850, 734, 0.85 },
    };
    for (const auto& c : cases)
    {
        free = c.free;
        e.showViewMenu();
        choose (c.id);
        EXPECT_EQ (e.getWidth(), c.w);
        EXPECT_EQ (e.getHeight(), c.h);
        EXPECT_DOUBLE_EQ (e.settings->getDoubleValue ("scale"), c.stored);
    }
    const auto size = e.getBounds();
    e.showViewMenu();
    // Answer 0 is a menu closed without a choice.
    choose (0);
    EXPECT_EQ (e.getBounds(), size);
}

TEST_F (ViewMenu, SkinRepaintsInTheOtherPaletteAndIsStored)
{
    auto& e = openRecorded();
    const auto nocheMenu = e.look.findColour (juce::PopupMenu::backgroundColourId);
    e.showViewMenu();
    choose (2);
    EXPECT_EQ (currentSkin(), Skin::vorn);
    // The stored number is 0 for VORN and 1 for NOCHE; the default of -1 would show that nothing
    // was stored.
    EXPECT_EQ (e.settings->getIntValue ("skin", -1), 0);
    EXPECT_NE (e.look.findColour (juce::PopupMenu::backgroundColourId), nocheMenu) << "menus take the new palette";

    e.showViewMenu();
    EXPECT_TRUE (line (2)->ticked);
    EXPECT_FALSE (line (1)->ticked);
    choose (1);
    EXPECT_EQ (currentSkin(), Skin::space);
    EXPECT_EQ (e.settings->getIntValue ("skin", -1), 1);
    // An open pad panel is built again in the new palette; an open dock stays.
    e.toggleVornPad();
    // A copy, because choosing a skin replaces the panel it comes from.
    const auto nocheBackground = e.padPanel->style.background;
    e.showViewMenu();
    choose (2);
    // The panel is a new object by now, so it is read through the editor again, and the test stops
    // here if it was not rebuilt.
    ASSERT_NE (e.padPanel, nullptr);
    EXPECT_NE (e.padPanel->style.background, nocheBackground);
    EXPECT_EQ (e.padPanel->style.background, getPalette (Skin::vorn)[0]);
    e.toggleVornPad();
    e.toggleRandomDock();
    e.showViewMenu();
    choose (1);
    EXPECT_NE (e.randomDock, nullptr);
    // Stored at once: a new editor opens in it.
    EXPECT_EQ (vorn::tessiva::ui::openEditorSettings()->getIntValue ("skin", -1), 1);
}

// ---- keys

class Keys : public MenusFixture
{
protected:
    // One remembered change to undo.
    void step (float tone)
    {
        processor.beginStep (vorn::tessiva::ui::HistoryPanel::name ("TONE"));
        setRaw (row::tone, tone);
        // Writes the value into the tree now, while this step is the open one; the undo manager
        // records the change from there.
        processor.apvts.copyState();
    }
    float tone() const { return processor.raw[row::tone]->load(); }
};

TEST_F (Keys, UndoAndRedoShortcuts)
{
    auto& e = openRecorded();
    const int command = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier,
              alt = juce::ModifierKeys::altModifier;
    // Two steps, so that one undo lands on 500 and the following redo has 900 to go back to.
    step (500.0f);
    step (900.0f);

    // used is what keyPressed() returns: whether the editor took the key. toneAfter is the value
    // after this case, and each case goes on from the one before, so their order matters.
    struct Case { int key; int mods; bool used; float toneAfter; };
    const Case cases[] {
        { 'z', command, true, 500.0f },
        { 'Z', command | shift, true, 900.0f },
        { 'z', command, true, 500.0f },
        { 'y', command, true, 900.0f },
        { 'Y', command, true, 900.0f },            // nothing left to redo: still used
        { 'z', command | alt, false, 900.0f },
        { 'z', 0, false, 900.0f },
        { 'y', command | shift, false, 900.0f },
        { juce::KeyPress::escapeKey, shift, false, 900.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (e.keyPressed (juce::KeyPress (c.key, juce::ModifierKeys (c.mods), 0)), c.used) << c.key << " " << c.mods;
        // The tone passes through the parameter's range on its way, so half a unit of difference
        // is allowed.
        EXPECT_NEAR (tone(), c.toneAfter, 0.5f) << c.key << " " << c.mods;
    }
    EXPECT_NE (e.undoKey.getTooltip().indexOf ("Ctrl"), -1);
}

TEST_F (Keys, EscStepsBackOneThingPerPress)
{
    auto& e = openRecorded();
    const juce::KeyPress esc (juce::KeyPress::escapeKey);

    // Everything at once: a learn, the RANDOM dock, a map recording with REC armed, the frost,
    // the pad driving; then the RESET dock once RANDOM has gone. (Opening a dock ends a learn.)
    e.toggleRandomDock();
    processor.midiMap->learnTarget = row::tone;
    e.showMap (true);
    e.mapView.setRecord (true);
    e.mapView.recording = true;
    processor.engine.recordState = take::recording;
    processor.beginStep (vorn::tessiva::ui::HistoryPanel::name ("ESCARCHA  ON"));
    setRaw (row::freeze, 1.0f);
    auto& pad = *processor.padEngine;
    pad.set ("on", true);
    pad.setDrive (true);
    pad.setHold (true);
    // If the pad were not driving and holding from the start, its place in the chain would prove
    // nothing.
    ASSERT_TRUE (pad.isOn() && pad.isDriveOn() && pad.isHold());

    // status is the line after the press; after checks what the press did and, in places, sets up
    // the next one.
    struct Press { juce::String status; std::function<void()> after; };
    // The presses peel off one layer each: learn, RANDOM, RESET, the take, REC, the MAP, the
    // frost, the pad. Where a status repeats, that press said nothing and the older message still
    // stands.
    const Press presses[] {
        { "MIDI LEARN CANCELLED", [&] {
              EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);
              EXPECT_NE (e.randomDock, nullptr); } },
        { "MIDI LEARN CANCELLED", [&] {
              EXPECT_EQ (e.randomDock, nullptr);
              EXPECT_TRUE (e.mapView.recording);
              // Opened here so that the third press finds a dock to close before it gets to the
              // recording.
              e.toggleResetPanel(); } },
        { "MIDI LEARN CANCELLED", [&] { EXPECT_EQ (e.resetDock, nullptr); EXPECT_TRUE (e.mapView.recording); } },
        { "RECORD  |  STOPPED", [&] {
              EXPECT_EQ (processor.engine.recordCommand.load(), take::stopAndKeep);
              EXPECT_FALSE (e.mapView.recording);
              EXPECT_TRUE (e.mapView.recordArmed) << "REC stays armed";
              // Esc only gives the order to stop. The state is set by hand, so the next press
              // finds no take running and goes on to REC.
              processor.engine.recordState = take::idle; } },
        { "MAP  |  REC OFF", [&] { EXPECT_FALSE (e.mapView.recordArmed); EXPECT_TRUE (e.mapView.isVisible()); } },
        { "MAP  |  REC OFF", [&] { EXPECT_FALSE (e.mapView.isVisible()) << "back to the threads, silently"; } },
        { "ESCARCHA  |  THAWED  |  THE THREAD MOVES AGAIN", [&] {
              EXPECT_LT (processor.raw[row::freeze]->load(), 0.5f);
              // The thaw is a remembered step of its own, so it can be undone.
              EXPECT_EQ (lastStep(), "ESCARCHA  OFF");
              EXPECT_TRUE (pad.isDriveOn()); } },
        { "WXYZ  |  DRIVE AND HOLD OFF", [&] { EXPECT_FALSE (pad.isDriveOn()); EXPECT_FALSE (pad.isHold()); } },
        { "WXYZ  |  DRIVE AND HOLD OFF", [] {} },   // nothing left: shows nothing new, still used
    };
    for (const auto& p : presses)
    {
        // The key counts as used on each press, the last one included, when there is nothing left
        // to step back from.
        EXPECT_TRUE (e.keyPressed (esc));
        EXPECT_EQ (e.status(), p.status);
        p.after();
    }
}

TEST_F (Keys, WayBackCancelsALearnInItsOwnWordsAndTheHeaderKeysUndo)
{
    auto& e = openRecorded();
    processor.midiMap->learnTarget = row::tone;
    // With true, a pending learn is cancelled and the line says so. The call with false below
    // finds no learn and leaves the message alone.
    e.wayBack (true);
    EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);
    EXPECT_EQ (e.status(), "MIDI LEARN  |  CANCELLED");
    e.say ("BEFORE");
    e.wayBack (false);
    EXPECT_EQ (e.status(), "BEFORE");

    step (700.0f);
    e.undoKey.triggerClick();
    // The header keys post their clicks as well, so messages have to run before the tone is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_NE (tone(), 700.0f);
    e.redoKey.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_NEAR (tone(), 700.0f, 0.5f);
    EXPECT_EQ (e.status(), "BEFORE") << "no message of their own";
}

TEST_F (Keys, EscClosesThePadPanelHistoryAndTheCreditsOneAtATime)
{
    auto& e = openRecorded();
    const juce::KeyPress esc (juce::KeyPress::escapeKey);
    // isOpen looks at the editor anew each time, because two of these panels exist only while they
    // are open.
    struct Overlay { const char* name; std::function<void()> open; std::function<bool()> isOpen; };
    const Overlay overlays[] {
        { "pad", [&] { e.toggleVornPad(); }, [&] { return e.padPanel != nullptr; } },
        { "history", [&] { e.toggleHistory(); }, [&] { return e.historyPanel != nullptr; } },
        { "credits", [&] { e.openThanks(); }, [&] { return e.thanksPage.isVisible(); } },
    };
    // The frost lies beneath the overlays in the Esc chain. It stays on through all three rounds,
    // so a press that went one layer too far would thaw it.
    setRaw (row::freeze, 1.0f);
    for (const auto& o : overlays)
    {
        o.open();
        ASSERT_TRUE (o.isOpen()) << o.name;
        e.say ("BEFORE");
        EXPECT_TRUE (e.keyPressed (esc));
        // Lets posted messages run first, so a close that finishes through the message loop counts
        // too.
        vorn::test::pumpMessages (20);
        EXPECT_FALSE (o.isOpen()) << o.name;
        EXPECT_GT (processor.raw[row::freeze]->load(), 0.5f) << "one thing per press: the frost stays";
    }
}
