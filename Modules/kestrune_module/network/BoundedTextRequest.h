#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kestrune
{

/** One GET of a small text answer that cannot hang its caller for long:
    connecting is bounded, the whole request has a time limit, the answer a size
    limit, and another thread can cancel it at any moment without waiting. JUCE's
    own stream (curl on Linux) does the work, so https is checked as usual. Only
    the name lookup is beyond these bounds: curl waits for getaddrinfo when the
    request ends, whoever ends it. */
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

    /** Any thread, returning at once: a request under way gives up at its next
        read, and every later get returns at once. Ending curl's own work from
        here would wait for the network inside curl. */
    void cancel() noexcept { cancelled = true; }

private:
    const Limits limits;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (BoundedTextRequest)
};

} // namespace kestrune
