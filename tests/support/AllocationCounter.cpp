// Replaces the global allocation functions of the test binary (all the usual forms, including
// aligned and nothrow) and counts calls on the current thread while a trap is armed.
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // Every replaced operator new goes through allocate or allocateAligned, and every operator
    // delete through release; these bump per-thread counters while trapArmed is set. The counters
    // are never reset: a trap remembers their values when it is built and reports the difference.
    // Being thread-local, they need no locking, but a trap must be built, read and destroyed on
    // the thread it measures.
    thread_local bool trapArmed = false;
    thread_local std::size_t allocations = 0;
    thread_local std::size_t deallocations = 0;

    inline void noteAllocation() noexcept
    {
        if (trapArmed)
            ++allocations;
    }

    inline void noteFree (void* p) noexcept
    {
        // Deleting null is legal and frees nothing, so it is not counted.
        if (trapArmed && p != nullptr)
            ++deallocations;
    }

    void* allocate (std::size_t size) noexcept
    {
        noteAllocation();
        // malloc (0) may return null, which the throwing forms would take for failure, so an empty
        // request asks for one byte.
        return std::malloc (size == 0 ? 1 : size);
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
    {
        // Counted before the attempt, so a request that fails still counts.
        noteAllocation();
        auto align = (std::size_t) alignment;
        // posix_memalign rejects alignments below the pointer size: with 8-byte pointers, a
        // request for 4 is raised to 8.
        if (align < sizeof (void*))
            align = sizeof (void*);
        void* p = nullptr;
        if (posix_memalign (&p, align, size == 0 ? 1 : size) != 0)
            return nullptr;
        return p;
    }

    // free accepts blocks from both malloc and posix_memalign, so aligned and plain deletes can
    // share this path.
    void release (void* p) noexcept
    {
        noteFree (p);
        std::free (p);
    }
}

namespace vorn::test
{

ScopedAllocationTrap::ScopedAllocationTrap() noexcept
    : allocationsAtStart (allocations), freesAtStart (deallocations), wasArmed (trapArmed)
{
    trapArmed = true;
}

// Restores the earlier state instead of clearing it, so an inner trap that ends leaves an outer
// one counting. Nested traps must therefore end in reverse order.
ScopedAllocationTrap::~ScopedAllocationTrap() noexcept { trapArmed = wasArmed; }

// If the counter stood at 5 when the trap was built and is now 8, this gives 3, including
// allocations made inside nested traps.
std::size_t ScopedAllocationTrap::count() const noexcept { return allocations - allocationsAtStart; }
std::size_t ScopedAllocationTrap::frees() const noexcept { return deallocations - freesAtStart; }

} // namespace vorn::test

void* operator new (std::size_t size)
{
    if (void* p = allocate (size)) return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size)
{
    if (void* p = allocate (size)) return p;
    throw std::bad_alloc();
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)
{
    if (void* p = allocateAligned (size, a)) return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    if (void* p = allocateAligned (size, a)) return p;
    throw std::bad_alloc();
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
