#pragma once

#include "StandaloneTestSupport.h"
#include "kestrune_module/standalone/StandaloneContentComponent.h"
#include "kestrune_module/standalone/StandaloneWindow.h"

#include <sys/types.h>

namespace kestrune::test
{

/** A plain editor of our own, resizable or not, with the product editor's size. */
class TestEditor : public juce::AudioProcessorEditor
{
public:
    TestEditor (juce::AudioProcessor& processor, bool resizable);
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::teal); }
};

/** A stereo pass-through processor whose editor is a TestEditor. */
class TestEditorProcessor : public juce::AudioProcessor
{
public:
    explicit TestEditorProcessor (bool resizable);

    const juce::String getName() const override { return "Test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new TestEditor (*this, resizable); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    bool resizable;
};

/** Replaces the window's processor and content, as a reset does, with this one. */
void useProcessor (StandaloneWindow& window, std::unique_ptr<juce::AudioProcessor> processor);

StandaloneContentComponent& contentOf (StandaloneWindow& window);

/** Where the application keeps its properties: ~/.Vorle/Vorle.settings in the test's home. */
juce::File applicationSettingsFile();

/** Copies the product's factory presets into this test process's all-users
    folder, so the editor opens as after an install, without the missing-presets toast. */
void installFactoryPresets();

/** A window as the application makes it, on the given settings, offering only the
    given device type: a fake device unless the test names another, so that a test
    that needs no JACK never loads libjack (which waits without end on a lock any
    killed JACK client of the user leaves behind). Null offers the system's types. */
std::unique_ptr<StandaloneWindow> makeWindow (juce::PropertySet* settings,
                                              std::unique_ptr<juce::AudioIODeviceType> onlyDeviceType
                                                  = std::make_unique<FakeAudioDeviceType>());

/** For a test that asks the application to quit: JUCE then posts no message
    again in that process, so every later test of the process would wait in vain.
    True where the test's body is to run: a process that runs this test alone.
    Anywhere else it runs the test in a child process of this program, reports
    the child's result and gives false. */
bool runsInAProcessOfItsOwn();

/** A JACK server with the dummy driver, for this process only, ended by its
    process id. */
class JackServer
{
public:
    JackServer();
    ~JackServer();
    bool isRunning() const { return running; }

    /** Why it is not running. */
    juce::String getProblem() const { return problem; }

private:
    pid_t pid = -1;
    bool running = false;
    juce::String problem;
};

/** Why a JACK client started now would wait for ever, or empty when one gets an
    answer (a server's, or that there is none) in time. libjack keeps its metadata
    in /dev/shm behind a lock that a client killed at the wrong moment leaves
    taken; ctest gives every test of this program a /dev/shm of its own, and this
    turns a lock stuck anyway into a clear failure instead of a hang. */
juce::String findStuckJackLock();

/** Runs a program with the process's environment and returns its process id;
    its output goes to the log file when one is given, else nowhere. */
pid_t spawn (const juce::StringArray& arguments, const juce::File& log = {});

/** Waits for a spawned process; gives its exit status, or -1 after the time-out. */
int waitForExit (pid_t pid, int timeoutMs);

/** Asks Tests/Standalone/window_manager.py to act on the window of the
    application's process ("wait" until it shows, "close" it): other tests open
    windows titled "Vorle" on the same display, and the application's is the one
    its process id owns. Gives the script's exit status, or -1. */
int windowManager (const juce::String& action, pid_t app);

/** The plug-in's state, as the standalone keeps it in its settings, with only
    the tilt moved off its default; and the tilt such a state holds (-100 when
    the text is no state). Lets a test see that a state was kept. */
juce::String stateWithTilt (float tiltDb);
float tiltOfState (const juce::String& stateText);

} // namespace kestrune::test
