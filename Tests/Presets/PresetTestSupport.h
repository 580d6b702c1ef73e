#pragma once

// Helpers shared by the preset, state and hosted-preset tests.

#include <gtest/gtest.h>

#include <map>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

namespace presettest
{

using kestrune::test::ChangeCounter;


inline const juce::StringArray parameterIds { "tiltgain", "frequency", "slope", "midsidemode",
                                              "tiltmode", "enable", "mastergain", "midsidetilt" };

using Values = std::map<juce::String, float>;

using kestrune::test::LogCapture;

/** The product processor, counting the calls of its four state hooks. */
class HookCountingVorle : public VorleAudioProcessor
{
public:
    struct Call
    {
        juce::String hook;
        bool forPreset, isInitialPatch;
    };

    void aboutToSaveState (bool forPreset, bool isInitialPatch) override
    {
        calls.push_back ({ "aboutToSaveState", forPreset, isInitialPatch });
        VorleAudioProcessor::aboutToSaveState (forPreset, isInitialPatch);
    }

    void aboutToLoadState (bool forPreset, bool isInitialPatch) override
    {
        calls.push_back ({ "aboutToLoadState", forPreset, isInitialPatch });
        VorleAudioProcessor::aboutToLoadState (forPreset, isInitialPatch);
    }

    void stateSaved (bool forPreset, bool isInitialPatch) override
    {
        calls.push_back ({ "stateSaved", forPreset, isInitialPatch });
        VorleAudioProcessor::stateSaved (forPreset, isInitialPatch);
    }

    void stateLoaded (bool forPreset, bool isInitialPatch) override
    {
        calls.push_back ({ "stateLoaded", forPreset, isInitialPatch });
        VorleAudioProcessor::stateLoaded (forPreset, isInitialPatch);
    }

    int countOf (const juce::String& hook) const
    {
        int n = 0;

        for (const auto& call : calls)
            if (call.hook == hook)
                ++n;

        return n;
    }

    // The program-change guard reads this; tests move it instead of waiting.
    void setLastStateRestoreTime (juce::uint32 time) { lastStateRestoreTime = time; }
    juce::uint32 getLastStateRestoreTime() const     { return lastStateRestoreTime.load(); }

    std::vector<Call> calls;
};

inline float valueOf (kestrune::KestruneProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

inline Values valuesOf (kestrune::KestruneProcessor& processor)
{
    Values values;

    for (const auto& id : parameterIds)
        values[id] = valueOf (processor, id);

    return values;
}

/** Sets a parameter to a plain value as a host or the editor would. */
inline void setValue (kestrune::KestruneProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** A preset file's text: the given values as "PARAM" children of the given root. */
inline juce::String presetText (const Values& values, const juce::String& root = "vorle",
                                const juce::String& version = "1.5.1")
{
    juce::XmlElement xml (root);

    if (version.isNotEmpty())
        xml.setAttribute ("version", version);

    for (const auto& [id, value] : values)
    {
        auto* child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", (double) value);
    }

    return xml.toString();
}

inline void writeFile (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk()) << file.getFullPathName();
    ASSERT_TRUE (file.replaceWithText (text)) << file.getFullPathName();
}

/** A new, empty folder below the test process's temporary home. */
inline juce::File makeFreshFolder (const juce::String& name)
{
    auto folder = kestrune::test::getTestHome().getChildFile ("fixtures").getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

/** Every file below a folder, as paths relative to it, sorted. */
inline juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray result;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        result.add (entry.getFile().getRelativePathFrom (folder) + (entry.isDirectory() ? "/" : ""));

    result.sort (false);
    return result;
}

} // namespace presettest
