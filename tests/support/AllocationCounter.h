#pragma once

// Counts heap allocations made on the current thread while a ScopedAllocationTrap is alive.
// The global operator new / delete of the test binary are replaced in AllocationCounter.cpp.

#include <cstddef>

namespace vorn::test
{

class ScopedAllocationTrap
{
public:
    ScopedAllocationTrap() noexcept;
    ~ScopedAllocationTrap() noexcept;

    ScopedAllocationTrap (const ScopedAllocationTrap&) = delete;
    ScopedAllocationTrap& operator= (const ScopedAllocationTrap&) = delete;

    // Allocations (every form of operator new) on this thread since the trap was armed.
    std::size_t count() const noexcept;
    // Deallocations of non-null pointers on this thread since the trap was armed.
    std::size_t frees() const noexcept;

private:
    std::size_t allocationsAtStart, freesAtStart;
    bool wasArmed;
};

} // namespace vorn::test
