#include "BoundedTextRequest.h"

namespace kestrune
{

namespace
{
    // Small reads, so that the time limit and a cancellation are looked at often
    // even while a server trickles its answer.
    constexpr int readChunkBytes = 256;
}

juce::String BoundedTextRequest::get (const juce::URL& url)
{
    if (cancelled)
        return {};

    juce::WebInputStream stream (url, false);
    stream.withConnectionTimeout (limits.connectionTimeoutMs);

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limits.totalTimeMs;

    if (! stream.connect (nullptr))
        return {};

    juce::MemoryOutputStream answer;
    char buffer[readChunkBytes];

    for (;;)
    {
        if (cancelled || juce::Time::getMillisecondCounter() > deadline)
            return {};

        const auto bytesRead = stream.read (buffer, readChunkBytes);

        if (bytesRead <= 0)
            break;

        if ((int) answer.getDataSize() + bytesRead > limits.maximumBytes)
            return {};

        answer.write (buffer, (size_t) bytesRead);
    }

    return cancelled ? juce::String() : answer.toUTF8();
}

} // namespace kestrune
