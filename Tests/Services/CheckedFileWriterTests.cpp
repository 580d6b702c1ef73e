#include <gtest/gtest.h>

#include "ProgramForAnotherUser.h"
#include "SavedFileSetUps.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "kestrune_module/services/CheckedFileWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

using kestrune::CheckedFileWriter;
using kestrune::test::SmallDisk;

namespace
{
    juce::MemoryBlock bytes (size_t size, char fill)
    {
        juce::MemoryBlock block (size);
        block.fillWith ((juce::uint8) fill);
        return block;
    }

    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());

        names.sort (false);
        return names;
    }

    juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock read;
        EXPECT_TRUE (file.loadFileAsData (read)) << file.getFullPathName();
        return read;
    }

    juce::File freshFolder (const juce::String& name)
    {
        const auto folder = kestrune::test::getTestHome().getChildFile (name);
        folder.deleteRecursively();
        EXPECT_TRUE (folder.createDirectory().wasOk());
        return folder;
    }

    // The one temporary file a running save has in the folder.
    juce::File temporaryIn (const juce::File& folder)
    {
        const auto found = folder.findChildFiles (juce::File::findFiles, false, ".kestrune-*");
        EXPECT_EQ (found.size(), 1);
        return found.isEmpty() ? juce::File() : found.getFirst();
    }

    //==============================================================================
    // Other users, for the cases of folders that others may write to.
    bool runsAsRoot() { return ::geteuid() == 0; }

    void giveTo (const juce::File& file, uid_t user, gid_t group, mode_t mode)
    {
        EXPECT_EQ (::chown (file.getFullPathName().toRawUTF8(), user, group), 0) << file.getFullPathName();
        EXPECT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0) << file.getFullPathName();
    }

    juce::String outputOfFinished (juce::ChildProcess& process)
    {
        if (! process.waitForProcessToFinish (120000))
        {
            process.kill();
            ADD_FAILURE() << "the other user's process did not finish";
        }

        return process.readAllProcessOutput();
    }
}

TEST (CheckedFileWriter, ReplacesTheWholeFileAndLeavesNothingBeside)
{
    const auto folder = freshFolder ("checked-writes");
    const auto target = folder.getChildFile ("state");

    ASSERT_TRUE (CheckedFileWriter::replace (target, bytes (100000, 'a')).wasOk()) << "a new file";
    ASSERT_TRUE (CheckedFileWriter::replace (target, bytes (10, 'b')).wasOk()) << "a shorter one over it";

    EXPECT_EQ (contentOf (target), bytes (10, 'b'));
    EXPECT_EQ (namesIn (folder), juce::StringArray ("state"));

    folder.deleteRecursively();
}

// The stream writes up to 16 KiB through its buffer and more past it; the disk
// takes part of either without an error, or nothing of it with one.
TEST (CheckedFileWriter, AWriteTheDiskCannotTakeWholeKeepsTheEarlierFile)
{
    struct Case
    {
        const char* what;
        juce::int64 bytesLeftFree;
        size_t contentSize;
    };

    const Case cases[] = {
        { "no space left at all", 0, 100 },
        { "part of a buffered write", 8192, 12000 },
        { "part of a write past the buffer", 8192, 40000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SmallDisk disk;

        if (! disk.isMounted())
            GTEST_SKIP() << "NOT RUN: " << disk.getProblem();

        const auto target = disk.getFolder().getChildFile ("state");
        ASSERT_TRUE (CheckedFileWriter::replace (target, bytes (300, 'e')).wasOk());
        disk.fill (c.bytesLeftFree);

        const auto result = CheckedFileWriter::replace (target, bytes (c.contentSize, 'n'));

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (contentOf (target), bytes (300, 'e'));
        EXPECT_EQ (namesIn (disk.getFolder()), juce::StringArray ("filler", "state")) << "the temporary file is gone";
    }
}

// Every write reports success, yet the file ends short: what reached the disk is
// cut behind the writer's back, as another program or a failing file system may.
TEST (CheckedFileWriter, AFileThatEndsShorterThanWhatWasHandedOverKeepsTheEarlierFile)
{
    const auto folder = freshFolder ("cut-writes");
    const auto target = folder.getChildFile ("state");
    ASSERT_TRUE (CheckedFileWriter::replace (target, bytes (300, 'e')).wasOk());

    const auto result = CheckedFileWriter::replace (target, [&] (juce::OutputStream& out)
    {
        const auto content = bytes (40000, 'n');
        out.write (content.getData(), content.getSize());
        out.flush();

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            if (file != target)
                EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 1000), 0);
        }
    });

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (contentOf (target), bytes (300, 'e'));
    EXPECT_EQ (namesIn (folder), juce::StringArray ("state")) << "the temporary file is gone";

    folder.deleteRecursively();
}

// A link is followed as opening the path follows it: the kernel walks ".." from
// the folder the link is really in, whatever path led there.
TEST (CheckedFileWriter, LinksAreFollowedAsOpeningThePathFollowsThem)
{
    const auto folder = freshFolder ("linked-writes");
    using kestrune::test::symlinkTo;

    struct Case
    {
        const char* what;
        std::function<juce::File()> make;   // the path saved to
        const char* writtenAt;              // below folder, where the content lands
    };

    const Case cases[] = {
        { "a link to a file not made yet", [&]
        {
            EXPECT_TRUE (folder.getChildFile ("synced").createDirectory());
            return symlinkTo ("synced/new.state", folder.getChildFile ("dangling"));
        }, "synced/new.state" },
        { "a relative link in a folder reached through a link", [&]
        {
            EXPECT_TRUE (folder.getChildFile ("deep/inner").createDirectory());
            symlinkTo (folder.getChildFile ("deep/inner").getFullPathName(), folder.getChildFile ("shortcut"));
            symlinkTo ("../beside.state", folder.getChildFile ("deep/inner/up"));
            return folder.getChildFile ("shortcut/up");
        }, "deep/beside.state" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto savedTo = c.make();
        const auto linkText = savedTo.getNativeLinkedTarget();

        ASSERT_TRUE (CheckedFileWriter::replace (savedTo, bytes (20, 'l')).wasOk());

        EXPECT_TRUE (savedTo.isSymbolicLink());
        EXPECT_EQ (savedTo.getNativeLinkedTarget(), linkText);
        EXPECT_EQ (contentOf (folder.getChildFile (c.writtenAt)), bytes (20, 'l'));
    }

    folder.deleteRecursively();
}

TEST (CheckedFileWriter, LinksThatLeadNowhereUsableFailAndStayAsTheyWere)
{
    const auto folder = freshFolder ("looped-writes");
    using kestrune::test::symlinkTo;

    symlinkTo ("second", folder.getChildFile ("first"));
    symlinkTo ("first", folder.getChildFile ("second"));
    symlinkTo (folder.getFullPathName(), folder.getChildFile ("a folder"));
    symlinkTo ("missing/state", folder.getChildFile ("into nothing"));

    for (const auto* name : { "first", "a folder", "into nothing" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (CheckedFileWriter::replace (folder.getChildFile (name), bytes (20, 'l')).failed());
    }

    EXPECT_EQ (namesIn (folder), juce::StringArray ("a folder", "first", "into nothing", "second"));
    EXPECT_EQ (folder.getChildFile ("first").getNativeLinkedTarget(), "second");

    folder.deleteRecursively();
}

// A file in a synced or mounted folder, on another file system than the link.
TEST (CheckedFileWriter, ALinkToAnotherDiskWritesOnThatDisk)
{
    SmallDisk disk;

    if (! disk.isMounted())
        GTEST_SKIP() << "NOT RUN: " << disk.getProblem();

    const auto folder = freshFolder ("cross-disk-writes");
    const auto real = disk.getFolder().getChildFile ("state");
    ASSERT_TRUE (real.replaceWithText ("before"));
    const auto link = kestrune::test::symlinkTo (real.getFullPathName(), folder.getChildFile ("state"));

    ASSERT_TRUE (CheckedFileWriter::replace (link, bytes (20, 'd')).wasOk());

    EXPECT_EQ (contentOf (real), bytes (20, 'd'));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (namesIn (disk.getFolder()), juce::StringArray ("state"));
    EXPECT_EQ (namesIn (folder), juce::StringArray ("state"));

    folder.deleteRecursively();
}

// A save that was killed leaves its temporary file; one still being written
// holds a lock on its own. Only what no save holds and no save touched for a
// while goes, and only under the names these saves give.
TEST (CheckedFileWriter, WhatAKilledSaveLeftGoesAtTheNextSaveOfThatFile)
{
    using kestrune::test::leftByAKilledSave;
    const auto folder = freshFolder ("abandoned-writes");
    const auto target = folder.getChildFile ("song.state");
    const auto other = folder.getChildFile ("other song.state");

    const auto killed = leftByAKilledSave (target, 1);
    const auto killedOfOther = leftByAKilledSave (other, 2);
    const auto stillWriting = leftByAKilledSave (target, 3);
    const auto justMade = CheckedFileWriter::getTemporaryFile (target, 4);
    ASSERT_TRUE (justMade.replaceWithText ("just made"));

    const auto users = folder.getChildFile (".kestrune-notes.tmp");
    ASSERT_TRUE (users.replaceWithText ("mine"));
    ASSERT_TRUE (users.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    const auto held = ::open (stillWriting.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);

    ASSERT_TRUE (CheckedFileWriter::replace (target, bytes (20, 's')).wasOk());

    EXPECT_FALSE (killed.exists());
    EXPECT_TRUE (killedOfOther.exists()) << "another file's";
    EXPECT_TRUE (stillWriting.exists()) << "held by a save";
    EXPECT_TRUE (justMade.exists()) << "too new to tell";
    EXPECT_TRUE (users.exists());

    // Another file's goes when the folder is cleared of all of them.
    CheckedFileWriter::removeAbandonedTemporaries (folder);
    EXPECT_FALSE (killedOfOther.exists());
    EXPECT_TRUE (stillWriting.exists());

    ::close (held);
    CheckedFileWriter::removeAbandonedTemporaries (folder);
    EXPECT_FALSE (stillWriting.exists()) << "once no save holds it";
    EXPECT_EQ (namesIn (folder), juce::StringArray (justMade.getFileName(), users.getFileName(), "song.state"));

    folder.deleteRecursively();
}

// Another process of the user's, or another user where the folder lets them,
// may tamper with the temporary file while the writer fills it.
namespace
{
    juce::Result saveTamperedWith (const juce::File& target, const std::function<void (const juce::File& temporary)>& tamper)
    {
        return CheckedFileWriter::replace (target, [&] (juce::OutputStream& out)
        {
            const auto content = bytes (40000, 'n');
            out.write (content.getData(), content.getSize());
            out.flush();
            tamper (temporaryIn (target.getParentDirectory()));
        });
    }
}

// The link leads to a file that only the saving user may write; the save writes
// through no name it did not check, and moves no link over the saved file.
TEST (CheckedFileWriter, ATemporaryFileSwappedForALinkFailsTheSaveAndNothingIsWrittenThroughTheLink)
{
    const auto folder = freshFolder ("swapped-writes");
    const auto elsewhere = freshFolder ("swapped-writes-elsewhere");
    const auto target = folder.getChildFile ("state");
    const auto victim = elsewhere.getChildFile ("profile");
    ASSERT_TRUE (CheckedFileWriter::replace (target, bytes (300, 'e')).wasOk());
    ASSERT_TRUE (victim.replaceWithText ("the user's own profile"));
    juce::String temporaryName;

    const auto result = saveTamperedWith (target, [&] (const juce::File& temporary)
    {
        temporaryName = temporary.getFileName();
        const auto link = kestrune::test::symlinkTo (victim.getFullPathName(), folder.getChildFile ("link"));
        EXPECT_EQ (::rename (link.getFullPathName().toRawUTF8(), temporary.getFullPathName().toRawUTF8()), 0);
    });

    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (target.isSymbolicLink());
    EXPECT_EQ (contentOf (target), bytes (300, 'e'));
    EXPECT_EQ (victim.loadFileAsString(), "the user's own profile");
    EXPECT_EQ (namesIn (folder), juce::StringArray (temporaryName, "state")) << "the link is not the save's to remove";

    ASSERT_TRUE (CheckedFileWriter::replace (target, bytes (20, 'a')).wasOk()) << "the next save";
    EXPECT_EQ (contentOf (target), bytes (20, 'a'));
    EXPECT_EQ (victim.loadFileAsString(), "the user's own profile");

    folder.deleteRecursively();
    elsewhere.deleteRecursively();
}

// Cut short, then its folder moved away and a full-size file left where its
// path led: the size that counts is the written file's, read from its descriptor.
TEST (CheckedFileWriter, TheSizeCheckedIsThatOfTheFileWrittenNotOfWhatItsPathNamesLater)
{
    const auto folder = freshFolder ("moved-writes");
    const auto moved = folder.getSiblingFile ("moved-writes-moved");
    moved.deleteRecursively();
    const auto target = folder.getChildFile ("state");
    ASSERT_TRUE (CheckedFileWriter::replace (target, bytes (300, 'e')).wasOk());
    juce::File decoy;

    const auto result = saveTamperedWith (target, [&] (const juce::File& temporary)
    {
        EXPECT_EQ (::truncate (temporary.getFullPathName().toRawUTF8(), 1000), 0);
        EXPECT_EQ (::rename (folder.getFullPathName().toRawUTF8(), moved.getFullPathName().toRawUTF8()), 0);
        EXPECT_TRUE (folder.createDirectory());
        decoy = temporary;
        EXPECT_TRUE (decoy.replaceWithData (bytes (40000, 'n').getData(), 40000));
    });

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (contentOf (moved.getChildFile ("state")), bytes (300, 'e'));
    EXPECT_EQ (namesIn (moved), juce::StringArray ("state")) << "the temporary file is gone";
    EXPECT_EQ (namesIn (folder), juce::StringArray (decoy.getFileName())) << "nothing is saved into the new folder";
    EXPECT_EQ (contentOf (decoy), bytes (40000, 'n'));

    folder.deleteRecursively();
    moved.deleteRecursively();
}

// A link another user made in a folder that everyone may write to (as /tmp) may
// lead to a file of the saving user's that its maker could not write. The kernel
// follows it there only for the link's owner or the folder's, and a save keeps
// that rule for every link on its way, whatever the machine's setting.
TEST (CheckedFileWriter, ALinkOfAnotherUserInAFolderOpenToEveryoneIsFollowedOnlyAsTheKernelWould)
{
    if (! runsAsRoot())
        GTEST_SKIP() << "NOT RUN: acting as other users needs root";

    constexpr uid_t saver = 64331, anotherUser = 64332, folderOwner = 64333;

    struct Case
    {
        const char* what;
        uid_t savedBy, linkOwner;
        mode_t folderMode;
        bool linkToTheFolder;   // else to the file
        bool followed;
    };

    const Case cases[] = {
        { "another user's link in a sticky folder open to everyone", saver, anotherUser, 01777, false, false },
        { "another user's link to the user's folder there", saver, anotherUser, 01777, true, false },
        { "another user's link there, saved by root", 0, anotherUser, 01777, false, false },
        { "the user's own link there", saver, saver, 01777, false, true },
        { "the folder owner's link there", saver, folderOwner, 01777, true, true },
        { "another user's link in a folder open to everyone but not sticky", saver, anotherUser, 0777, false, true },
    };

    const auto top = juce::File::createTempFile ("links-of-users");
    ASSERT_TRUE (top.createDirectory());
    giveTo (top, 0, 0, 0755);
    const kestrune::test::ProgramForAnotherUser program (kestrune::test::fileAt (SAVED_FILE_PROCESS));
    ASSERT_NE (program.getFile(), juce::File()) << program.getProblem();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto home = top.getChildFile ("home");
        const auto shared = top.getChildFile ("shared");
        home.deleteRecursively();
        shared.deleteRecursively();
        ASSERT_TRUE (home.createDirectory());
        ASSERT_TRUE (shared.createDirectory());

        const auto notes = home.getChildFile ("notes.txt");
        ASSERT_TRUE (notes.replaceWithText ("the user's own notes"));
        giveTo (home, c.savedBy, c.savedBy, 0700);
        giveTo (notes, c.savedBy, c.savedBy, 0600);
        giveTo (shared, folderOwner, folderOwner, c.folderMode);

        const auto link = kestrune::test::symlinkTo ((c.linkToTheFolder ? home : notes).getFullPathName(),
                                                     shared.getChildFile ("vorle-state"));
        ASSERT_EQ (::lchown (link.getFullPathName().toRawUTF8(), c.linkOwner, c.linkOwner), 0);
        const auto savedTo = c.linkToTheFolder ? link.getChildFile ("notes.txt") : link;

        juce::ChildProcess process;
        ASSERT_TRUE (process.start (program.commandAs ((int) c.savedBy, {}, { savedTo.getFullPathName(), "the state" })));
        const auto output = outputOfFinished (process);

        if (c.followed)
        {
            EXPECT_EQ (output, "saved\n");
            EXPECT_EQ (notes.loadFileAsString(), "the state");
        }
        else
        {
            EXPECT_TRUE (output.startsWith ("not saved: ") && output.contains ("another user's")) << output;
            EXPECT_EQ (notes.loadFileAsString(), "the user's own notes");
        }

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (namesIn (shared), juce::StringArray ("vorle-state"));
        EXPECT_EQ (namesIn (home), juce::StringArray ("notes.txt"));
    }

    top.deleteRecursively();
}

// In a folder a group shares (mode 2775), another member may replace any file,
// the temporary ones of a save too, with a link to a file of the saving user's
// that the member cannot write. A process of that member swaps every temporary
// file for such a link as soon as the kernel tells of it: however many saves
// run, the linked file never changes and no link takes the saved file's place.
TEST (CheckedFileWriter, AnotherUserSwappingEveryTemporaryFileForALinkNeverChangesWhereItLeads)
{
    if (! runsAsRoot())
        GTEST_SKIP() << "NOT RUN: acting as another user needs root";

    constexpr uid_t member = 64341;
    constexpr gid_t group = 64342;
    constexpr int saves = 200;

    const auto top = juce::File::createTempFile ("swapped-temporaries");
    ASSERT_TRUE (top.createDirectory());
    giveTo (top, 0, 0, 0755);
    const kestrune::test::ProgramForAnotherUser swapper (kestrune::test::fileAt (TEMPORARY_SWAPPER));
    ASSERT_NE (swapper.getFile(), juce::File()) << swapper.getProblem();

    const auto own = top.getChildFile ("own");
    const auto profile = own.getChildFile ("profile");
    ASSERT_TRUE (own.createDirectory());
    ASSERT_TRUE (profile.replaceWithText ("the user's own profile"));
    giveTo (own, 0, 0, 0700);
    giveTo (profile, 0, 0, 0600);

    const auto shared = top.getChildFile ("shared");
    const auto preset = shared.getChildFile ("preset.xml");
    ASSERT_TRUE (shared.createDirectory());
    giveTo (shared, 0, group, 02775);
    ASSERT_TRUE (preset.replaceWithText ("the first preset"));
    giveTo (preset, 0, group, 0664);

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (swapper.commandAs ((int) member, (int) group, {},
                                                   { shared.getFullPathName(), profile.getFullPathName() })));
    juce::String started;

    for (char c = 0; ! started.endsWith ("\n") && process.readProcessOutput (&c, 1) == 1;)
        started += juce::String::charToString (c);

    ASSERT_EQ (started, "watching\n") << outputOfFinished (process);

    juce::String lastSaved { "the first preset" };
    int failed = 0;

    for (int i = 0; i < saves; ++i)
    {
        const auto text = "preset " + juce::String (i);

        if (CheckedFileWriter::replace (preset, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())).wasOk())
            lastSaved = text;
        else
            ++failed;
    }

    ASSERT_TRUE (shared.getChildFile ("done").create());
    const auto output = outputOfFinished (process);
    int swapped = 0;
    EXPECT_EQ (std::sscanf (output.toRawUTF8(), "swapped %d", &swapped), 1) << output;
    EXPECT_GT (swapped, 0) << "the other user swapped no temporary file";

    EXPECT_EQ (profile.loadFileAsString(), "the user's own profile");
    EXPECT_FALSE (preset.isSymbolicLink());
    EXPECT_EQ (preset.loadFileAsString(), lastSaved);
    std::cout << swapped << " temporary files swapped, " << failed << " of " << saves << " saves failed\n";

    top.deleteRecursively();
}
