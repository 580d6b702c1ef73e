#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// JUCE's LV2 client builds and deletes processors on the host's thread while its
// own thread runs the message loop. With no factory presets every new instance
// hands an error toast to the message thread, which may be delivering it just as
// the host deletes the instance.
TEST (ProcessorLifetime, InstancesBuiltAndDeletedOnAHostThreadWhileMessagesRun)
{
    kestrune::test::getTestCommonData().deleteRecursively();

    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        for (int i = 0; i < 40; ++i)
        {
            auto processor = std::make_unique<VorleAudioProcessor>();
            processor->getProgramName (7);   // unknown index: another error toast
            processor.reset();
        }

        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
