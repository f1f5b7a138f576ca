#include "editor/VornTessivaEditor.h"

#include "processor/VornTessivaProcessor.h"

// The overlays over the canvas: HISTORY and the credits page. At most one overlay shows at a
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
        thanksPage.onClose();
    }
}

void VornTessivaEditor::closePanels()
{
    if (historyPanel != nullptr)
        toggleHistory();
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
    if (closeRandomDock)
        closeRandomDock();
    if (closeResetDock)
        closeResetDock();

    historyPanel = std::make_unique<ui::HistoryPanel::View> (proc.undoManager);
    historyPanel->onClose = [safe = juce::Component::SafePointer<VornTessivaEditor> (this)]
    {
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr && safe->historyPanel != nullptr)
                safe->toggleHistory();
        });
    };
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
    if (closeRandomDock)
        closeRandomDock();
    if (closeResetDock)
        closeResetDock();
    closePanels();

    if (thanksPage.getParentComponent() != &content)
        content.addChildComponent (thanksPage);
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
