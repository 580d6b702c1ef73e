#pragma once

#include <juce_events/juce_events.h>

namespace kestrune
{

/** Polls one file once a second and sends a change message whenever it was
    modified, created or deleted by anybody.

    File times may come in whole seconds, so a write that lands in the same
    second as the previous reading can leave the time unchanged. The size is
    therefore compared as well, and while the last reading lies within that
    uncertain second, a hash of the content is kept and compared at the next
    polls until the second has passed. Each change gives exactly one message;
    several changes before the listeners run are delivered as one callback. */
class FileListener : public juce::ChangeBroadcaster,
                     public juce::Timer
{
public:
    explicit FileListener (juce::File fileToWatch);
    ~FileListener() override;

    /** One poll; normally called by the timer every second. */
    void timerCallback() override;

    const juce::File& getFile() const noexcept { return file; }

    static constexpr int pollIntervalMs = 1000;

private:
    struct Reading
    {
        juce::int64 modified = 0;   // ms since 1970, 0 for a missing file
        juce::int64 size = -1;      // -1 for a missing file
    };

    Reading takeReading() const;
    static bool isUncertain (const Reading& reading, juce::int64 readAt);
    juce::int64 hashContent() const;

    const juce::File file;
    juce::int64 lastModified = 0;
    juce::int64 lastSize = -1;

    // Set while a later write in the same time-stamp second could go unseen.
    bool contentCheckPending = false;
    juce::int64 lastContentHash = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListener)
};

} // namespace kestrune
