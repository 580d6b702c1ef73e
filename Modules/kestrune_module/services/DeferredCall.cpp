#include "DeferredCall.h"

#include <atomic>

namespace kestrune
{

struct DeferredCall::Shared
{
    // Held while the call runs and while the owner goes; a trigger never takes it,
    // so a host thread asking for a call never waits for one in progress.
    juce::CriticalSection lifetimeLock;
    std::function<void()> callback;   // empty once the owner has gone

    std::atomic<bool> posted { false };
};

DeferredCall::DeferredCall (std::function<void()> callback)
    : shared (std::make_shared<Shared>())
{
    shared->callback = std::move (callback);
}

DeferredCall::~DeferredCall()
{
    const juce::ScopedLock sl (shared->lifetimeLock);
    shared->callback = nullptr;
}

void DeferredCall::trigger()
{
    if (shared->posted.exchange (true))
        return;

    const auto posted = juce::MessageManager::callAsync ([s = shared]
    {
        s->posted = false;

        const juce::ScopedLock sl (s->lifetimeLock);

        if (s->callback != nullptr)
            s->callback();
    });

    if (! posted)
        shared->posted = false;
}

} // namespace kestrune
