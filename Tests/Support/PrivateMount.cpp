/*
 * Starts a holder process that mounts inside its own private mount namespace and prints its pid on
 * its first output line; the constructor reads that line and reaches the mount through
 * /proc/<pid>/root, and the destructor kills the holder.
 */
#include "PrivateMount.h"

#include "TestEnvironment.h"

#include <unistd.h>

namespace kestrune::test
{

PrivateMount::PrivateMount (const juce::StringArray& mountingCommand, const juce::File& mountPoint, const juce::String& what)
{
    if (::geteuid() != 0)
    {
        problem = "mounting " + what + " needs root";
        return;
    }

    // Private propagation keeps the mount out of other namespaces; setpriv's death signal kills
    // the mounting command when its parent dies.
    juce::StringArray command { "/usr/bin/unshare", "-m", "--propagation", "private",
                                "/usr/bin/setpriv", "--pdeathsig", "KILL" };
    command.addArray (mountingCommand);

    if (! holder.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        problem = "could not start unshare";
        return;
    }

    const auto firstLine = readLine();
    const auto pid = firstLine.getIntValue();

    // An empty line, other text or a zero pid means the mount failed; whatever else the holder
    // printed goes into problem.
    if (! firstLine.containsOnly ("0123456789") || pid <= 0)
    {
        problem = "could not mount " + what + " in a namespace of its own: " + firstLine + holder.readAllProcessOutput();
        holder.kill();
        return;
    }

    folder = juce::File ("/proc/" + juce::String (pid) + "/root" + mountPoint.getFullPathName());
}

PrivateMount::~PrivateMount()
{
    if (holder.isRunning())
    {
        holder.kill();
        holder.waitForProcessToFinish (60000);
    }
}

juce::File PrivateMount::makeMountPoint (const juce::String& folderName, const juce::String& prefix)
{
    const auto mountPoint = getTestHome().getChildFile (folderName).getNonexistentChildFile (prefix, {}, false);
    mountPoint.createDirectory();
    return mountPoint;
}

juce::String PrivateMount::readLine()
{
    juce::String line;
    char c = 0;

    while (holder.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += juce::String::charToString (c);

    return line;
}

} // namespace kestrune::test
