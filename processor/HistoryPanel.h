#pragma once

#include <juce_core/juce_core.h>

namespace vorn::tessiva::ui
{

// The HISTORY panel. Its undo-step naming lives here so that the processor and every view name
// their steps one way: the label, U+001F, then the wall-clock milliseconds since 1970.
class HistoryPanel
{
public:
    static juce::String name (const juce::String& label);
    static juce::String labelOf (const juce::String& transactionName);
};

} // namespace vorn::tessiva::ui
