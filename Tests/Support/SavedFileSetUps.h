#pragma once
// The ways a user may have set up a file that a save replaces (a preset, a state
// file), and names as long as a file system allows, for the tests of every saving path.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "kestrune_module/services/CheckedFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::test
{

/** File names, extension included, of 241 bytes (the longest JUCE's own save
    took) and of 255 bytes (the longest a Linux file system takes), the latter
    with letters of two and three bytes. */
inline juce::StringArray longFileNames (const juce::String& extension)
{
    const auto named = [&extension] (const juce::String& start, int bytes)
    {
        auto name = start;

        while ((int) name.getNumBytesAsUTF8() + (int) extension.getNumBytesAsUTF8() < bytes)
            name << "x";

        return name + extension;
    };

    return { named ("Long", 241), named (juce::String::fromUTF8 ("Lang \xc3\xa4 \xe2\x82\xac "), 255) };
}

/** A file the user keeps elsewhere (a synced folder) behind one or more
    symbolic links at the path saved to, or a file private to its owner. */
struct SavedFileSetUp
{
    const char* what;

    /** Sets up the path saved to, with content, and gives the file the save must write. */
    std::function<juce::File (const juce::File& savedTo, const juce::File& elsewhere)> make;

    mode_t mode;

    /** As root, the file is given to another user, whose it must stay. */
    bool ownedByAnother = false;
};

inline juce::File symlinkTo (const juce::String& linkText, const juce::File& link)
{
    const auto made = ::symlink (linkText.toRawUTF8(), link.getFullPathName().toRawUTF8());
    EXPECT_EQ (made, 0) << link.getFullPathName();
    return link;
}

inline juce::File fileWithText (const juce::File& file, mode_t mode)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (file.replaceWithText ("what was there before"));
    EXPECT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);
    return file;
}

inline const SavedFileSetUp savedFileSetUps[] {
    { "a link to a file elsewhere", [] (const juce::File& savedTo, const juce::File& elsewhere)
    {
        const auto real = fileWithText (elsewhere.getChildFile (savedTo.getFileName()), 0644);
        symlinkTo (real.getFullPathName(), savedTo);
        return real;
    }, 0644 },
    { "a relative link to a private file", [] (const juce::File& savedTo, const juce::File& elsewhere)
    {
        const auto real = fileWithText (elsewhere.getChildFile (savedTo.getFileName()), 0600);
        symlinkTo (real.getRelativePathFrom (savedTo.getParentDirectory()), savedTo);
        return real;
    }, 0600 },
    { "a chain of links", [] (const juce::File& savedTo, const juce::File& elsewhere)
    {
        const auto real = fileWithText (elsewhere.getChildFile (savedTo.getFileName()), 0640);
        const auto hop = symlinkTo (real.getFullPathName(), elsewhere.getChildFile ("hop"));
        symlinkTo (hop.getRelativePathFrom (savedTo.getParentDirectory()), savedTo);
        return real;
    }, 0640 },
    { "a file private to its owner", [] (const juce::File& savedTo, const juce::File&)
    {
        return fileWithText (savedTo, 0600);
    }, 0600 },
    { "a file of another owner that its group may read", [] (const juce::File& savedTo, const juce::File&)
    {
        return fileWithText (savedTo, 0640);
    }, 0640, true },
};

/** Sets up the case, lets save write the path, and checks that the links are
    as they were, that the file behind them got what was saved, with its mode
    and owner, and that nothing else is left in either folder. Gives the file
    that was written. */
inline juce::File saveOver (const SavedFileSetUp& setUp, const juce::File& savedTo, const juce::File& elsewhere,
                            const std::function<void()>& save)
{
    EXPECT_TRUE (savedTo.getParentDirectory().createDirectory());
    EXPECT_TRUE (elsewhere.createDirectory());

    const auto written = setUp.make (savedTo, elsewhere);
    const auto pathText = written.getFullPathName();
    const auto* path = pathText.toRawUTF8();

    if (setUp.ownedByAnother && ::geteuid() == 0)
    {
        EXPECT_EQ (::chown (path, 4321, 4322), 0);
    }

    struct stat old {};
    EXPECT_EQ (::stat (path, &old), 0);

    // Every entry of both folders, and where each link points.
    const auto entries = [&]
    {
        juce::StringArray names;

        for (const auto& folder : { savedTo.getParentDirectory(), elsewhere })
            for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                names.add (entry.getFullPathName() + (entry.isSymbolicLink() ? " -> " + entry.getNativeLinkedTarget() : ""));

        names.sort (false);
        return names;
    };

    const auto listed = entries();
    save();
    EXPECT_EQ (entries(), listed) << "every link stays as it was, and nothing is left beside";

    struct stat after {};
    EXPECT_EQ (::lstat (path, &after), 0);
    EXPECT_TRUE (S_ISREG (after.st_mode));
    EXPECT_NE (after.st_ino, old.st_ino) << "a new file took the old one's place";
    EXPECT_EQ (after.st_mode & 07777, setUp.mode);
    EXPECT_EQ (after.st_uid, old.st_uid);
    EXPECT_EQ (after.st_gid, old.st_gid);
    return written;
}

/** Leaves what a save of the target killed an hour ago leaves: part of the
    content under the save's temporary name. */
inline juce::File leftByAKilledSave (const juce::File& target, juce::uint32 uniquePart)
{
    const auto file = CheckedFileWriter::getTemporaryFile (target, uniquePart);
    EXPECT_TRUE (file.replaceWithText ("the first half of"));
    EXPECT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    return file;
}

} // namespace kestrune::test
