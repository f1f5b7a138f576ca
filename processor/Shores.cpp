// Shores B to H: stored sets of control values, handed to the audio thread in normalised form,
// and changed only as undo steps.
#include "processor/VornTessivaProcessor.h"

#include "processor/StepNames.h"

#include <cmath>

using namespace vorn::tessiva;

namespace
{

// A shore change: puts `after`, and `before` again on undo.
struct ShoresSwap : juce::UndoableAction
{
    using Shores = VornTessivaProcessor::Shores;

    ShoresSwap (VornTessivaProcessor& owner, Shores beforeChange, Shores afterChange)
        : processor (owner), before (std::move (beforeChange)), after (std::move (afterChange)) {}

    bool perform() override { processor.putShores (after); return true; }
    bool undo() override { processor.putShores (before); return true; }

    VornTessivaProcessor& processor;
    Shores before, after;
};

} // namespace

void VornTessivaProcessor::putShores (const Shores& next)
{
    shores = next;

    for (int k = 1; k < vorn::vaiven::Ferry::kShores; ++k)
    {
        const auto& shore = next[(size_t) k];
        if (! shore)
        {
            ferry.handOver (k, nullptr);
            continue;
        }

        std::array<float, kNumParams> normalised {};
        for (int i = 0; i < kNumParams; ++i)
        {
            // The audio thread must never meet a value outside a row, or one that is no number.
            const auto& row = getParamSpec (i);
            const float value = shore->values[(size_t) i];
            const float held = std::isfinite (value) ? juce::jlimit (row.min, row.max, value) : row.def;
            normalised[(size_t) i] = params[(size_t) i]->convertTo0to1 (held);
        }
        ferry.handOver (k, normalised.data());
    }
}

void VornTessivaProcessor::changeShores (const Shores& next, const juce::String& label)
{
    beginStep (ui::HistoryPanel::name (label));
    undoManager.perform (new ShoresSwap (*this, shores, next));
}

void VornTessivaProcessor::addShoresReset()
{
    undoManager.perform (new ShoresSwap (*this, shores, Shores {}));
}
