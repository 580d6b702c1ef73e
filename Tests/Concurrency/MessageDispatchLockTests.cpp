#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "MessageDispatchLock.h"
#include "ThreadProbe.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

using kestrune::test::ThreadProbe;

// Plug-in wrappers delete a processor on a host's thread while their message
// thread may be running one of its callbacks; they take the dispatch lock first.
// While a posted callback runs, no other thread gets that lock, and a thread that
// deletes under it deletes nothing until the callback has returned.
TEST (MessageDispatchLock, ADeletionUnderItWaitsForTheCallbackBeingDelivered)
{
    auto& dispatchLock = juce::getMessageDispatchLock();

    std::atomic<bool> callbackRunning { false }, deletionEnded { false };
    bool deletedWhileCallbackRan = false;

    struct Watched
    {
        std::atomic<bool>& callbackRunning;
        bool& deletedWhileCallbackRan;

        ~Watched() { deletedWhileCallbackRan = callbackRunning; }
    };

    auto watched = std::make_unique<Watched> (Watched { callbackRunning, deletedWhileCallbackRan });

    bool anotherThreadGotTheLock = false, deleterWaitedForIt = false, delivered = false;
    std::thread deleter;

    juce::MessageManager::callAsync ([&]
    {
        callbackRunning = true;

        std::thread ([&]
        {
            anotherThreadGotTheLock = dispatchLock.tryEnter();

            if (anotherThreadGotTheLock)
                dispatchLock.exit();
        }).join();

        std::promise<ThreadProbe> deleterMade;

        deleter = std::thread ([&]
        {
            deleterMade.set_value (ThreadProbe::ofCallingThread());
            const juce::ScopedLock dispatchHeldOff (dispatchLock);
            watched.reset();
            deletionEnded = true;
        });

        // A pthread mutex's futex word is its first word, and the lock's first member is its mutex.
        deleterWaitedForIt = deleterMade.get_future().get().waitForFutexWord ([&] (std::uintptr_t word)
        {
            return word == (std::uintptr_t) &dispatchLock;
        }, [&] { return deletionEnded.load(); });

        callbackRunning = false;
        delivered = true;
    });

    ASSERT_TRUE (kestrune::test::runMessageLoopUntil ([&] { return delivered; }));
    deleter.join();

    EXPECT_FALSE (anotherThreadGotTheLock);
    EXPECT_TRUE (deleterWaitedForIt);
    EXPECT_FALSE (deletedWhileCallbackRan);
    EXPECT_EQ (watched, nullptr);
}
