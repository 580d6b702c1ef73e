#include "FileListener.h"

namespace kestrune
{

namespace
{
    // Time stamps come in whole seconds here; the extra second covers file
    // systems whose clock runs slightly apart from ours.
    constexpr juce::int64 uncertainWindowMs = 2000;

    // Larger files are judged by time and size alone, to keep each poll cheap.
    constexpr juce::int64 maxContentCheckBytes = 1 << 20;
}

FileListener::FileListener (juce::File fileToWatch)
    : file (std::move (fileToWatch))
{
    const auto now = juce::Time::currentTimeMillis();
    const auto reading = takeReading();
    lastModified = reading.modified;
    lastSize = reading.size;
    contentCheckPending = isUncertain (reading, now);

    if (contentCheckPending)
        lastContentHash = hashContent();

    startTimer (pollIntervalMs);
}

FileListener::~FileListener()
{
    stopTimer();
    removeAllChangeListeners();
}

FileListener::Reading FileListener::takeReading() const
{
    Reading reading;

    if (file.existsAsFile())
    {
        reading.modified = file.getLastModificationTime().toMilliseconds();
        reading.size = file.getSize();
    }

    return reading;
}

juce::int64 FileListener::hashContent() const
{
    juce::MemoryBlock content;

    if (! file.loadFileAsData (content))
        return 0;

    // 64-bit FNV-1a over the bytes.
    juce::uint64 hash = 14695981039346656037ull;

    for (size_t i = 0; i < content.getSize(); ++i)
    {
        hash ^= (juce::uint8) content[i];
        hash *= 1099511628211ull;
    }

    return (juce::int64) hash;
}

bool FileListener::isUncertain (const Reading& reading, juce::int64 readAt)
{
    return reading.size >= 0
        && reading.size <= maxContentCheckBytes
        && readAt < reading.modified + uncertainWindowMs;
}

void FileListener::timerCallback()
{
    const auto now = juce::Time::currentTimeMillis();
    const auto reading = takeReading();
    const bool uncertain = isUncertain (reading, now);
    bool changed = reading.modified != lastModified || reading.size != lastSize;

    if (contentCheckPending || uncertain)
    {
        // One read of the content serves both the comparison with the last
        // uncertain reading and the reference for the next poll.
        const auto hash = hashContent();

        if (! changed && contentCheckPending)
            changed = hash != lastContentHash;

        lastContentHash = hash;
    }

    contentCheckPending = uncertain;

    if (! changed)
        return;

    lastModified = reading.modified;
    lastSize = reading.size;
    sendChangeMessage();
}

} // namespace kestrune
