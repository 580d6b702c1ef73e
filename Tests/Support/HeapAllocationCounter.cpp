/*
 * Replaces the C allocation functions with wrappers that forward to glibc's exported __libc_
 * functions and count the calls made by one thread while a ScopedHeapAllocationCounter lives. The
 * constructor records the thread and resets the count before publishing the flag with release
 * ordering, which pairs with the acquire load in noteAllocation so the thread id is seen before
 * counting starts. Under AddressSanitizer or ThreadSanitizer the wrappers are left out and the
 * counter always reports zero.
 */
#include "HeapAllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <pthread.h>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)

ScopedHeapAllocationCounter::ScopedHeapAllocationCounter() = default;
ScopedHeapAllocationCounter::~ScopedHeapAllocationCounter() = default;
// Callers must check isCounting() before trusting a zero count.
long ScopedHeapAllocationCounter::getCount() const  { return 0; }
bool ScopedHeapAllocationCounter::isCounting()      { return false; }

#else

namespace
{
    // Plain globals, not thread_local: the allocator runs before thread-local storage exists.
    std::atomic<bool> counting { false };
    std::atomic<long> allocations { 0 };
    // Written only by the constructor; the flag guards reading it.
    pthread_t countingThread;

    // Each call counts once, whatever its size; free is never counted.
    void noteAllocation() noexcept
    {
        if (counting.load (std::memory_order_acquire) && pthread_equal (pthread_self(), countingThread))
            allocations.fetch_add (1, std::memory_order_relaxed);
    }
}

// glibc's own allocator under the names it exports for replacements like this one.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();

        // The alignment must be a power of two and a multiple of the pointer size: on a 64-bit
        // build 16 passes, while 4 and 24 both fail.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22;   // EINVAL

        *result = __libc_memalign (alignment, size);
        // A null result for a zero size still counts as success.
        return *result != nullptr || size == 0 ? 0 : 12;   // ENOMEM
    }

    void free (void* pointer)
    {
        __libc_free (pointer);
    }
}

ScopedHeapAllocationCounter::ScopedHeapAllocationCounter()
{
    countingThread = pthread_self();
    // Only one counter works at a time: a second one resets the shared count, and whichever ends
    // first stops counting for both.
    allocations = 0;
    counting.store (true, std::memory_order_release);
}

ScopedHeapAllocationCounter::~ScopedHeapAllocationCounter()
{
    counting.store (false, std::memory_order_release);
}

long ScopedHeapAllocationCounter::getCount() const  { return allocations.load(); }
bool ScopedHeapAllocationCounter::isCounting()      { return true; }

#endif
