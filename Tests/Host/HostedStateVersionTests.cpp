#include <gtest/gtest.h>

#include "HostedPlugin.h"

using kestrune::test::HostedPlugin;

// Projects saved by builds whose version reads otherwise than three numbers, or
// by none, reopened in the built VST3 through JUCE's hosting classes: the values
// the project holds are what the plug-in shows and saves again. A legacy state,
// whose values are root attributes, is still converted whatever its version.

namespace
{
    struct Stored
    {
        const char* id;
        const char* hostName;
        double value;
        float normalised;   // as the host shows it
    };

    // Every value away from both its default and the start of its legacy range.
    const Stored stored[] = {
        { "tiltgain",   "Tilt",        5.0,    17.0f / 24.0f },
        { "slope",      "Slope",      40.0,    0.4f },
        { "enable",     "Enabled",     1.0,    1.0f },
        { "mastergain", "Master Gain", 2.5,    8.5f / 12.0f },
        { "midsidetilt", "Mid/Side Tilt", 1.5, 0.75f },
    };

    struct VersionCase
    {
        const char* description;
        const char* version;   // null: no "version" attribute
        bool legacy;           // the values as "p" attributes instead of children
        friend std::ostream& operator<< (std::ostream& os, const VersionCase& c) { return os << c.description; }
    };

    juce::MemoryBlock stateBlock (const VersionCase& c)
    {
        juce::XmlElement xml ("vorle");

        if (c.version != nullptr)
            xml.setAttribute ("version", c.version);

        const juce::StringArray legacyOrder { "tiltgain", "frequency", "slope", "midsidemode",
                                              "tiltmode", "enable", "mastergain", "midsidetilt" };

        for (const auto& s : stored)
        {
            if (c.legacy)
            {
                xml.setAttribute ("p" + juce::String (legacyOrder.indexOf (s.id)), s.normalised);
            }
            else
            {
                auto* child = xml.createNewChildElement ("PARAM");
                child->setAttribute ("id", s.id);
                child->setAttribute ("value", s.value);
            }
        }

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }
}

class HostedStateVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P (HostedStateVersion, AReopenedProjectKeepsItsValues)
{
    juce::String error;
    auto instance = HostedPlugin::load (HostedPlugin::Format::vst3, error);
    ASSERT_NE (instance, nullptr) << error;

    HostedPlugin::restorePluginBlock (*instance, HostedPlugin::Format::vst3, stateBlock (GetParam()));

    for (const auto& s : stored)
    {
        auto* parameter = HostedPlugin::findParameter (*instance, s.hostName);
        ASSERT_NE (parameter, nullptr) << s.hostName;
        EXPECT_NEAR (parameter->getValue(), s.normalised, 1.0e-4f) << s.hostName;
    }

    // What the host saves next holds the same values, stamped with today's version.
    const auto saved = HostedPlugin::getPluginState (*instance, HostedPlugin::Format::vst3);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("version"), "1.5.1");

    for (const auto& s : stored)
    {
        const auto* child = saved->getChildByAttribute ("id", s.id);
        ASSERT_NE (child, nullptr) << s.id;
        EXPECT_NEAR (child->getDoubleAttribute ("value"), s.value, 1.0e-3) << s.id;
    }
}

INSTANTIATE_TEST_SUITE_P (Versions, HostedStateVersion, ::testing::Values (
    VersionCase { "version 2.0", "2.0", false },
    VersionCase { "version 1.6", "1.6", false },
    VersionCase { "version 1.5.1.1", "1.5.1.1", false },
    VersionCase { "no version", nullptr, false },
    VersionCase { "legacy without a version", nullptr, true },
    VersionCase { "legacy with version 1.6", "1.6", true },
    VersionCase { "legacy with version 1.3.2", "1.3.2", true }));
