#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kestrune
{

/** Replaces a file of the user's with new content only once all of it is on disk.

    The content goes to a temporary file beside the file the target finally
    names: a symbolic link (or a chain of them, relative ones read from the
    link's own folder) is followed, so the link stays and the file it points at,
    on whatever disk, gets the content. Links are followed only where the
    kernel follows them with fs.protected_symlinks on, whatever the machine's
    setting: in a sticky folder that everyone may write to (/tmp), only a link
    of the process's user or of the folder's owner; another user's link there
    fails the save, and nothing changes.

    The path is walked one name at a time from folders held open, and the
    temporary file is made, written, checked and moved relative to the final
    folder's descriptor, so no folder renamed or replaced meanwhile redirects
    the save. The content is written through the descriptor that made the
    file, never through its name, which others may replace in a folder they
    may write to; the name is checked to still be that file before the move.
    The new file takes the old one's mode, and its owner where the process may
    give it. It is flushed to the disk and its status and size (from its
    descriptor) are checked; only then is it moved over the target in one
    step. On any failure the temporary file goes, if its name is still its
    own, and the target keeps what it held. JUCE's File::replaceWithData and
    replaceWithText ignore a failed write and move whatever reached the disk,
    an empty file on a full one, over the target, and put a regular file in
    place of a link.

    The temporary file's name is short whatever the target's length (a target
    name as long as the file system allows saves), hidden, and tells which
    target it belongs to. The save holds a lock on it while it lives, so one
    left behind by a save that was killed is told from one still being written:
    the next save of the same target removes it. */
class CheckedFileWriter
{
public:
    using Writer = std::function<void (juce::OutputStream&)>;

    /** Lets write fill the new content; the result names what failed. */
    static juce::Result replace (const juce::File& target, const Writer& write);

    static juce::Result replace (const juce::File& target, const juce::MemoryBlock& content);

    /** Removes the temporary files that saves killed before they finished left
        in this folder, whichever target they were for. */
    static void removeAbandonedTemporaries (const juce::File& folder);

    /** The temporary file a save of this target (a file, not a link) writes
        first, with the given unique part; lets a test leave what a killed save leaves. */
    static juce::File getTemporaryFile (const juce::File& target, juce::uint32 uniquePart);

    /** A temporary file left unchanged this long, with no save holding it,
        belongs to a save that was killed. */
    static constexpr int abandonedAfterSeconds = 60;
};

} // namespace kestrune
