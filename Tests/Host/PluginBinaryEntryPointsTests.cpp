#include <gtest/gtest.h>

#include "HostedPlugin.h"

#include <dlfcn.h>
#include <vector>

// Each plug-in binary answers as its own format only. A wrapper compiled into
// the other format's binary would be JUCE's unpatched one, reachable by any host
// that opens the file by its entry point.

using kestrune::test::HostedPlugin;

class PluginBinaryEntryPoints : public ::testing::TestWithParam<HostedPlugin::Format> {};

TEST_P (PluginBinaryEntryPoints, AreThoseOfItsOwnFormatOnly)
{
    const auto isVst3 = GetParam() == HostedPlugin::Format::vst3;
    const std::vector<const char*> vst3EntryPoints { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
    const std::vector<const char*> lv2EntryPoints { "lv2_descriptor", "lv2ui_descriptor" };

    void* const module = ::dlopen (HostedPlugin::libraryOf (GetParam()).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();

    const auto* const factory = (isVst3 ? vst3EntryPoints : lv2EntryPoints).front();
    EXPECT_NE (::dlsym (module, factory), nullptr) << factory;

    for (const auto* foreign : isVst3 ? lv2EntryPoints : vst3EntryPoints)
        EXPECT_EQ (::dlsym (module, foreign), nullptr) << foreign;
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginBinaryEntryPoints,
                          ::testing::Values (HostedPlugin::Format::vst3, HostedPlugin::Format::lv2),
                          [] (const auto& info) { return std::string (HostedPlugin::nameOf (info.param)); });
