#include "VorleAudioProcessor.h"
#include "kestrune_module/widgets/ParameterChoiceButtons.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host automates a mode parameter on its own thread while the message thread
// runs the buttons' updates; the buttons end on the last value written.
TEST (ChoiceButtonsConcurrency, AutomationFromAnotherThreadReachesTheButtons)
{
    VorleAudioProcessor processor;
    kestrune::ParameterChoiceButtons row ("tiltmode", processor.parameters, processor.tiltModeNames);
    auto* parameter = processor.parameters.getParameter ("tiltmode");

    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        for (int n = 0; n < 2000; ++n)
            parameter->setValueNotifyingHost ((float) (n % 3) / 2.0f);

        parameter->setValueNotifyingHost (0.0f);
        done = true;
    });

    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    row.handleUpdateNowIfNeeded();

    EXPECT_EQ (row.getCurrentIndex(), 0);
    EXPECT_TRUE (row.getButton (0)->getToggleState());
    EXPECT_FALSE (row.getButton (1)->getToggleState());
    EXPECT_FALSE (row.getButton (2)->getToggleState());
}
