// The overlays over the canvas: HISTORY and the credits page, each closing the others and the docks.
#include "EditorFixture.h"

#include "look/Legible.h"
#include "processor/StepNames.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/Pictures.h"

using namespace vorn::tessiva;

namespace
{
// Drives an editor through the overlays that lie over its canvas and checks which are up, where
// they sit, what they put on the status line and how they go away. The tests work keys, toggles
// and close buttons, then read the editor's members directly. A panel that is asked to close from
// inside itself is destroyed later, so those tests pump messages before they expect null. Undo
// history is filled with do-nothing steps under chosen names. The picture tests at the end write
// PNG files and compare nothing, so a change in them shows just to someone who looks.
struct Nothing : juce::UndoableAction
{
    // The undo manager keeps an action when perform returns true, so true is what makes the step
    // appear in the history.
    bool perform() override { return true; }
    bool undo() override { return true; }
};

} // namespace

class Overlays : public vorn::test::EditorFixture
{
protected:
    // Which overlays are up, as a word each: what the matrix compares.
    VornTessivaEditor& openEditor() { return vorn::test::EditorFixture::open(); }

    juce::StringArray overlaysUp() const
    {
        juce::StringArray up;
        if (editor->randomDock != nullptr)
            up.add ("RANDOM");
        if (editor->resetDock != nullptr)
            up.add ("RESET");
        if (editor->historyPanel != nullptr)
            up.add ("HISTORY");
        if (editor->padPanel != nullptr)
            up.add ("PAD");
        // The credits page is a plain member that lives as long as the editor, so it is judged by
        // visibility where the others are judged by whether they exist.
        if (editor->thanksPage.isVisible())
            up.add ("CREDITS");
        return up;
    }

    // Four of these calls are toggles: asking for one that is already up closes it. A word that
    // matches none of the four falls through to the credits, so a misspelt name opens those.
    void openOverlay (const juce::String& which)
    {
        if (which == "HISTORY")
            editor->toggleHistory();
        else if (which == "PAD")
            editor->toggleVornPad();
        else if (which == "RANDOM")
            editor->toggleRandomDock();
        else if (which == "RESET")
            editor->toggleResetPanel();
        else
            editor->nameSpot.onClick();
    }
};

TEST_F (Overlays, HistoryOpensOverTheRightColumnAndClosesAgain)
{
    auto& e = openEditor();
    EXPECT_EQ (e.historyPanel, nullptr);
    e.historyKey.onClick();
    ASSERT_NE (e.historyPanel, nullptr);
    EXPECT_EQ (e.historyPanel->getParentComponent(), &e.content);
    EXPECT_EQ (e.historyPanel->getBounds(), juce::Rectangle<int> (656, 64, 320, 400));
    EXPECT_TRUE (e.historyPanel->isVisible());
    EXPECT_TRUE (e.historyKey.getToggleState());

    e.historyKey.onClick();
    EXPECT_EQ (e.historyPanel, nullptr);
    EXPECT_FALSE (e.historyKey.getToggleState());
}

TEST_F (Overlays, OpeningOneClosesEveryOther)
{
    const juce::StringArray all { "RANDOM", "RESET", "HISTORY", "PAD", "CREDITS" };
    for (const auto& first : all)
        for (const auto& then : all)
        {
            auto& e = openEditor();
            openOverlay (first);
            ASSERT_EQ (overlaysUp(), juce::StringArray (first));
            // A second toggle of the same panel would close it, so equal pairs skip the call and
            // expect the overlay to stay. CREDITS is the exception, as a click on the name while
            // the page is up must leave it up.
            if (first != then || first == "CREDITS")
                openOverlay (then);
            EXPECT_EQ (overlaysUp(), juce::StringArray (then)) << first << " then " << then;
            // The four keys must agree with what is up. For a pair ending in CREDITS all four
            // comparisons expect false, so the key of the overlay that was closed has to be
            // released too.
            EXPECT_EQ (e.historyKey.getToggleState(), then == "HISTORY");
            EXPECT_EQ (e.padKey.getToggleState(), then == "PAD");
            EXPECT_EQ (e.randomKey.getToggleState(), then == "RANDOM");
            EXPECT_EQ (e.resetKey.getToggleState(), then == "RESET");
        }
}

TEST_F (Overlays, OpeningOrClosingOneCancelsAPendingMidiLearn)
{
    auto& e = openEditor();
    processor.midiMap->learnTarget = 12;
    e.toggleHistory();
    EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);
    EXPECT_EQ (e.status(), "MIDI LEARN  |  CANCELLED");
    // The line is blanked so that the same message after the next toggle can only have come from
    // that toggle.
    e.say ({});
    processor.midiMap->learnTarget = 76;
    e.toggleHistory();
    EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);
    EXPECT_EQ (e.status(), "MIDI LEARN  |  CANCELLED");
    e.say ({});
    e.toggleVornPad();
    EXPECT_EQ (e.status(), "");  // nothing pending, nothing said
}

TEST_F (Overlays, TheCreditsCoverTheCanvasAndCloseOnTheirOwnRequest)
{
    auto& e = openEditor();
    e.toggleHistory();
    e.nameSpot.mouseUp (vorn::test::mouseAt (e.nameSpot, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (e.thanksPage.isVisible());  // a popup click is not an opening

    e.nameSpot.mouseUp (vorn::test::mouseAt (e.nameSpot, { 5, 5 }));
    EXPECT_EQ (e.historyPanel, nullptr);
    EXPECT_EQ (e.thanksPage.getParentComponent(), &e.content);
    EXPECT_EQ (e.thanksPage.getBounds(), juce::Rectangle<int> (0, 0, 1000, 864));
    EXPECT_EQ (e.thanksPage.timerInterval(), 33);
    EXPECT_EQ (e.thanksPage.elapsed, 0.0f);
    // JUCE paints children in index order, so the last child lies in front of the rest.
    EXPECT_EQ (e.content.getChildComponent (e.content.getNumChildComponents() - 1), &e.thanksPage);

    // Closing while the editor is not on screen takes no keyboard focus and does not fail.
    EXPECT_TRUE (e.thanksPage.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (e.thanksPage.isVisible());
    EXPECT_EQ (e.thanksPage.timerInterval(), 0);

    // Opened again, the fade starts over.
    e.thanksPage.elapsed = 7.0f;
    e.nameSpot.onClick();
    EXPECT_EQ (e.thanksPage.elapsed, 0.0f);
    EXPECT_TRUE (e.thanksPage.isVisible());
}

TEST_F (Overlays, ThePadPanelOpensWithTheSkinsColoursAndLearnsItsAxesAsTargets)
{
    auto& e = openEditor();
    std::vector<std::pair<std::vector<int>, juce::String>> menus;
    e.onMidiMenuFor = [&] (const std::vector<int>& targets, const juce::String& label, juce::Component*) { menus.emplace_back (targets, label); };
    e.padKey.onClick();
    ASSERT_NE (e.padPanel, nullptr);
    EXPECT_EQ (e.padPanel->getBounds(), juce::Rectangle<int> (150, 540, 700, 300));
    EXPECT_EQ (e.padPanel->getParentComponent(), &e.content);
    EXPECT_TRUE (e.padKey.getToggleState());

    const auto& p = getPalette (currentSkin());
    // This refers into the open panel, so it must not be used once the toggles below have
    // destroyed it.
    const auto& style = e.padPanel->style;
    EXPECT_EQ (style.title, "WXYZ");
    EXPECT_EQ (style.background, p[0]);
    EXPECT_EQ (style.surface, p[3]);
    EXPECT_EQ (style.ink, p[8]);
    EXPECT_EQ (style.dim, vorn::legible::reach (p[7], p[1], 5.0f));
    EXPECT_EQ (style.accent, p[9]);
    EXPECT_EQ (style.edge, p[6]);
    EXPECT_EQ (style.font (16.0f).getHeight(), LookAndFeel::font (16.0f).getHeight());

    // The panel speaks in axis numbers and the editor turns them into learn targets by adding 75,
    // so axes 0 and 2 become 75 and 77.
    e.padPanel->midiLearn ({ 0, 2 }, "TWO", e.padPanel.get());
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (menus[0].first, (std::vector<int> { 75, 77 }));
    EXPECT_EQ (menus[0].second, "TWO");

    e.padPanel->say ("PAD  |  RAIN");
    EXPECT_EQ (e.status(), "PAD  |  RAIN");

    // A new skin: the open panel is built again in its colours.
    currentSkin() = Skin::vorn;
    // The style is checked on a freshly built panel: the first toggle destroys the old one and the
    // second makes another with the skin now current.
    e.toggleVornPad();
    e.toggleVornPad();
    ASSERT_NE (e.padPanel, nullptr);
    EXPECT_EQ (e.padPanel->style.surface, getPalette (Skin::vorn)[3]);
    EXPECT_EQ (e.padPanel->style.title, "WXYZ");

    e.padKey.onClick();
    EXPECT_EQ (e.padPanel, nullptr);
    EXPECT_FALSE (e.padKey.getToggleState());
}

// Both presses happen before any message is delivered. The first must leave the panel alive for
// the second to reach it, and the second must not act as another toggle, which would open the pad
// again.
TEST_F (Overlays, ThePadClosesOnceHoweverOftenItsCloseIsPressed)
{
    auto& e = openEditor();
    e.toggleVornPad();
    e.padPanel->closeButton.onClick();
    e.padPanel->closeButton.onClick();
    EXPECT_NE (e.padPanel, nullptr);
    vorn::test::pumpMessages (50);
    EXPECT_EQ (e.padPanel, nullptr);
    EXPECT_FALSE (e.padKey.getToggleState());
}

TEST_F (Overlays, HistoryClosesOnceHoweverOftenItsCloseIsPressed)
{
    auto& e = openEditor();
    e.toggleHistory();
    ASSERT_NE (e.historyPanel, nullptr);
    // A copy of the callback is kept because the original dies with the panel, and it is called
    // again further down.
    auto close = e.historyPanel->onClose;
    e.historyPanel->closeKey.onClick();
    e.historyPanel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // Asked from inside the panel: it goes only once the panel's own call has returned.
    EXPECT_NE (e.historyPanel, nullptr);
    vorn::test::pumpMessages (50);
    EXPECT_EQ (e.historyPanel, nullptr);
    EXPECT_FALSE (e.historyKey.getToggleState());

    // A request arriving after the editor went does nothing.
    close();
    // The copied request was made while the editor still existed, but its work is deferred.
    // Destroying the editor before the pump makes that work arrive with no editor left, and `e`
    // must not be used from here on.
    editor.reset();
    vorn::test::pumpMessages (50);
}

TEST_F (Overlays, HistoryWalksTheProcessorsStepsAndSaysSoOnTheStatusLine)
{
    auto& e = openEditor();
    for (const char* label : { "TONE  2.1 kHz > 800 Hz", "SPRAY  10 % > 40 %" })
    {
        processor.beginStep (ui::HistoryPanel::name (label));
        processor.undoManager.perform (new Nothing());
    }
    e.toggleHistory();
    // Two steps give three rows, since the list also has a row for the state before the first of
    // them.
    ASSERT_EQ (e.historyPanel->getNumRows(), 3);
    // Row 0 is the newest state and row 2 the oldest, so this click undoes both steps and leaves
    // nothing to undo.
    e.historyPanel->listBoxItemClicked (2, vorn::test::mouseAt (*e.historyPanel, { 20, 60 }));
    EXPECT_EQ (e.status(), "UNDO  |  BACK 2 STEPS");
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (Overlays, AHistoryClickWithinTheEditorsPressAndReleaseRenamesNoStep)
{
    auto& e = openEditor();
    e.callLater = nullptr;
    for (const char* label : { "TONE  2.1 kHz > 800 Hz", "SPRAY  10 % > 40 %", "SIZE  80 ms > 200 ms" })
    {
        processor.beginStep (ui::HistoryPanel::name (label));
        processor.undoManager.perform (new Nothing());
    }
    const auto names = processor.undoManager.getUndoDescriptions();
    e.toggleHistory();
    auto& panel = *e.historyPanel;

    // Twice on the same row: the second press finds it selected no more and acts again.
    for (int round = 0; round < 2; ++round)
    {
        // With rows 24 high, y = 3 * 24 + 10 = 82 falls in the row at index 3, the state before
        // all three steps. The lookup returns the component that a real press would reach.
        auto* opened = panel.list.getComponentAt (30, 3 * 24 + 10);
        ASSERT_NE (opened, nullptr);
        const auto ev = vorn::test::mouseAt (*opened, { 30, 10 });
        // Each event reaches the row first and the editor right after, so the editor handles a
        // press and release of its own while the history is being moved.
        opened->mouseDown (ev);
        e.mouseDown (ev);
        opened->mouseUp (ev);
        e.mouseUp (ev);
        EXPECT_FALSE (processor.undoManager.canUndo()) << round;
        EXPECT_EQ (e.status(), "UNDO  |  BACK 3 STEPS");
        // All steps are redone so that the second round starts from the same place as the first,
        // and the list is reloaded to show them.
        while (processor.undoManager.canRedo())
            processor.undoManager.redo();
        panel.reload();
        EXPECT_EQ (processor.undoManager.getUndoDescriptions(), names) << round;
    }
}

TEST_F (Overlays, AnOpenOverlayLiesAboveVaivensPadControlsAndTakesEveryClickInsideIt)
{
    // PAD turned on before the panel opens, and while it is open (the timer lays the canvas out again).
    for (const bool padFirst : { true, false })
    {
        auto& e = openEditor();
        processor.padEngine->set ("on", true);
        if (padFirst)
            setRaw (row::vaivenPad, 1.0f);
        e.tick();
        e.toggleVornPad();
        if (! padFirst)
            setRaw (row::vaivenPad, 1.0f);
        e.tick();
        ASSERT_TRUE (e.padLayout);
        auto& panel = *e.padPanel;

        const int panelIndex = e.content.getIndexOfChildComponent (&panel);
        for (auto* child : e.content.getChildren())
        {
            if (child->isVisible() && child != &panel)
            {
                EXPECT_LT (e.content.getIndexOfChildComponent (child), panelIndex) << padFirst << " " << child->getName();
            }
        }

        // Where VAIVÉN's controls lie under the panel, a press finds the panel or one of its own.
        const juce::Component* covered[] { &e.padXBar, &e.padYBar, &e.crossingBox, &e.tideRateBox };
        for (auto* control : covered)
        {
            const auto under = control->getBounds().getIntersection (panel.getBounds());
            ASSERT_FALSE (under.isEmpty());
            // The bottom right corner of a rectangle lies just outside it, so one unit is taken
            // off both ways to get the last point inside.
            for (const auto p : { under.getCentre(), under.getTopLeft(), under.getBottomRight() - juce::Point<int> (1, 1) })
            {
                auto* hit = e.content.getComponentAt (p);
                EXPECT_TRUE (hit == &panel || panel.isParentOf (hit)) << padFirst << " at " << p.toString();
            }
        }

        // A press on the pad where the PAD X bar lies under it moves the dot, not VAIVÉN's PAD X.
        const auto padXBefore = processor.params[(size_t) row::vaivenPadX]->getValue();
        const auto xBefore = processor.padEngine->axes[0]->getValue();
        // With the panel at (150, 540) this canvas point is (510, 147) inside it, and the two
        // checks below make sure it lies on both the bar and the pad area.
        const juce::Point<int> onBoth (660, 687);
        ASSERT_TRUE (e.padXBar.getBounds().contains (onBoth));
        ASSERT_TRUE (panel.padArea.contains (onBoth - panel.getPosition()));
        auto* hit = e.content.getComponentAt (onBoth);
        ASSERT_NE (hit, nullptr);
        const auto at = hit->getLocalPoint (&e.content, onBoth).toFloat();
        // Where the press goes is the framework's hit test; the event goes to the component it found.
        const auto press = vorn::test::mouseAt (*hit, at);
        hit->mouseDown (press);
        EXPECT_EQ (hit, &panel) << padFirst;
        EXPECT_NE (processor.padEngine->axes[0]->getValue(), xBefore) << padFirst;
        hit->mouseUp (press);
        EXPECT_EQ (processor.params[(size_t) row::vaivenPadX]->getValue(), padXBefore);
        editor.reset();
    }
}

// Pictures of the overlays over the canvas, for a person to look at.
class OverlayPictures : public vorn::test::StandaloneEditorFixture {};

TEST_F (OverlayPictures, HistoryAndThePadInEachSkinAndTheCreditsFadingIn)
{
    // A fixed time zone keeps local times the same on whatever machine draws the pictures, and
    // tzset makes the C library read the new value.
    setenv ("TZ", "UTC", 1);
    tzset();
    auto& e = open();
    e.tick();
    const char* labels[] { "PRESET  MIST 04", "TONE  2.1 kHz > 800 Hz", "SPRAY  10 % > 40 %", "THREAD  2",
                           "ESCARCHA  ON", "ESCARCHA  OFF", "POSITION + 1 MORE", "ECHO  ON", "SPACE  PLATE",
                           "VAIVÉN  THE FERRY", "LFO 2  ON", "RANDOM  THREAD + DROPS" };
    for (const char* label : labels)
    {
        processor.beginStep (ui::HistoryPanel::name (juce::String::fromUTF8 (label)));
        processor.undoManager.perform (new Nothing());
    }
    processor.undoManager.undo();
    processor.undoManager.undo();
    e.toggleHistory();
    e.say ("UNDO  |  BACK 2 STEPS");
    for (auto [skin, name] : { std::pair { Skin::space, "history-noche.png" }, { Skin::vorn, "history-vorn.png" } })
    {
        currentSkin() = skin;
        e.look.applyColours();
        e.setSize (1000, 864);
        vorn::test::writePng (e.createComponentSnapshot (e.getLocalBounds()), name);
    }

    processor.padEngine->set ("drive", true);
    for (auto [skin, name] : { std::pair { Skin::space, "pad-noche.png" }, { Skin::vorn, "pad-vorn.png" } })
    {
        currentSkin() = skin;
        e.look.applyColours();
        // The pad is opened after the skin changes, so that it is built in its colours, and closed
        // at the end of the pass: left open, the next toggle would close it and the tick would go
        // through a null pointer.
        e.toggleVornPad();
        e.padPanel->tick();
        vorn::test::writePng (e.createComponentSnapshot (e.getLocalBounds()), name);
        e.toggleVornPad();
    }
    processor.padEngine->set ("drive", false);
    processor.padEngine->set ("corners", true);
    currentSkin() = Skin::space;
    e.look.applyColours();
    e.toggleVornPad();
    vorn::test::writePng (e.createComponentSnapshot (e.getLocalBounds()), "pad-noche-corners.png");

    e.nameSpot.onClick();
    for (auto [seconds, name] : { std::pair { 0.3f, "credits-0.3s.png" }, { 1.0f, "credits-1s.png" }, { 4.0f, "credits-4s.png" } })
    {
        e.thanksPage.elapsed = seconds;
        vorn::test::writePng (e.createComponentSnapshot (e.getLocalBounds()), name);
    }
}

TEST_F (OverlayPictures, ThePadOverVaivensPadAndHistoryAfterThirtyStepsAtBothSizes)
{
    setenv ("TZ", "UTC", 1);
    tzset();
    auto& e = open();
    e.setSize (1000, 864);
    setRaw (row::vaivenOn, 1.0f);
    setRaw (row::vaivenPad, 1.0f);
    e.tick();
    for (int i = 1; i <= 30; ++i)
    {
        processor.beginStep (ui::HistoryPanel::name ("TONE  " + juce::String (i) + " kHz > " + juce::String (i + 1) + " kHz"));
        processor.undoManager.perform (new Nothing());
    }
    for (int i = 0; i < 4; ++i)
        processor.undoManager.undo();

    for (auto [skin, name] : { std::pair { Skin::space, "noche" }, { Skin::vorn, "vorn" } })
    {
        currentSkin() = skin;
        e.look.applyColours();
        e.toggleVornPad();
        e.padPanel->tick();
        // The scale applies to the picture alone: the editor stays 1000 by 864, and at 1.75 the
        // image is 1750 by 1512.
        for (auto [scale, size] : { std::pair { 1.0f, "100" }, { 1.75f, "175" } })
            vorn::test::writePng (e.createComponentSnapshot (e.getLocalBounds(), true, scale),
                                  juce::String ("pad-over-vaiven-pad-") + name + "-" + size + ".png");
        // Opening HISTORY closes the pad, and the last toggle closes HISTORY, so the next skin
        // starts with both down.
        e.toggleHistory();
        for (auto [scale, size] : { std::pair { 1.0f, "100" }, { 1.75f, "175" } })
            vorn::test::writePng (e.createComponentSnapshot (e.getLocalBounds(), true, scale),
                                  juce::String ("history-30-steps-") + name + "-" + size + ".png");
        e.toggleHistory();
    }
}
