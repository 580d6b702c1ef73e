/*
 * Copies an executable into a fresh folder below /tmp made by mkdtemp, opens folder and copy to
 * every user, and builds setpriv command lines that run the copy under other ids. The destructor
 * removes the folder, also after a failed copy.
 */
#include "ProgramForAnotherUser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace kestrune::test
{

ProgramForAnotherUser::ProgramForAnotherUser (const juce::File& executable)
{
    // /tmp itself rather than TMPDIR, which may name a folder of this user's own.
    // mkdtemp makes a new folder, so nothing another user placed is followed.
    char pattern[] = "/tmp/kestrune-program-XXXXXX";

    if (::mkdtemp (pattern) == nullptr)
    {
        problem = "could not make a folder below /tmp: " + juce::String (std::strerror (errno));
        return;
    }

    folder = juce::File (juce::CharPointer_UTF8 (pattern));
    const auto copy = folder.getChildFile (executable.getFileName());

    // mkdtemp makes the folder with mode 0700, so it needs 0755 before other users can enter it;
    // the copy needs 0755 to be executed by them.
    if (::chmod (pattern, 0755) != 0
        || ! executable.copyFileTo (copy)
        || ::chmod (copy.getFullPathName().toRawUTF8(), 0755) != 0)
    {
        problem = "could not copy " + executable.getFullPathName() + " into " + folder.getFullPathName();
        return;
    }

    file = copy;
}

ProgramForAnotherUser::~ProgramForAnotherUser()
{
    if (folder != juce::File())
        folder.deleteRecursively();
}

juce::StringArray ProgramForAnotherUser::commandAs (int id, const juce::StringArray& environment,
                                                    const juce::StringArray& arguments) const
{
    // The one id serves as both user and group id.
    return commandAs (id, id, environment, arguments);
}

juce::StringArray ProgramForAnotherUser::commandAs (int user, int group, const juce::StringArray& environment,
                                                    const juce::StringArray& arguments) const
{
    // The -- ends setpriv's options; env then changes to the copy's folder and takes its options
    // and variables before the program path, so the environment goes first.
    juce::StringArray command { "setpriv", "--reuid=" + juce::String (user), "--regid=" + juce::String (group),
                                "--clear-groups", "--", "env", "--chdir=" + folder.getFullPathName() };
    command.addArray (environment);
    command.add (file.getFullPathName());
    command.addArray (arguments);
    return command;
}

} // namespace kestrune::test
