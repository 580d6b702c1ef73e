#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "NetworkConditions.h"
#include "HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <elf.h>

// A host deletes the last instance and unloads the plug-in while the update
// check of its editor still waits for a server that never answers. The host's
// thread must not wait for that, and the check's thread must not be left running
// code that was unmapped. Runs in a process of its own, since the other host
// tests keep the plug-in's library loaded for their whole process.
namespace
{
    // A user expects the host back within a second; five leave room for a loaded machine.
    constexpr double unloadBoundMs = 5 * 1000.0;

    bool isLibraryMapped (const juce::String& name)
    {
        return juce::File ("/proc/self/maps").loadFileAsString().contains (name);
    }

    /** In the child process: the LV2 plug-in with its editor on screen, its check
        under way, then the editor, the instance and the library gone. */
    void unloadWhileTheCheckHangs (const juce::String& condition)
    {
        const auto inNamespace = condition == "SilentNameServer";
        kestrune::test::VersionServer server;
        ASSERT_TRUE (server.isRunning());
        server.serve ({}, 200, true);
        const auto service = inNamespace ? juce::String (kestrune::test::silentlyResolvedService) : server.getAddress();
        ::setenv ("KESTRUNE_VERSION_SERVICE", service.toRawUTF8(), 1);
        ::setenv ("KESTRUNE_UPDATE_CHECK_TIMES", "100,30000", 1);

        const auto library = kestrune::test::HostedPlugin::libraryOf (kestrune::test::HostedPlugin::Format::lv2).getFullPathName();
        auto format = std::make_unique<juce::LV2PluginFormat>();
        format->searchPathsForPlugins (juce::FileSearchPath (kestrune::test::HostedPlugin::getLv2SearchFolder().getFullPathName()), true, false);
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, JucePlugin_LV2URI);
        ASSERT_FALSE (found.isEmpty());

        juce::String error;
        auto instance = format->createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);

        const juce::File asked (juce::SystemStats::getEnvironmentVariable ("KESTRUNE_SILENT_NAME_SERVER", {}));
        const auto reached = [&] { return inNamespace ? asked.existsAsFile() : ! server.getRequests().isEmpty(); };
        // A minute only proves that nothing hangs.
        const auto end = juce::Time::getMillisecondCounter() + 60000;

        while (! reached() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        ASSERT_TRUE (reached()) << "the editor's check never reached the server";

        const auto before = juce::Time::getMillisecondCounterHiRes();
        editor.reset();
        instance.reset();
        format.reset();
        const auto unloadMs = juce::Time::getMillisecondCounterHiRes() - before;

        std::cout << "[ figures  ] " << condition << ": closing the editor and unloading the plug-in "
                  << juce::String (unloadMs, 1) << " ms" << std::endl;
        EXPECT_LT (unloadMs, unloadBoundMs);
        EXPECT_TRUE (isLibraryMapped (library));

        // The check's thread runs on until the server's silence breaks its request
        // off: it must find its code still there.
        juce::Thread::sleep (4000);
    }
}

namespace
{
    template <typename Record>
    bool readRecord (const juce::MemoryBlock& file, size_t offset, Record& record)
    {
        if (offset > file.getSize() || file.getSize() - offset < sizeof (Record))
            return false;

        std::memcpy (&record, static_cast<const char*> (file.getData()) + offset, sizeof (Record));
        return true;
    }

    /** True when the shared library asks the dynamic loader never to unload it
        (DF_1_NODELETE in its dynamic section). */
    bool staysLoadedForGood (const juce::File& library)
    {
        juce::MemoryBlock file;
        Elf64_Ehdr header {};

        if (! library.loadFileAsData (file) || ! readRecord (file, 0, header)
            || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
            return false;

        for (size_t i = 0; i < header.e_phnum; ++i)
        {
            Elf64_Phdr segment {};

            if (! readRecord (file, header.e_phoff + i * header.e_phentsize, segment))
                return false;

            if (segment.p_type != PT_DYNAMIC)
                continue;

            Elf64_Dyn entry {};

            for (auto offset = segment.p_offset; readRecord (file, offset, entry) && entry.d_tag != DT_NULL; offset += sizeof (entry))
                if (entry.d_tag == DT_FLAGS_1)
                    return (entry.d_un.d_val & DF_1_NODELETE) != 0;
        }

        return false;
    }
}

// Whatever symbols a build happens to carry, the modules are never unloaded: an
// update check that outlives every instance keeps its code.
TEST (PluginModules, AreNeverUnloaded)
{
    for (const auto* bundle : { VORLE_VST3_BUNDLE, VORLE_LV2_BUNDLE })
    {
        const auto libraries = kestrune::test::fileAt (bundle).findChildFiles (juce::File::findFiles, true, "*.so");
        ASSERT_FALSE (libraries.isEmpty()) << bundle;

        for (const auto& library : libraries)
            EXPECT_TRUE (staysLoadedForGood (library)) << library.getFullPathName();
    }
}

class HostedUpdateCheckOnScreen : public ::testing::TestWithParam<const char*> {};

TEST_P (HostedUpdateCheckOnScreen, UnloadingThePluginWhileItsCheckHangsNeitherWaitsNorCrashes)
{
    const juce::String condition = GetParam();
    const auto child = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_UNLOAD_CHILD", {});

    if (child.isNotEmpty())
    {
        if (child == condition)
            unloadWhileTheCheckHangs (condition);

        return;
    }

    juce::StringArray command;

    if (condition == "SilentNameServer")
    {
        if (! kestrune::test::canMakeNetworkNamespaces())
            GTEST_SKIP() << "NOT RUN: no private network namespace can be made here (unshare -mn needs root)";

        command = kestrune::test::silentNameServerPrefix();
    }

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    command.addArray ({ self.getFullPathName(), "--gtest_filter=Conditions/HostedUpdateCheckOnScreen.*/" + condition });

    ::setenv ("KESTRUNE_UNLOAD_CHILD", condition.toRawUTF8(), 1);
    const auto [status, output] = kestrune::test::runToEnd (command);
    ::unsetenv ("KESTRUNE_UNLOAD_CHILD");
    std::cout << output;

    if (status == kestrune::test::namespaceUnavailable)
        GTEST_SKIP() << "NOT RUN: the silent name server could not be set up: " << output;

    EXPECT_EQ (status, 0) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

INSTANTIATE_TEST_SUITE_P (Conditions, HostedUpdateCheckOnScreen, ::testing::Values ("SilentServer", "SilentNameServer"),
                          [] (const ::testing::TestParamInfo<const char*>& c) { return std::string (c.param); });
