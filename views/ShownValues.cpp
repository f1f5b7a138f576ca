/*
 * Reads one row's value from the processor with relaxed atomic loads, clamping the row into the
 * table.
 */
#include "views/ShownValues.h"

#include "processor/VornTessivaProcessor.h"

namespace vorn::tessiva::ui
{

float rawValue (const VornTessivaProcessor& processor, int row)
{
    return processor.raw[(size_t) juce::jlimit (0, kNumParams - 1, row)]->load (std::memory_order_relaxed);
}

float shownValue (const VornTessivaProcessor& processor, int row, std::uint32_t nowMs)
{
    // The unsigned difference stays right when the millisecond counter wraps, so a block played
    // just before the wrap still counts as recent.
    const auto heard = processor.lastAudioMs.load (std::memory_order_relaxed);
    // A stamp of 0 means no block has run yet.
    if (heard != 0 && nowMs - heard <= 399u)
        return processor.shown[(size_t) juce::jlimit (0, kNumParams - 1, row)].load (std::memory_order_relaxed);
    return rawValue (processor, row);
}

} // namespace vorn::tessiva::ui
