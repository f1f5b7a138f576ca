#pragma once

#include "engine/Engine.h"
#include "engine/Sample.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn::tessiva
{

// The sounds the undo history keeps alive through its thread swaps, held to a byte budget of
// their own: a sound replaced on a thread lives as long as a step that can bring it back, so
// the oldest such steps go, whole, once the history would hold more. Message thread only.
class HistorySounds
{
public:
    static constexpr std::size_t kBudgetBytes = (std::size_t) 512 * 1024 * 1024;

    // What one swap step holds, registered for as long as the swap lives (the undo manager
    // deletes swaps it drops, whichever of the two goes first).
    class Hold
    {
    public:
        Hold() = default;
        Hold (Hold&&) noexcept = default;
        Hold& operator= (Hold&&) noexcept = default;
        ~Hold();

    private:
        friend class HistorySounds;
        struct Book;
        std::shared_ptr<Book> book;
        std::uint64_t id = 0;
    };

    HistorySounds();

    Hold hold (const juce::String& stepName, const Sample* before, const Sample* after);

    using OnThreads = std::array<const Sample*, Engine::kNumSlots>;

    // How many of the oldest undo steps must go so that the sounds the history holds, besides
    // those on the threads, fit the budget once a swap of `before` for `after` joins as the
    // newest step. `undoNewestFirst` names the undo steps as the undo manager lists them.
    // Steps that cannot be undone now (redo, or kept aside by the undo manager) count as newest.
    int stepsToDrop (const juce::StringArray& undoNewestFirst, const OnThreads& onThreads,
                     const Sample* before, const Sample* after) const;

    // True when a swap not among `undoNewestFirst` still holds sounds: a step that can only be
    // redone, or one the undo manager keeps aside after a new step was taken.
    bool holdsStepsOutside (const juce::StringArray& undoNewestFirst) const;

    // The bytes of the distinct sounds the history holds that are on no thread.
    std::size_t heldBytes (const OnThreads& onThreads) const;

    // A test may set a smaller budget.
    std::size_t budget = kBudgetBytes;

private:
    std::shared_ptr<Hold::Book> book;

    // Each swap's undo step, counted from the oldest, in the order the swaps were made.
    std::vector<int> places (const juce::StringArray& undoNewestFirst) const;
};

} // namespace vorn::tessiva
