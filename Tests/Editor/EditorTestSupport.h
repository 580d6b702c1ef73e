#pragma once

// Helpers shared by the editor tests: preset folders, the settings file, the real
// processor with its editor, and a stand-in for the desktop's opener.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"
#include "VorleAudioProcessorEditor.h"
#include "kestrune_module/presets/PresetManager.h"
#include "kestrune_module/services/SettingsFile.h"

#include <memory>

namespace editortest
{

/** Far beyond what any step of these tests takes, loaded or not: a wait this long
    only proves that nothing hangs. */
constexpr int hangBoundMs = 60000;

inline juce::File factoryFolder() { return juce::File (kestrune::PresetManager::getDefaultFactoryPresetFolder()); }
inline juce::File userFolder()    { return juce::File (kestrune::PresetManager::getDefaultUserPresetFolder()); }

inline void writePreset (const juce::File& file, float tilt)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\""
                                       + juce::String (tilt) + "\"/></vorle>"));
}

/** Settings that hold one value. */
inline juce::StringPairArray settingsWith (const char* key, const juce::String& value)
{
    juce::StringPairArray s;
    s.set (key, value);
    return s;
}

/** Replaces the settings file with exactly these values. */
inline void writeSettings (const juce::StringPairArray& values)
{
    kestrune::SettingsFile::getFile().deleteFile();
    juce::PropertiesFile settings (kestrune::SettingsFile::getFile(), kestrune::SettingsFile::getOptions());

    for (const auto& key : values.getAllKeys())
        settings.setValue (key, values[key]);

    ASSERT_TRUE (settings.save());
}

inline void setParameter (kestrune::KestruneProcessor& processor, const juce::String& id, float plainValue)
{
    kestrune::test::setPlainValue (processor.parameters, id, plainValue);
}

/** Runs the message loop for a while, delivering change messages and async updates. */
inline void deliverMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Fresh preset folders holding one valid factory preset (without any, the
    processor raises a toast that dims the editor), default settings, and the
    real processor with its editor. */
struct EditorTest : ::testing::Test
{
    EditorTest()
    {
        factoryFolder().deleteRecursively();
        userFolder().deleteRecursively();
        writePreset (factoryFolder().getChildFile ("Warm Bass.vpre"), 3.0f);
        kestrune::SettingsFile::getFile().deleteFile();
    }

    ~EditorTest() override
    {
        editor.reset();
        processor.reset();
    }

    VorleAudioProcessorEditor& open()
    {
        if (processor == nullptr)
            processor = std::make_unique<VorleAudioProcessor>();

        editor = std::make_unique<VorleAudioProcessorEditor> (*processor);
        return *editor;
    }

    std::unique_ptr<VorleAudioProcessor> processor;
    std::unique_ptr<VorleAudioProcessorEditor> editor;
};

/** An "xdg-open" of the test's own, first on PATH, that writes each argument it
    is given as a line into a file. */
struct StubOpener
{
    StubOpener()
    {
        folder = kestrune::test::getTestHome().getChildFile ("stub-opener");
        folder.createDirectory();
        record().deleteFile();

        const auto script = folder.getChildFile ("xdg-open");
        // The record is replaced in one step, so a reader never sees half a line.
        const auto rec = record().getFullPathName().quoted ('\'');
        script.replaceWithText ("#!/bin/sh\ntmp=" + rec + ".$$\n{ [ -f " + rec + " ] && cat " + rec
                                + "; printf '%s\\n' \"$@\"; } > \"$tmp\" && mv \"$tmp\" " + rec + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);

        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

        if (! path.startsWith (folder.getFullPathName() + ":"))
            ::setenv ("PATH", (folder.getFullPathName() + ":" + path).toRawUTF8(), 1);
    }

    juce::File record() const { return folder.getChildFile ("opened.txt"); }

    /** The lines written so far, once the first is in. */
    juce::StringArray waitForOpened (int timeoutMs = hangBoundMs) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! record().existsAsFile() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);

        juce::StringArray lines;
        lines.addLines (record().loadFileAsString().trimEnd());
        return lines;
    }

    juce::File folder;
};

/** PATH holds only a folder with this "xdg-open" (none for an empty body)
    while the object lives; the shell and the tools it needs come by full path. */
struct OpenerOnPath
{
    explicit OpenerOnPath (const juce::String& body)
        : savedPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        folder.deleteRecursively();
        folder.createDirectory();

        if (body.isNotEmpty())
        {
            const auto script = folder.getChildFile ("xdg-open");
            script.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
            script.setExecutePermission (true);
        }

        ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~OpenerOnPath()
    {
        ::setenv ("PATH", savedPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::String savedPath;
    juce::File folder = kestrune::test::getTestHome().getChildFile ("opener-on-path");
};

} // namespace editortest
