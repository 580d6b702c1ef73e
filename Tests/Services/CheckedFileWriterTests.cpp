#include <gtest/gtest.h>

#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "kestrune_module/services/CheckedFileWriter.h"

using kestrune::CheckedFileWriter;
using kestrune::test::SmallDisk;

namespace
{
    const juce::String prefix { ".saving-" };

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
}

TEST (CheckedFileWriter, ReplacesTheWholeFileAndLeavesNothingBeside)
{
    const auto folder = kestrune::test::getTestHome().getChildFile ("checked-writes");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto target = folder.getChildFile ("state");

    ASSERT_TRUE (CheckedFileWriter::replace (target, prefix, bytes (100000, 'a')).wasOk()) << "a new file";
    ASSERT_TRUE (CheckedFileWriter::replace (target, prefix, bytes (10, 'b')).wasOk()) << "a shorter one over it";

    juce::MemoryBlock read;
    ASSERT_TRUE (target.loadFileAsData (read));
    EXPECT_EQ (read, bytes (10, 'b'));
    EXPECT_EQ (namesIn (folder), juce::StringArray ("state"));
    EXPECT_TRUE (juce::String (".saving-0123abcd.tmp").matchesWildcard (CheckedFileWriter::getTemporaryWildcard (prefix), false));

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
        ASSERT_TRUE (CheckedFileWriter::replace (target, prefix, bytes (300, 'e')).wasOk());
        disk.fill (c.bytesLeftFree);

        const auto result = CheckedFileWriter::replace (target, prefix, bytes (c.contentSize, 'n'));

        EXPECT_TRUE (result.failed());
        juce::MemoryBlock read;
        ASSERT_TRUE (target.loadFileAsData (read));
        EXPECT_EQ (read, bytes (300, 'e'));
        EXPECT_EQ (namesIn (disk.getFolder()), juce::StringArray ("filler", "state")) << "the temporary file is gone";
    }
}
