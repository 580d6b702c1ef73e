// What the user's preset folder costs the editor on the message thread: opening
// the editor and choosing a preset in its box, against the same run's reference,
// one scan of the preset folders. Each user action should cost about one scan.

#include "VorleAudioProcessor.h"
#include "VorleAudioProcessorEditor.h"
#include "BenchmarkTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr int repetitions = 9;

    template <typename Work>
    double bestMilliseconds (Work&& work)
    {
        return benchmarktiming::bestMilliseconds (repetitions, work);
    }

    void writeUserPresets (const juce::File& folder, int count)
    {
        folder.deleteRecursively();
        folder.createDirectory();

        for (int i = 0; i < count; ++i)
            folder.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 5) + ".vpre")
                .replaceWithText ("<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\"" + juce::String (i % 12) + "\"/></vorle>");
    }

    // The editor's own work besides the presets, so that opening can be set against a scan.
    double openingMilliseconds (VorleAudioProcessor& processor)
    {
        return bestMilliseconds ([&processor] { VorleAudioProcessorEditor editor (processor); });
    }

    void measure (int presetCount, double emptyOpeningMs)
    {
        writeUserPresets (juce::File (kestrune::PresetManager::getDefaultUserPresetFolder()), presetCount);
        VorleAudioProcessor processor;
        auto& presets = processor.presetManager;

        const auto scanMs = bestMilliseconds ([&presets] { presets.getPresetList (true); });
        const auto openingMs = openingMilliseconds (processor) - emptyOpeningMs;

        VorleAudioProcessorEditor editor (processor);
        auto& box = editor.topBar.presetBox;
        int choice = 0;

        // Choosing, and the refresh its change message brings.
        const auto choosingMs = bestMilliseconds ([&]
        {
            box.setSelectedId (2 + (choice++ % presetCount), juce::sendNotificationSync);
            presets.dispatchPendingMessages();
        });

        // Saving under a new name from the save window: its check of the folder as it
        // is at the click, the save's own rescan, and the refresh its change message brings.
        auto& window = editor.savePresetModal;
        int saved = 0;

        const auto savingMs = bestMilliseconds ([&]
        {
            window.setVisible (true);
            window.getNameEditor().setText ("Saved " + juce::String (saved++), false);
            window.buttonClicked (&window.getRightButton());
            window.dispatchPendingMessages();
        });

        std::printf ("%d user presets, best of %d\n", presetCount, repetitions);
        std::printf ("  one scan of the folders (reference): %8.2f ms\n", scanMs);
        std::printf ("  opening the editor (its preset share): %8.2f ms  = %5.2f scans\n", openingMs, openingMs / scanMs);
        std::printf ("  choosing a preset in the box:       %8.2f ms  = %5.2f scans\n", choosingMs, choosingMs / scanMs);
        std::printf ("  saving a new preset from the window: %8.2f ms  = %5.2f scans\n", savingMs, savingMs / scanMs);
    }
}

int main()
{
    // The benchmark's own home, so no real preset folder is read or written.
    const auto home = juce::File::createTempFile ("preset-benchmark");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("KESTRUNE_COMMON_DATA_DIR", home.getChildFile ("common").getFullPathName().toRawUTF8(), 1);
    ::setenv ("KESTRUNE_VERSION_SERVICE", "http://127.0.0.1:1", 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto factory = juce::File (kestrune::PresetManager::getDefaultFactoryPresetFolder());
        factory.createDirectory();
        factory.getChildFile ("Warm Bass.vpre").replaceWithText ("<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\"3\"/></vorle>");

        writeUserPresets (juce::File (kestrune::PresetManager::getDefaultUserPresetFolder()), 0);
        VorleAudioProcessor empty;
        const auto emptyOpeningMs = openingMilliseconds (empty);

        for (const auto count : { 1000, 4000 })
            measure (count, emptyOpeningMs);
    }

    home.deleteRecursively();
    return 0;
}
