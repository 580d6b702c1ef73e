#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include <dlfcn.h>

// Each plug-in binary answers as its own format only. A wrapper compiled into
// the other format's binary would be JUCE's unpatched one, reachable by any host
// that opens the file by its entry point.

namespace
{
    struct PluginBinary
    {
        const char* name;
        juce::File library;
        const char* ownEntryPoint;
        std::vector<const char*> foreignEntryPoints;
    };

    std::ostream& operator<< (std::ostream& out, const PluginBinary& binary) { return out << binary.name; }

    class PluginBinaryEntryPoints : public ::testing::TestWithParam<PluginBinary> {};
}

TEST_P (PluginBinaryEntryPoints, AreThoseOfItsOwnFormatOnly)
{
    const auto& binary = GetParam();
    void* const module = ::dlopen (binary.library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();

    EXPECT_NE (::dlsym (module, binary.ownEntryPoint), nullptr) << binary.ownEntryPoint;

    for (const auto* foreign : binary.foreignEntryPoints)
        EXPECT_EQ (::dlsym (module, foreign), nullptr) << foreign;
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginBinaryEntryPoints, ::testing::Values (
    PluginBinary { "VST3", kestrune::test::fileAt (VORLE_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Vorle.so"),
                   "GetPluginFactory", { "lv2_descriptor", "lv2ui_descriptor" } },
    PluginBinary { "LV2", kestrune::test::fileAt (VORLE_LV2_BUNDLE).getChildFile ("libVorle.so"),
                   "lv2_descriptor", { "GetPluginFactory", "ModuleEntry", "ModuleExit" } }),
    [] (const auto& info) { return std::string (info.param.name); });
