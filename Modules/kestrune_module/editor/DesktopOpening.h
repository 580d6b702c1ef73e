#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace kestrune
{

/** One file handed to the desktop's opener (DesktopOpener), followed until it is
    known whether a program took it: then onFinished runs once, on the message
    thread, with true when one did and false when there is no opener or it
    reported a failure. The message thread never waits for the opener: the
    answer is read without blocking from a pipe a watcher process writes to.
    Destroying the object stops following; the opener runs on. Message thread
    only. */
class DesktopOpening : private juce::Timer
{
public:
    DesktopOpening (const juce::String& file, int boundMs, std::function<void (bool opened)> onFinished);
    ~DesktopOpening() override;

    /** How long an opener may run before it counts as having handed the file to
        a viewer that it waits for. */
    static constexpr int defaultBoundMs = 5000;

private:
    void timerCallback() override;
    void finish (bool opened);

    int resultPipe = -1;
    std::function<void (bool)> onFinished;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopOpening)
};

} // namespace kestrune
