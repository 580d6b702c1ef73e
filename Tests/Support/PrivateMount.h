#pragma once

#include <juce_core/juce_core.h>

namespace kestrune::test
{

/** A file system mounted where only the test sees it: a holder process mounts it
    in a mount namespace of its own, and the test reaches it through that
    process's view of the file system (/proc/<pid>/root), so nothing is mounted
    where other programs look. The holder dies with the thread that made it, and
    the namespace and the mount with it, even when the test dies. Mounting needs
    root; where it cannot be done, getProblem() says why and getFolder() is empty. */
class PrivateMount
{
public:
    /** Runs the command, which mounts on mountPoint in the new namespace, prints
        its process id on a line of its own once it has, and stays. */
    PrivateMount (const juce::StringArray& mountingCommand, const juce::File& mountPoint, const juce::String& what);
    ~PrivateMount();

    /** A new, empty folder in the test's home to mount on. */
    static juce::File makeMountPoint (const juce::String& folderName, const juce::String& prefix);

    bool isMounted() const { return folder != juce::File(); }

    /** The mounted folder; juce::File() when nothing could be mounted. */
    juce::File getFolder() const { return folder; }

    juce::String getProblem() const { return problem; }

private:
    juce::String readLine();

    juce::ChildProcess holder;
    juce::File folder;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (PrivateMount)
};

} // namespace kestrune::test
