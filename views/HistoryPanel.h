#pragma once

#include "processor/StepNames.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn::tessiva::ui
{

// The HISTORY overlay: every undo step, the ones that can be redone above, the present one
// marked NOW, the older ones below and OPENED at the bottom; a click on a row walks the undo
// manager there. The step names carry their label and time (HistoryPanel::name).
class HistoryPanel::View : public juce::Component,
                           private juce::ListBoxModel,
                           private juce::Timer
{
public:
    explicit View (juce::UndoManager&);
    ~View() override;

    // Reads both lists again; the list is refreshed only when they changed.
    void reload();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    // What a row shows: its label (NOW first on the present row) and its time of day.
    juce::String labelText (int row) const;
    juce::String timeText (int row) const;
    int presentRow() const noexcept { return redoNames.size(); }

    std::function<void()> onClose;
    std::function<void (const juce::String&)> say;

    juce::UndoManager& undoManager;
    juce::ListBox list;
    juce::TextButton closeKey { "CLOSE" };
    juce::StringArray undoNames, redoNames;

private:
    void timerCallback() override;
    // The step name a row stands for; empty for OPENED.
    juce::String nameOf (int row) const;
    // Scrolls the list so that NOW and as many of the steps above it as fit are in view.
    void showPresent();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (View)
};

} // namespace vorn::tessiva::ui
