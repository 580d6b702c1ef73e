#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace kestrune
{

/** Calls a function of its owner later on the message thread, for owners that a
    host may destroy on another thread at any moment.

    JUCE's AsyncUpdater cannot serve there: its destructor cancels a pending call
    but does not wait for one the message thread is already making. Here the call
    and the destructor meet under one lock in an object they share: a call that
    arrives after the owner has gone does nothing, and the destructor waits for a
    call already running. Triggers made before the message thread gets round to
    the call are served by one call. Never trigger from the audio thread (posting
    a message allocates). */
class DeferredCall
{
public:
    explicit DeferredCall (std::function<void()> callback);
    ~DeferredCall();

    /** Asks for one call on the message thread; returns at once and never waits. */
    void trigger();

private:
    struct Shared;
    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (DeferredCall)
};

} // namespace kestrune
