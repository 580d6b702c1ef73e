#pragma once

#include <array>
#include <atomic>
#include <cstddef>

/** Hands complete values from one writer to one reader without locks.

    Three preallocated slots: the writer fills its own back slot and swaps it with
    the middle one; the reader swaps its front slot with the middle one only when
    the writer left something new there. Neither side waits for the other or
    allocates, and the reader never sees a value the writer is still filling.

    One writer at a time (serialise several writers yourself) and one reader at a
    time. */
template <typename Value>
class TripleBuffer
{
public:
    TripleBuffer() = default;

    explicit TripleBuffer (const Value& initial)
    {
        slots.fill (initial);
    }

    /** The writer's slot, to fill before publish(). */
    Value& back() noexcept { return slots[(std::size_t) backIndex]; }

    /** Makes the back slot the newest value and hands the writer a free slot. */
    void publish() noexcept
    {
        backIndex = middle.exchange (backIndex | freshFlag, std::memory_order_acq_rel) & indexMask;
    }

    /** Reader: takes the newest published value, if there is one since the last call.
        Returns true when front() changed. */
    bool acquire() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & freshFlag) == 0)
            return false;

        frontIndex = middle.exchange (frontIndex, std::memory_order_acq_rel) & indexMask;
        return true;
    }

    /** Reader: the value taken by the last acquire(). */
    const Value& front() const noexcept { return slots[(std::size_t) frontIndex]; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshFlag = 4;

    std::array<Value, 3> slots {};
    int backIndex = 0;                 // writer only
    std::atomic<int> middle { 1 };
    int frontIndex = 2;                // reader only
};
