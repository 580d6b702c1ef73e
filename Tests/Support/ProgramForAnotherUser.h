#pragma once

#include <juce_core/juce_core.h>

namespace kestrune::test
{

/** A test program that another user can run: a copy of the executable in a fresh
    folder below /tmp that every user may enter (mode 0755), removed with this object.

    A build tree may lie where only its owner can go (Debian leaves root's home at
    mode 0700), and there the program fails to start as anybody else ("Permission
    denied", exit code 126). The executable alone is enough: the test programs take
    nothing from the build tree at run time (no RUNPATH, only the system's
    libraries), and the sanitizers' suppression files already lie below /tmp
    (Tools/sanitizer-options.sh). Files of the source tree (KESTRUNE_TEST_DATA_DIR)
    are out of that user's reach as well: a child that reads them needs copies. */
class ProgramForAnotherUser
{
public:
    explicit ProgramForAnotherUser (const juce::File& executable);
    ~ProgramForAnotherUser();

    ProgramForAnotherUser (const ProgramForAnotherUser&) = delete;
    ProgramForAnotherUser& operator= (const ProgramForAnotherUser&) = delete;

    /** The copy; juce::File() when it could not be made, and getProblem() says why. */
    juce::File getFile() const { return file; }

    juce::String getProblem() const { return problem; }

    /** The command line that runs the copy as this user and group id, with no other
        groups, from the copy's folder (the test's own may be out of reach too).
        `environment` holds env(1)'s arguments, options first ("-u", "DISPLAY",
        "HOME=/tmp/x"); `arguments` the program's. The id needs no entry in the user
        database. */
    juce::StringArray commandAs (int id, const juce::StringArray& environment, const juce::StringArray& arguments) const;

    /** The same with a group id of its own, for a user who shares a group's folder. */
    juce::StringArray commandAs (int user, int group, const juce::StringArray& environment,
                                 const juce::StringArray& arguments) const;

private:
    juce::File folder, file;
    juce::String problem;
};

} // namespace kestrune::test
