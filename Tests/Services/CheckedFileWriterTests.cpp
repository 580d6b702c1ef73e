#include <gtest/gtest.h>

#include "SavedFileSetUps.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "kestrune_module/services/CheckedFileWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
