#pragma once

/** Counts the heap allocations the current thread makes while it is alive: every
    malloc, calloc and realloc, and so every operator new and every JUCE container.
    Counting replaces the C allocator, which the sanitizers own in their builds: there
    it is not available and the count stays 0. */
class ScopedMallocCounter
{
public:
    ScopedMallocCounter();
    ~ScopedMallocCounter();

    long getCount() const;
    static bool isAvailable();

    ScopedMallocCounter (const ScopedMallocCounter&) = delete;
    ScopedMallocCounter& operator= (const ScopedMallocCounter&) = delete;
};
