#pragma once

#include <memory>
#include <mutex>

namespace kestrune
{

/** One object of a type for the whole process, alive while any holder is.

    The first acquire creates it, the last release hands it back for deletion;
    both run a caller's step under the same lock, so installing the object in
    (or removing it from) a process-wide slot of JUCE's cannot interleave with
    another holder coming or going. */
template <typename Object>
class ProcessSharedObject
{
public:
    /** Creates the object for the first holder; then calls onAcquire (object,
        created) under the lock and returns the object. */
    template <typename OnAcquire>
    static Object& acquire (OnAcquire&& onAcquire)
    {
        auto& state = getState();
        const std::lock_guard<std::mutex> guard (state.mutex);
        const bool created = state.numHolders++ == 0;

        if (created)
            state.object = std::make_unique<Object>();

        onAcquire (*state.object, created);
        return *state.object;
    }

    /** Ends one holding. For the last holder, calls onLastRelease (object) under
        the lock and returns the object, for the caller to delete once the lock
        is free; otherwise returns nothing. */
    template <typename OnLastRelease>
    static std::unique_ptr<Object> release (OnLastRelease&& onLastRelease)
    {
        auto& state = getState();
        const std::lock_guard<std::mutex> guard (state.mutex);

        if (state.numHolders == 0 || --state.numHolders > 0)
            return {};

        onLastRelease (*state.object);
        return std::move (state.object);
    }

    static int getNumHolders()
    {
        auto& state = getState();
        const std::lock_guard<std::mutex> guard (state.mutex);
        return state.numHolders;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::unique_ptr<Object> object;
        int numHolders = 0;
    };

    // Never destroyed: holders may outlive the static-destruction order.
    static State& getState()
    {
        static auto* state = new State();
        return *state;
    }
};

} // namespace kestrune
