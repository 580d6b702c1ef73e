#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// JUCE's plug-in wrappers build and delete processors on the host's thread while
// their own thread runs the message loop, holding that thread off meanwhile (a
// processor starts timers while it is being made). With no factory presets every
// new instance hands an error toast to the message thread, which may be about to
// deliver it just as the host deletes the instance.
TEST (ProcessorLifetime, InstancesBuiltAndDeletedOnAHostThreadWhileMessagesRun)
{
    kestrune::test::getTestCommonData().deleteRecursively();

    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        for (int i = 0; i < 40; ++i)
        {
            auto processor = [] { const juce::MessageManagerLock lock; return std::make_unique<VorleAudioProcessor>(); }();
            processor->getProgramName (7);   // unknown index: another error toast

            const juce::MessageManagerLock lock;
            processor.reset();
        }

        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// A host's threads log (a toast's text, say) while it builds more instances; JUCE
// reads its current-logger pointer without a lock, so a new instance must leave
// that pointer alone when it already points at the shared logger.
TEST (ProcessorLifetime, NewInstancesLeaveTheLoggerPointerAloneWhileOthersLog)
{
    auto first = std::make_unique<VorleAudioProcessor>();
    const auto* installed = juce::Logger::getCurrentLogger();
    ASSERT_NE (installed, nullptr);

    std::atomic<bool> done { false };
    std::thread logging ([&]
    {
        while (! done)
            juce::Logger::writeToLog ("from another thread");
    });

    for (int i = 0; i < 10; ++i)
        VorleAudioProcessor another;

    done = true;
    logging.join();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), installed);
}
