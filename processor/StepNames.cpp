/*
 * Builds undo step names that carry their creation time behind a separator, and recovers the label
 * from such a name.
 */
#include "processor/StepNames.h"

#include <chrono>

namespace vorn::tessiva::ui
{

static constexpr juce::juce_wchar kStepSeparator = 0x1f;

juce::String HistoryPanel::name (const juce::String& label)
{
    using namespace std::chrono;
    const auto ms = (juce::int64) duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
    return label + juce::String::charToString (kStepSeparator) + juce::String (ms);
}

juce::String HistoryPanel::labelOf (const juce::String& transactionName)
{
    // A name without the separator is taken whole, and an empty label reads as CHANGE.
    const int cut = transactionName.indexOfChar (kStepSeparator);
    const auto head = cut < 0 ? transactionName : transactionName.substring (0, cut);
    return head.isEmpty() ? juce::String ("CHANGE") : head;
}

} // namespace vorn::tessiva::ui
