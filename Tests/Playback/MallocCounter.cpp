/*
 * Counts heap allocations per thread by replacing malloc, calloc and realloc with wrappers. Each
 * wrapper bumps a thread-local counter while a ScopedMallocCounter is alive, then passes the call
 * on to glibc's internal allocator. Sanitizer builds skip the replacements and report the counter
 * as unavailable, so the count stays zero.
 */
#include "MallocCounter.h"

#include <cstddef>

namespace
{
    // Because this is thread_local, allocations made by other threads are never counted.
    thread_local bool counting = false;
    thread_local long allocations = 0;

    inline void noteAllocation() noexcept
    {
        if (counting)
            ++allocations;
    }
}

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)

bool ScopedMallocCounter::isAvailable() { return false; }

#else

bool ScopedMallocCounter::isAvailable() { return true; }

// glibc's own allocator under its exported internal names: the replacements below
// only count and pass every call on.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)                     { noteAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t count, std::size_t size)  { noteAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* p, std::size_t size)           { noteAllocation(); return __libc_realloc (p, size); }
    // Frees pass straight through, since only allocations are counted.
    void free (void* p)                                 { __libc_free (p); }
}

#endif

// The constructor resets the count, so each counter starts from zero on its thread.
ScopedMallocCounter::ScopedMallocCounter()  { allocations = 0; counting = true; }
ScopedMallocCounter::~ScopedMallocCounter() { counting = false; }
long ScopedMallocCounter::getCount() const  { return allocations; }
