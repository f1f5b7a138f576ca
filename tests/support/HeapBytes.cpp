// Watches the C allocator of the test binary. In a plain build the binary defines malloc and
// its relatives itself (glibc lets a program do so) and forwards them to glibc's own entry
// points; under a sanitizer, which owns malloc, its allocation hooks count instead.
#include "support/HeapBytes.h"

#include <atomic>
#include <cerrno>

#include <malloc.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define VORN_SANITIZED_HEAP 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VORN_SANITIZED_HEAP 1
#endif

namespace
{
std::atomic<std::size_t> live { 0 };
std::atomic<std::size_t> highest { 0 };

inline void added (std::size_t bytes) noexcept
{
    const auto now = live.fetch_add (bytes, std::memory_order_relaxed) + bytes;
    auto seen = highest.load (std::memory_order_relaxed);
    while (now > seen && ! highest.compare_exchange_weak (seen, now, std::memory_order_relaxed))
    {
    }
}

inline void removed (std::size_t bytes) noexcept
{
    live.fetch_sub (bytes, std::memory_order_relaxed);
}
} // namespace

#if VORN_SANITIZED_HEAP

// The sanitizers' allocator interface, declared here: GCC installs no header for it.
extern "C"
{
int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t), void (*) (const volatile void*));
std::size_t __sanitizer_get_allocated_size (const volatile void*);
}

namespace
{
void onMalloc (const volatile void* p, std::size_t) { added (__sanitizer_get_allocated_size (p)); }
void onFree (const volatile void* p) { removed (__sanitizer_get_allocated_size (p)); }

const bool hooked = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
} // namespace

namespace vorn::test
{
bool heapBytesCounted() noexcept { return hooked; }
} // namespace vorn::test

#else

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
void __libc_free (void*);
}

namespace
{
inline void* noted (void* p) noexcept
{
    if (p != nullptr)
        added (malloc_usable_size (p));
    return p;
}

inline bool isPowerOfTwo (std::size_t n) noexcept { return n != 0 && (n & (n - 1)) == 0; }
} // namespace

extern "C"
{
void* malloc (std::size_t size) noexcept { return noted (__libc_malloc (size)); }
void* calloc (std::size_t count, std::size_t size) noexcept { return noted (__libc_calloc (count, size)); }
void* memalign (std::size_t alignment, std::size_t size) noexcept { return noted (__libc_memalign (alignment, size)); }
void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { return noted (__libc_memalign (alignment, size)); }
void* valloc (std::size_t size) noexcept { return noted (__libc_valloc (size)); }
void* pvalloc (std::size_t size) noexcept { return noted (__libc_pvalloc (size)); }

int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
{
    if (! isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
        return EINVAL;
    void* p = noted (__libc_memalign (alignment, size));
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void free (void* p) noexcept
{
    if (p != nullptr)
        removed (malloc_usable_size (p));
    __libc_free (p);
}

void* realloc (void* p, std::size_t size) noexcept
{
    const std::size_t before = p != nullptr ? malloc_usable_size (p) : 0;
    void* moved = __libc_realloc (p, size);
    // A failed resize leaves the old block as it was; a resize to nothing frees it.
    if (moved == nullptr)
    {
        if (size == 0)
            removed (before);
        return nullptr;
    }
    removed (before);
    return noted (moved);
}
}

namespace vorn::test
{
bool heapBytesCounted() noexcept { return true; }
} // namespace vorn::test

#endif

namespace vorn::test
{

std::size_t heapBytesNow() noexcept { return live.load (std::memory_order_relaxed); }

ScopedHeapPeak::ScopedHeapPeak() noexcept : atStart (live.load (std::memory_order_relaxed))
{
    highest.store (atStart, std::memory_order_relaxed);
}

std::size_t ScopedHeapPeak::peakAboveStart() const noexcept
{
    const auto peak = highest.load (std::memory_order_relaxed);
    return peak > atStart ? peak - atStart : 0;
}

std::size_t ScopedHeapPeak::heldAboveStart() const noexcept
{
    const auto now = live.load (std::memory_order_relaxed);
    return now > atStart ? now - atStart : 0;
}

} // namespace vorn::test
