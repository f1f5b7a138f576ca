#pragma once

// Counts the bytes the whole test process holds on the heap (every malloc, calloc, realloc and
// aligned form, so also JUCE's buffers, which bypass operator new), across all threads, with
// the highest count seen since a ScopedHeapPeak was made.

#include <cstddef>

namespace vorn::test
{

// False in a build whose allocator cannot be watched; tests that need the counts then skip.
bool heapBytesCounted() noexcept;

// Bytes allocated and not yet freed, by the allocator's own sizes.
std::size_t heapBytesNow() noexcept;

class ScopedHeapPeak
{
public:
    ScopedHeapPeak() noexcept;

    ScopedHeapPeak (const ScopedHeapPeak&) = delete;
    ScopedHeapPeak& operator= (const ScopedHeapPeak&) = delete;

    // The most bytes held at any moment since construction, above what was held then.
    std::size_t peakAboveStart() const noexcept;
    // What is held now above what was held at construction (0 when less is held).
    std::size_t heldAboveStart() const noexcept;

private:
    std::size_t atStart;
};

} // namespace vorn::test
