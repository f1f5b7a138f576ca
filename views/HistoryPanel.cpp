#include "views/HistoryPanel.h"

#include "engine/UpperCase.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/TextLine.h"

namespace vorn::tessiva::ui
{

namespace
{
// The steps that can be redone are drawn dimmed: they are the road not taken (yet).
juce::Colour redoColour()
{
    const auto& p = palette();
    return legible::reach (p[7].withAlpha ((juce::uint8) 0xff).interpolatedWith (p[1], 0.35f), p[1], 3.0f);
}

juce::Colour quietText()
{
    const auto& p = palette();
    return legible::reach (p[7], p[1], 5.0f);
}

juce::String steps (int n)
{
    return juce::String (n) + (n == 1 ? " STEP" : " STEPS");
}
} // namespace

HistoryPanel::View::View (juce::UndoManager& manager) : undoManager (manager)
{
    list.setModel (this);
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    // The panel keeps the keyboard, so Esc and Return reach it and not a child.
    list.setWantsKeyboardFocus (false);
    addAndMakeVisible (list);

    closeKey.getProperties().set ("style", "pill");
    closeKey.setTooltip ("Close HISTORY (ESC)");
    closeKey.setWantsKeyboardFocus (false);
    closeKey.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeKey);

    setWantsKeyboardFocus (true);
    reload();
    startTimer (200);
}

HistoryPanel::View::~View()
{
    stopTimer();
    list.setModel (nullptr);
}

void HistoryPanel::View::reload()
{
    const auto undo = undoManager.getUndoDescriptions();
    const auto redo = undoManager.getRedoDescriptions();
    if (undo == undoNames && redo == redoNames)
        return;

    undoNames = undo;
    redoNames = redo;
    list.updateContent();
    // Before the panel has a size there is nothing to scroll: its first layout shows NOW.
    if (list.getHeight() > 0)
        list.scrollToEnsureRowIsOnscreen (presentRow());
    list.repaint();
}

void HistoryPanel::View::showPresent()
{
    // NOW goes only as far down as it takes for the steps that can be redone to show above it.
    auto* view = list.getViewport();
    const int below = (presentRow() + 1) * list.getRowHeight() - view->getMaximumVisibleHeight();
    view->setViewPosition (view->getViewPositionX(), std::max (0, below));
}

void HistoryPanel::View::timerCallback()
{
    reload();
}

int HistoryPanel::View::getNumRows()
{
    return redoNames.size() + undoNames.size() + 1;
}

juce::String HistoryPanel::View::nameOf (int row) const
{
    const int r = redoNames.size(), u = undoNames.size();
    if (row < r)
        return redoNames[r - 1 - row];
    if (row < r + u)
        return undoNames[row - r];
    return {};
}

juce::String HistoryPanel::View::labelText (int row) const
{
    const int r = redoNames.size(), u = undoNames.size();
    const bool opened = row >= r + u;
    const auto label = opened ? juce::String ("OPENED") : upperCase (HistoryPanel::labelOf (nameOf (row)));
    return row == r ? "NOW   " + label : label;
}

juce::String HistoryPanel::View::timeText (int row) const
{
    const auto name = nameOf (row);
    const int cut = name.indexOfChar (0x1f);
    const auto stamp = cut < 0 ? (juce::int64) 0 : name.substring (cut + 1).getLargeIntValue();
    return stamp > 0 ? juce::Time (stamp).formatted ("%H:%M:%S") : juce::String();
}

void HistoryPanel::View::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const auto& p = palette();
    const int w = std::max (0, width - 4), h = std::max (0, height - 2);
    const int r = redoNames.size();

    if (row == r)
    {
        g.setColour (p.at (9, currentSkin() == Skin::vorn ? 0x38 : 0x29));
        g.fillRoundedRectangle (juce::Rectangle<float> (2.0f, 1.0f, (float) w, (float) h), 3.0f);
        g.setColour (p[9]);
        g.fillRect (2, 5, 2, h - 8);
    }

    const auto label = row == r ? p[8] : row < r ? redoColour() : p.at (8, 0xcc);
    g.setColour (label);
    g.setFont (LookAndFeel::font (13.5f));
    // A step's label may carry a preset's or a sound's name, which may be cut.
    lines::draw (g, labelText (row), juce::Rectangle<int> (12, 1, std::max (0, std::max (0, w - 20) - 64), h).toFloat(),
                 juce::Justification::centredLeft, true);

    g.setColour (row < r ? redoColour() : quietText());
    g.setFont (LookAndFeel::font (12.0f));
    lines::draw (g, timeText (row), juce::Rectangle<int> (10, 1, std::max (0, w - 16), h).toFloat(), juce::Justification::centredRight);
}

void HistoryPanel::View::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    const int r = redoNames.size();
    juce::String notice;
    if (row < r)
    {
        const int n = r - row;
        for (int i = 0; i < n; ++i)
            undoManager.redo();
        notice = "REDO  |  FORWARD " + steps (n);
    }
    else if (row > r)
    {
        const int m = row - r;
        for (int i = 0; i < m; ++i)
            undoManager.undo();
        notice = "UNDO  |  BACK " + steps (m);
    }

    // No row stays selected: a selected row would act on the release instead of the press, and
    // the editor names the step of a press at its release, which must then find nothing changed.
    list.deselectAllRows();
    reload();
    if (notice.isNotEmpty() && say)
        say (notice);
}

void HistoryPanel::View::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const auto area = getLocalBounds().toFloat();
    g.setColour (p.at (0, 0xf5));
    g.fillRoundedRectangle (area, 3.0f);
    LookAndFeel::drawPanel (g, area, 3.0f, "HISTORY", true);

    g.setColour (quietText());
    g.setFont (LookAndFeel::font (12.0f));
    lines::draw (g, "CLICK A STEP TO GO THERE", juce::Rectangle<int> (16, getHeight() - 36, getWidth() - 120, 24).toFloat(),
                 juce::Justification::centredLeft);
}

bool HistoryPanel::View::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}

void HistoryPanel::View::resized()
{
    const int w = getWidth(), h = getHeight();
    list.setBounds (12, 40, std::max (0, w - 24), std::max (0, h - 84));
    closeKey.setBounds (w - 92, h - 36, 76, 24);
    showPresent();
}

} // namespace vorn::tessiva::ui
