#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "MessageDispatchLock.h"

#include <atomic>
#include <thread>

// JUCE's plug-in wrappers build and delete processors on the host's thread while
// their own thread runs the message loop. They build them without holding that
// thread off (a host's UI thread may be serving it, and waiting for the host's
// thread), and delete them while it delivers nothing. With no factory presets
// every new instance hands an error toast to the message thread, which may be
// delivering it while the instance is still being made, or about to deliver it
// just as the host deletes the instance.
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

            const juce::ScopedLock dispatchHeldOff (juce::getMessageDispatchLock());
            processor.reset();
        }

        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// The parameter state's timer runs on the message thread and reads the parameters
// and the state's tree, which a processor made on a host's thread is still
// filling meanwhile: it must not run before the state has its tree. Had it run
// before, it would also have taken the parameters' first values with it, and the
// first tree would hold none.
TEST (ProcessorLifetime, TheParameterStatesTimerWaitsForItsTree)
{
    juce::AudioProcessorGraph processor;
    juce::AudioProcessorValueTreeState parameters (processor, nullptr);
    parameters.createAndAddParameter (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
        juce::ParameterID { "gain", 1 }, "Gain", juce::NormalisableRange<float> (0.0f, 1.0f), 0.25f));

    // Timers fall due in order: once a later one has run, the state's would have too.
    bool laterTimerRan = false;
    juce::Timer::callAfterDelay (300, [&] { laterTimerRan = true; });
    ASSERT_TRUE (kestrune::test::runMessageLoopUntil ([&] { return laterTimerRan; }));

    parameters.state = juce::ValueTree ("state");
    const auto param = parameters.state.getChildWithProperty ("id", "gain");
    ASSERT_TRUE (param.isValid());
    EXPECT_TRUE (param.hasProperty ("value"));
    EXPECT_FLOAT_EQ ((float) param.getProperty ("value"), 0.25f);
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
