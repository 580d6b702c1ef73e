#pragma once
// Networks as a user may meet them, on this machine only: a version service of
// the test's own on 127.0.0.1, and a private network namespace whose only name
// server never answers.

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

namespace kestrune::test
{

/** The test's own version service: a Python script on 127.0.0.1 that serves a
    canned answer, counts requests and can stall. It is killed when the test
    ends, and stops by itself should the test die first. */
class VersionServer
{
public:
    VersionServer()
    {
        control = kestrune::test::getTestHome().getChildFile ("version-service").getNonexistentChildFile ("run", {}, false);
        control.createDirectory();
        serve ("[]");

        const auto script = kestrune::test::fileAt (KESTRUNE_SOURCE_DIR).getChildFile ("Tests/Support/version_server.py");
        started = process.start (juce::StringArray { "/usr/bin/python3", script.getFullPathName(),
                                                     control.getFullPathName() }, 0);

        const auto portFile = control.getChildFile ("port");

        // Python can take seconds to start on a loaded machine; a minute only proves it did not hang.
        for (int i = 0; started && i < 6000 && ! portFile.existsAsFile() && process.isRunning(); ++i)
            juce::Thread::sleep (10);

        port = portFile.loadFileAsString().getIntValue();
    }

    ~VersionServer()
    {
        stop();
    }

    /** Ends the server: a request still waiting for it then fails at once. */
    void stop() { process.kill(); }

    bool isRunning() const { return started && port > 0; }

    juce::String getAddress() const { return "http://127.0.0.1:" + juce::String (port); }

    void serve (const juce::String& body, int status = 200, bool stall = false, bool trickle = false, bool cut = false)
    {
        auto* settings = new juce::DynamicObject();
        settings->setProperty ("body", body);
        settings->setProperty ("status", status);
        settings->setProperty ("stall", stall);
        settings->setProperty ("trickle", trickle);
        settings->setProperty ("cut", cut);
        control.getChildFile ("answer.json").replaceWithText (juce::JSON::toString (juce::var (settings)));
    }

    juce::StringArray getRequests() const
    {
        juce::StringArray lines;
        lines.addLines (control.getChildFile ("requests.log").loadFileAsString().trimEnd());
        lines.removeEmptyStrings();
        return lines;
    }

    int getPort() const { return port; }

private:
    juce::File control;
    juce::ChildProcess process;
    bool started = false;
    int port = 0;
};

/** True when this process may make private network namespaces (unshare -mn needs root). */
inline bool canMakeNetworkNamespaces()
{
    juce::ChildProcess probe;
    return probe.start ("/usr/bin/unshare -mn /bin/true") && probe.waitForProcessToFinish (10000) && probe.getExitCode() == 0;
}

/** What runs a command in a private network namespace whose name server never
    answers: put it before the command. The command finds in the environment
    variable KESTRUNE_SILENT_NAME_SERVER a file that appears once a query came;
    the whole exits 77 when the namespace could not be set up. */
inline juce::StringArray silentNameServerPrefix()
{
    const auto script = kestrune::test::fileAt (KESTRUNE_SOURCE_DIR).getChildFile ("Tests/Support/silent_name_server.sh");
    return { "/usr/bin/unshare", "-mn", "/bin/sh", script.getFullPathName() };
}

/** Runs a command to its end, a minute at most; its exit code (-1 when it did
    not end) and its output. */
inline std::pair<int, juce::String> runToEnd (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command))
        return { -1, "could not start " + command.joinIntoString (" ") };

    const auto output = process.readAllProcessOutput();
    return { process.waitForProcessToFinish (60000) ? (int) process.getExitCode() : -1, output };
}

/** The exit code of silent_name_server.sh when it could not set up the namespace. */
constexpr int namespaceUnavailable = 77;

/** The name of the version service inside such a namespace. */
inline const char* const silentlyResolvedService = "http://versions.test:8080";

} // namespace kestrune::test
