#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kestrune
{

/** One GET of a small text answer that cannot hang its caller: connecting is
    bounded, the whole request has a time limit, the answer a size limit, and
    another thread can cancel it at any moment. JUCE's own stream (curl on
    Linux) does the work, so https is checked as usual. */
class BoundedTextRequest
{
public:
    struct Limits
    {
        int connectionTimeoutMs = 3000;
        int totalTimeMs = 10000;
        int maximumBytes = 64 * 1024;
    };

    BoundedTextRequest() = default;
    explicit BoundedTextRequest (Limits limitsToUse) : limits (limitsToUse) {}

    /** Blocks the calling thread until the answer is in, and returns it; empty
        when the request failed, was cancelled or broke a limit. The answer's
        HTTP status is not looked at. */
    juce::String get (const juce::URL& url);

    /** Any thread: ends a request under way within about a second, and makes
        every later get return at once. */
    void cancel();

private:
    const Limits limits;
    std::atomic<bool> cancelled { false };

    // The stream under way, for cancel: set and cleared under the lock.
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE (BoundedTextRequest)
};

} // namespace kestrune
