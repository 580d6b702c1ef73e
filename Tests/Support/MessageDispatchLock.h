#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
    /** Held by the message thread while it delivers a message; a thread that deletes
        what a callback uses takes it (cmake/patches/juce_linux_Messaging.patch). */
    CriticalSection& getMessageDispatchLock();
}
