/*
 * Gives the window tests their tools. The first group builds a StandaloneWindow on a fake or
 * chosen device type, swaps its processor, and reads its content. The second group runs child
 * programs through posix_spawnp: it sends their output to a log, polls for their exit, and asks a
 * Python script about their windows. JACK helpers probe a server with jack_lsp under a time-out,
 * so that a stuck libjack lock fails a test instead of hanging it. The last two helpers build a
 * plug-in state with a chosen tilt and read the tilt back out, both through throwaway holders.
 */
#include "StandaloneWindowSupport.h"

#include "NetworkConditions.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed whole to every spawned child, so variables such as
// JACK_DEFAULT_SERVER reach them.
extern char** environ;

namespace kestrune::test
{

TestEditor::TestEditor (juce::AudioProcessor& owner, bool resizable)
    : juce::AudioProcessorEditor (owner)
{
    setResizable (resizable, false);
    setSize (670, 357);
}

TestEditorProcessor::TestEditorProcessor (bool isResizable)
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                             .withOutput ("Output", juce::AudioChannelSet::stereo())),
      resizable (isResizable)
{
}

// The order matters. Playing stops before anything is torn down. The content goes, with the editor
// that refers to the old processor, before that processor is deleted. Only then is the new
// processor given the playhead, the content rebuilt, and playing restarted.
void useProcessor (StandaloneWindow& window, std::unique_ptr<juce::AudioProcessor> processor)
{
    auto& holder = *window.getPluginHolder();
    holder.stopPlaying();
    window.clearContentComponent();
    holder.deletePlugin();
    holder.processor = std::move (processor);
    holder.processor->setPlayHead (&holder.playhead);
    window.updateContent();
    holder.startPlaying();
}

StandaloneContentComponent& contentOf (StandaloneWindow& window)
{
    auto* content = dynamic_cast<StandaloneContentComponent*> (window.getContentComponent());
    jassert (content != nullptr);
    return *content;
}

juce::File applicationSettingsFile()
{
    return getTestHome().getChildFile (".Vorle/Vorle.settings");
}

void installFactoryPresets()
{
    const auto source = fileAt (KESTRUNE_SOURCE_DIR "/Plugins/Vorle/Presets");
    source.copyDirectoryTo (getTestCommonData().getChildFile ("Kestrune/Vorle/Presets"));
}

std::unique_ptr<StandaloneWindow> makeWindow (juce::PropertySet* settings, std::unique_ptr<juce::AudioIODeviceType> onlyDeviceType)
{
    auto window = std::make_unique<StandaloneWindow> ("Vorle", juce::Colours::darkgrey, settings, false,
                                                      juce::String(), nullptr, juce::Array<ChannelConfig>(),
                                                      std::move (onlyDeviceType));
    window->setVisible (true);
    return window;
}

// When gtest will run only this one test, the body runs here. Otherwise this executable runs
// again, filtered to the test's full name, and the child must exit with 0 and report exactly one
// passed test.
bool runsInAProcessOfItsOwn()
{
    const auto& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const auto name = juce::String (test.test_suite_name()) + "." + test.name();

    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1)
        return true;

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto [status, output] = runToEnd ({ self, "--gtest_filter=" + name });

    EXPECT_EQ (status, 0) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    return false;
}

// The argv pointers point into the strings of the arguments, which must outlive the call.
// posix_spawnp looks argv[0] up on PATH.
pid_t spawn (const juce::StringArray& arguments, const juce::File& log)
{
    std::vector<char*> argv;

    for (auto& a : arguments)
        argv.push_back (const_cast<char*> (a.toRawUTF8()));

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The log may be the first file of a fresh home's folder.
    if (log != juce::File())
        log.getParentDirectory().createDirectory();

    const auto output = log == juce::File() ? juce::String ("/dev/null") : log.getFullPathName();
    // The log is truncated on open, and stderr is duplicated onto the same descriptor, so both
    // streams land in one file in order.
    posix_spawn_file_actions_addopen (&actions, 1, output.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    pid_t pid = -1;
    const auto result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // A failed spawn gives -1, never a partial process id.
    return result == 0 ? pid : -1;
}

int waitForExit (pid_t pid, int timeoutMs)
{
    // Polls every 10 ms, and a time-out of 0 still checks once. A reaped child gives its exit
    // code, or 128 plus the signal number as a shell reports it: ended by SIGTERM gives 143. A
    // child still running gives -1 and stays unreaped.
    for (int waited = 0; waited <= timeoutMs; waited += 10)
    {
        int status = 0;

        if (waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        juce::Thread::sleep (10);
    }

    return -1;
}

namespace
{
    // Far more than a JACK client needs to connect, on a loaded machine too.
    constexpr int jackClientTimeoutMs = 20000;

    // Lists the server's ports: jack_lsp's exit status, or -1 when it got no
    // answer in time and was ended.
    int probeJack()
    {
        const auto probe = spawn ({ "jack_lsp" });

        // A jack_lsp that cannot even be started reports 127, as a shell does for a missing
        // command, which is never mistaken for a hang.
        if (probe <= 0)
            return 127;

        const auto status = waitForExit (probe, jackClientTimeoutMs);

        if (status < 0)
        {
            // The hung probe is killed and reaped, and the -1 still goes back to the caller.
            kill (probe, SIGKILL);
            waitForExit (probe, 5000);
        }

        return status;
    }

    juce::String stuckLockMessage()
    {
        return "a JACK client got no answer within " + juce::String (jackClientTimeoutMs / 1000)
             + " s: one killed while it held libjack's metadata lock (/dev/shm/jack_db-"
             + juce::String ((int) getuid()) + ") blocks every later one";
    }
}

juce::String findStuckJackLock()
{
    return probeJack() < 0 ? stuckLockMessage() : juce::String();
}

JackServer::JackServer()
{
    // A name with this process's id keeps parallel test processes off each other's servers.
    // Setting it in the environment points every later client of this process, and every spawned
    // child, at this server.
    const auto name = "kestrune-test-" + juce::String ((int) getpid());
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

    pid = spawn ({ "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256", "-C", "2", "-P", "2" });

    if (pid <= 0)
    {
        problem = "jackd could not be started";
        return;
    }

    // Up to 100 probes with 50 ms pauses between them. A probe that hangs means a stuck lock
    // rather than a slow start, so waiting stops at once.
    for (int tries = 0; tries < 100 && ! running; ++tries)
    {
        const auto status = probeJack();

        if (status < 0)
        {
            problem = stuckLockMessage();
            return;
        }

        running = status == 0;

        if (! running)
            juce::Thread::sleep (50);
    }

    if (! running)
        problem = "jackd " + name + " did not answer";
}

JackServer::~JackServer()
{
    // Ends the server politely first, and forcibly only if it is still there after 5 s; both paths
    // reap it.
    if (pid > 0)
    {
        kill (pid, SIGTERM);

        if (waitForExit (pid, 5000) < 0)
        {
            kill (pid, SIGKILL);
            waitForExit (pid, 5000);
        }
    }
}

int windowManager (const juce::String& action, pid_t app)
{
    const auto script = fileAt (KESTRUNE_SOURCE_DIR).getChildFile ("Tests/Standalone/window_manager.py");
    const auto pid = spawn ({ "/usr/bin/python3", script.getFullPathName(), action, juce::String ((int) app), "Vorle", "60" });
    // Waits up to 70 s for the script, and gives -1 when the script cannot be started or does not
    // finish in that time.
    return pid > 0 ? waitForExit (pid, 70000) : -1;
}

juce::String stateWithTilt (float tiltDb)
{
    // A holder without settings, so building this state touches no settings file.
    auto holder = makeHolder (nullptr);
    setParameter (*holder, "tiltgain", tiltDb);
    juce::MemoryBlock block;
    holder->processor->getStateInformation (block);
    return block.toBase64Encoding();
}

float tiltOfState (const juce::String& stateText)
{
    juce::MemoryBlock block;

    // Text that is not Base64 gives -100, which no state built by stateWithTilt is meant to carry.
    if (! block.fromBase64Encoding (stateText))
        return -100.0f;

    auto holder = makeHolder (nullptr);
    holder->processor->setStateInformation (block.getData(), (int) block.getSize());
    return getParameter (*holder, "tiltgain");
}

} // namespace kestrune::test
