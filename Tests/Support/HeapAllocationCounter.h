#pragma once

// Counts every heap allocation (malloc, calloc, realloc and the aligned forms,
// which JUCE's containers and operator new both end in) made by the current
// thread while a counter is alive. This test executable replaces the C
// allocation functions to feed it; builds with AddressSanitizer or
// ThreadSanitizer keep their own allocator, and there isCounting() is false.
class ScopedHeapAllocationCounter
{
public:
    ScopedHeapAllocationCounter();
    ~ScopedHeapAllocationCounter();

    long getCount() const;

    static bool isCounting();

    ScopedHeapAllocationCounter (const ScopedHeapAllocationCounter&) = delete;
    ScopedHeapAllocationCounter& operator= (const ScopedHeapAllocationCounter&) = delete;
};
