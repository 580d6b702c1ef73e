#include <gtest/gtest.h>

#include "EmbeddingHost.h"
#include "HostedPlugin.h"
#include "Lv2Library.h"

#include <deque>
#include <thread>

using kestrune::test::HostedPlugin;
using kestrune::test::Lv2Library;

// JUCE's LV2 client runs the processor's timers (the parameter tree's among them,
// which copies parameter values into the tree under the tree's lock) on a message
// thread of its own, while hosts make and delete instances on their own threads.
// Here a host keeps a few instances running, with every parameter automated in
// every block so that each tree's timer runs at its fastest, and replaces the
// oldest instance again and again. A new instance holds the message thread off
// while it is made, so the timers that fell due meanwhile all run just as the
// oldest instance is deleted. Under ThreadSanitizer an instance deleted beside
// its running timer is reported.
TEST (Lv2InstanceLifetime, InstancesComeAndGoWhileTheirTimersRun)
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (HostedPlugin::getLv2SearchFolder().getFullPathName()), true, false);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, JucePlugin_LV2URI);
    ASSERT_FALSE (found.isEmpty());

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    std::deque<std::unique_ptr<juce::AudioPluginInstance>> instances;

    for (int round = 0; round < 320; ++round)
    {
        juce::String error;
        instances.push_back (format.createInstanceFromDescription (*found.getFirst(), 48000.0, 64, error));
        ASSERT_NE (instances.back(), nullptr) << error;

        if (instances.size() > 12)
            instances.pop_front();

        instances.back()->prepareToPlay (48000.0, 64);

        for (auto& instance : instances)
        {
            for (auto* parameter : instance->getParameters())
                parameter->setValue ((float) (round % 16) / 15.0f);

            buffer.clear();
            instance->processBlock (buffer, midi);
        }
    }
}

// With a UI open, the plug-in serves its messages on the host's UI thread, in the
// UI's idle calls. That thread has a loader thread make another instance, and
// later delete it, and waits for the loader without calling the UI's idle
// function. Neither may need it.
TEST (Lv2InstanceLifetimeOnScreen, ALoaderThreadMakesAndDeletesAnInstanceWhileTheUisThreadWaitsForIt)
{
    bool uiOpen = false, made = false, madeInTime = false, deletedInTime = false;

    std::thread uiThread ([&]
    {
        kestrune::test::EmbeddingWindow window;
        Lv2Library lv2;

        if (! window.isOpen() || lv2.plugin == nullptr || lv2.ui == nullptr || lv2.idle == nullptr)
            return;

        auto* first = lv2.instantiate();
        auto* ui = first != nullptr ? lv2.instantiateUi (first, window.getWindowId()) : nullptr;
        uiOpen = ui != nullptr;

        if (uiOpen)
        {
            const auto serveOnce = [&] { lv2.idle->idle (ui); };
            serveOnce();

            LV2_Handle another = nullptr;
            madeInTime = kestrune::test::runOnALoaderThreadWhileTheUiThreadWaits ([&] { another = lv2.instantiate(); },
                                                                                  serveOnce);
            made = another != nullptr;

            deletedInTime = kestrune::test::runOnALoaderThreadWhileTheUiThreadWaits ([&]
            {
                if (another != nullptr)
                    lv2.plugin->cleanup (another);
            }, serveOnce);

            lv2.ui->cleanup (ui);
        }

        if (first != nullptr)
            lv2.plugin->cleanup (first);
    });

    uiThread.join();

    ASSERT_TRUE (uiOpen);
    EXPECT_TRUE (made);
    EXPECT_TRUE (madeInTime);
    EXPECT_TRUE (deletedInTime);
}
