/*
 * Races the host's save path against preset loading. One thread calls getStateInformation, an
 * occasional setStateInformation and getProgramName, while the test thread loads presets through
 * the preset manager and sometimes rescans the list. The test then checks that every save finished
 * and that the final state still round-trips.
 */
#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host saves its project (and asks for program names) on its own thread while
// the editor loads and rescans presets on the message thread.
TEST (StateConcurrency, HostSavesWhileTheEditorLoadsPresets)
{
    // Four factory presets go into the test's common data folder, after which the processor must
    // report 5 programs.
    const auto factory = kestrune::test::getTestCommonData().getChildFile ("Kestrune/Vorle/Presets");
    ASSERT_TRUE (factory.createDirectory());

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (factory.getChildFile ("Preset " + juce::String (i) + ".vpre")
                         .replaceWithText ("<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\""
                                           + juce::String (i * 2) + "\"/></vorle>"));

    VorleAudioProcessor processor;
    // With 5 programs, n % 5 covers every program index in both threads.
    ASSERT_EQ (processor.getNumPrograms(), 5);

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };

    std::thread host ([&]
    {
        juce::MemoryBlock block;

        for (int n = 0; n < 300 && ! stop.load(); ++n)
        {
            block.reset();
            processor.getStateInformation (block);
            // A saved state must be more than 8 bytes long.
            EXPECT_GT (block.getSize(), 8u);

            if (n % 10 == 0)
                processor.setStateInformation (block.getData(), (int) block.getSize());

            // Program names asked for during loading must never come back empty.
            EXPECT_FALSE (processor.getProgramName (n % 5).isEmpty());
            ++saves;
        }
    });

    for (int n = 0; n < 300; ++n)
    {
        processor.presetManager.loadPreset (n % 5);

        if (n % 25 == 0)
            processor.presetManager.getPresetList (true);
    }

    host.join();
    // stop is set only after the host thread has joined, so the host always completes its 300
    // saves.
    stop = true;

    EXPECT_EQ (saves.load(), 300);

    // Whatever the interleaving, the last saved state restores cleanly.
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.parameters.state.getType().toString(), "vorle");
}
