/*
 * Opens and closes what lies over the canvas, and keeps the keyboard focus and a waiting MIDI
 * learn in step with it. A toggle destroys its panel if there is one; otherwise it clears the way
 * through wayBack and closeOverlaysBut, builds the panel, wires its callbacks and lays the canvas
 * out again. The owning pointer is itself the open state, so null means closed. The credits page
 * works differently: it is a member that is shown and hidden rather than rebuilt, and it is
 * stopped before it is hidden.
 */
#include "editor/VornTessivaEditor.h"

#include "look/Legible.h"
#include "midimap/MidiMap.h"
#include "processor/VornTessivaProcessor.h"

// The overlays over the canvas: the pad panel, HISTORY and the credits page. At most one overlay shows at a
// time; one asks to close from inside its own callbacks, so the close is posted and carried out
// once those have returned, and only if the editor and the overlay are still there.

using namespace vorn::tessiva;

void VornTessivaEditor::setUpOverlays()
{
    nameSpot.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    nameSpot.setTooltip ("THANK YOU: the people behind this");
    nameSpot.onClick = [this] { openThanks(); };
    thanksPage.onClose = [this] { closeThanks(); };
    historyKey.onClick = [this] { toggleHistory(); };
    padKey.onClick = [this] { toggleVornPad(); };
    // The exchange takes the learn target and disarms it in one step. A target of 0 or more means
    // a learn was waiting, so a second call finds -1 and returns false.
    cancelMidiLearn = [this] { return proc.midiMap->learnTarget.exchange (-1) >= 0; };
}

void VornTessivaEditor::wayBack (bool closeCredits)
{
    if (cancelMidiLearn && cancelMidiLearn())
        say ("MIDI LEARN  |  CANCELLED");

    if (! closeCredits)
    {
        // So the next Esc reaches the editor.
        if (isShowing())
            grabKeyboardFocus();
    }
    else if (thanksPage.isVisible() && thanksPage.onClose)
    {
        // With the callback from setUpOverlays this ends in closeThanks, which hands the focus to
        // the editor; an overlay that is opening takes it afterwards.
        thanksPage.onClose();
    }
}

void VornTessivaEditor::closePanels()
{
    if (historyPanel != nullptr)
        toggleHistory();
    if (padPanel != nullptr)
        toggleVornPad();
}

void VornTessivaEditor::closeOverlaysBut (const void* keep)
{
    // The overlay to keep is named by the address of the member pointer, not of the panel, so the
    // comparison also works before that panel has been built. The null checks matter because a
    // toggle called on a closed overlay would open it.
    if (keep != &historyPanel && historyPanel != nullptr)
        toggleHistory();
    if (keep != &randomDock && randomDock != nullptr)
        toggleRandomDock();
    if (keep != &resetDock && resetDock != nullptr)
        toggleResetPanel();
    if (keep != &padPanel && padPanel != nullptr)
        toggleVornPad();
}

// ---- the pad panel

vorn::pad::Style VornTessivaEditor::padStyle()
{
    const auto& p = getPalette (currentSkin());
    vorn::pad::Style style;
    style.title = "WXYZ";
    style.background = p[0];
    style.surface = p[3];
    style.ink = p[8];
    style.dim = vorn::legible::reach (p[7], p[1], 5.0f);
    style.accent = p[9];
    style.edge = p[6];
    style.font = [] (float height) { return LookAndFeel::font (height); };
    style.painter = [] (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title)
    {
        LookAndFeel::drawPanel (g, bounds, 3.0f, title, true);
    };
    return style;
}

void VornTessivaEditor::toggleVornPad()
{
    if (padPanel != nullptr)
    {
        padPanel.reset();
        // Set without notification, since a click callback would lead straight back into this
        // toggle.
        padKey.setToggleState (false, juce::dontSendNotification);
        wayBack (false);
        return;
    }

    wayBack (true);
    closeOverlaysBut (&padPanel);

    auto learn = [this] (std::vector<int> axes, const juce::String& label, juce::Component* at)
    {
        std::vector<int> targets;
        // Axes become MIDI targets by a fixed offset: axes 0 and 2 give targets 75 and 77.
        for (int a : axes)
            targets.push_back (75 + a);
        if (onMidiMenuFor)
            onMidiMenuFor (targets, label, at);
    };
    padPanel = std::make_unique<vorn::pad::Panel> (*proc.padEngine, padStyle(), learn,
                                                   [this] (const juce::String& text) { say (text); });
    padPanel->onClose = closeLater (&VornTessivaEditor::padPanel, &VornTessivaEditor::toggleVornPad);

    // Made visible before it has a parent, because addChildComponent leaves the visible flag as it
    // finds it. The focus comes after the layout, and only while the editor is on screen, as a
    // component that is not showing cannot take it.
    padPanel->setVisible (true);
    content.addChildComponent (*padPanel);
    padKey.setToggleState (true, juce::dontSendNotification);
    layoutContent();
    if (isShowing())
        padPanel->grabKeyboardFocus();
}

// ---- HISTORY

void VornTessivaEditor::toggleHistory()
{
    if (historyPanel != nullptr)
    {
        historyPanel.reset();
        historyKey.setToggleState (false, juce::dontSendNotification);
        wayBack (false);
        return;
    }

    wayBack (true);
    closeOverlaysBut (&historyPanel);

    historyPanel = std::make_unique<ui::HistoryPanel::View> (proc.undoManager);
    historyPanel->onClose = closeLater (&VornTessivaEditor::historyPanel, &VornTessivaEditor::toggleHistory);
    historyPanel->say = [this] (const juce::String& text) { say (text); };

    historyPanel->setVisible (true);
    content.addChildComponent (*historyPanel);
    if (isShowing())
        historyPanel->grabKeyboardFocus();
    historyKey.setToggleState (true, juce::dontSendNotification);
    layoutContent();
}

// ---- the credits

void VornTessivaEditor::openThanks()
{
    if (randomDock != nullptr)
        toggleRandomDock();
    if (resetDock != nullptr)
        toggleResetPanel();
    // All closing is done before the page appears: each panel that closes gives the focus to the
    // editor, and the page must be the last to take it.
    closePanels();

    if (thanksPage.getParentComponent() != &content)
        content.addChildComponent (thanksPage);
    // A fallback for a page that reaches this point without a callback, so that it can still be
    // closed.
    if (! thanksPage.onClose)
        thanksPage.onClose = [this] { thanksPage.stop(); thanksPage.setVisible (false); };

    thanksPage.setBounds (content.getLocalBounds());
    thanksPage.setVisible (true);
    thanksPage.restart();
    thanksPage.toFront (true);
    if (thanksPage.isShowing())
        thanksPage.grabKeyboardFocus();
}

void VornTessivaEditor::closeThanks()
{
    thanksPage.stop();
    thanksPage.setVisible (false);
    if (isShowing())
        grabKeyboardFocus();
}
