#include <gtest/gtest.h>

#include "EmbeddingHost.h"
#include "HostedPlugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

using kestrune::test::HostedPlugin;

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

namespace
{
    /** The URI map a host hands its plug-ins; any thread may map. */
    struct UridMap
    {
        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> guard (lock);
            return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
        }

        LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri)
        {
            return static_cast<UridMap*> (handle)->map (uri);
        } };

    private:
        std::mutex lock;
        std::map<std::string, LV2_URID> ids;
    };

    /** The built LV2 as a host opens it, by its library's entry points: the
        plug-in's description, with the features it requires, and its UI's. */
    struct Lv2Library
    {
        Lv2Library()
        {
            module = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW);

            if (module == nullptr)
                return;

            using PluginEntry = const LV2_Descriptor* (*) (uint32_t);
            using UiEntry = const LV2UI_Descriptor* (*) (uint32_t);

            if (auto* entry = reinterpret_cast<PluginEntry> (::dlsym (module, "lv2_descriptor")))
                plugin = entry (0);

            if (auto* entry = reinterpret_cast<UiEntry> (::dlsym (module, "lv2ui_descriptor")))
                ui = entry (0);

            if (ui != nullptr)
                idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
        }

        ~Lv2Library()
        {
            if (module != nullptr)
                ::dlclose (module);
        }

        LV2_Handle instantiate()
        {
            return plugin->instantiate (plugin, 48000.0, bundlePath.toRawUTF8(), pluginFeatures);
        }

        LV2UI_Handle instantiateUi (LV2_Handle instance, unsigned long parentWindow)
        {
            const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, instance };
            const LV2_Feature parent { LV2_UI__parent, (void*) parentWindow };
            const LV2_Feature* const features[] { &instanceAccess, &parent, &mapFeature, nullptr };
            LV2UI_Widget widget = nullptr;

            return ui->instantiate (ui, JucePlugin_LV2URI, bundlePath.toRawUTF8(),
                                    [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                    nullptr, &widget, features);
        }

        const juce::File bundle = kestrune::test::fileAt (VORLE_LV2_BUNDLE);
        const juce::File library = bundle.getChildFile ("libVorle.so");
        const juce::String bundlePath = bundle.getFullPathName() + "/";
        void* module = nullptr;
        const LV2_Descriptor* plugin = nullptr;
        const LV2UI_Descriptor* ui = nullptr;
        const LV2UI_Idle_Interface* idle = nullptr;

    private:
        UridMap urids;
        const int32_t maxBlockLength = 512;
        const LV2_Options_Option options[2]
        {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
              urids.map (LV2_ATOM__Int), &maxBlockLength },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
        };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature boundedBlockLength { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
        const LV2_Feature* const pluginFeatures[4] { &mapFeature, &boundedBlockLength, &optionsFeature, nullptr };
    };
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
