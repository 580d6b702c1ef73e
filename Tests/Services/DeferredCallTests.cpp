/*
 * Checks three behaviours of DeferredCall. Triggers from any thread made before the message loop
 * runs collapse into one call, and that call runs on the message thread. A triggered call is
 * dropped when the object is destroyed first. Destroying it on another thread waits for a call
 * that is already running.
 */
#include <gtest/gtest.h>

#include "kestrune_module/services/DeferredCall.h"

#include <atomic>
#include <thread>

using kestrune::DeferredCall;

namespace
{
    void runMessageLoop()
    {
        // Pumps the message queue for 30 ms. Nothing in these tests runs the callback without it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }
}

TEST (DeferredCall, TriggersBeforeTheCallAreServedByOneCallOnTheMessageThread)
{
    int calls = 0;
    bool onMessageThread = false;
    DeferredCall call ([&] { ++calls; onMessageThread = juce::MessageManager::existsAndIsCurrentThread(); });

    call.trigger();
    call.trigger();
    std::thread other ([&] { call.trigger(); });
    other.join();
    // A trigger never calls at once, even from the message thread, so all three triggers are still
    // pending here.
    EXPECT_EQ (calls, 0) << "never at once";

    runMessageLoop();
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);

    // Once the call has run, a new trigger schedules another, so the count reaches 2.
    call.trigger();
    runMessageLoop();
    EXPECT_EQ (calls, 2);
}

TEST (DeferredCall, NothingIsCalledAfterTheOwnerHasGone)
{
    int calls = 0;
    auto call = std::make_unique<DeferredCall> ([&] { ++calls; });
    call->trigger();
    call.reset();

    runMessageLoop();
    EXPECT_EQ (calls, 0);
}

TEST (DeferredCall, AnOwnerGoingOnAHostThreadWaitsForACallInProgress)
{
    std::atomic<bool> started { false }, finished { false }, finishedBeforeTheOwnerWent { false }, done { false };
    auto call = std::make_unique<DeferredCall> ([&]
    {
        started = true;
        juce::Thread::sleep (50);
        finished = true;
    });

    std::thread host ([&]
    {
        call->trigger();

        // Spins until the callback has started on the message thread, so the reset below meets a
        // call in progress.
        while (! started)
            std::this_thread::yield();

        call.reset();
        finishedBeforeTheOwnerWent = finished.load();
        done = true;
    });

    // Runs the loop in 1 ms slices so the callback can execute while the host thread is blocked in
    // reset.
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    host.join();
    // Holds only if reset returned after the callback's 50 ms sleep had ended and finished was
    // set.
    EXPECT_TRUE (finishedBeforeTheOwnerWent);
}
