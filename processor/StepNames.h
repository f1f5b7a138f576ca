#pragma once

#include <juce_core/juce_core.h>

namespace vorn::tessiva::ui
{

// How undo steps are named, one way for the processor and every view: the label, U+001F, then
// the wall-clock milliseconds since 1970. The HISTORY panel shows the label and the time of day.
// The panel component itself is HistoryPanel::View (views/), so nothing here needs the views.
class HistoryPanel
{
public:
    static juce::String name (const juce::String& label);
    static juce::String labelOf (const juce::String& transactionName);

    class View;
};

} // namespace vorn::tessiva::ui
