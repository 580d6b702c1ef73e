#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kestrune
{

/** Replaces a file of the user's with new content only once all of it is on disk.

    The content goes to a temporary file beside the target, named by the caller's
    prefix, a random part and ".tmp". It is flushed to the disk and its status and
    size are checked; only then is it moved over the target in one step. On any
    failure the temporary file goes and the target keeps what it held.
    JUCE's File::replaceWithData and replaceWithText ignore a failed write and
    move whatever reached the disk, an empty file on a full one, over the target. */
class CheckedFileWriter
{
public:
    using Writer = std::function<void (juce::OutputStream&)>;

    /** Lets write fill the new content; the result names what failed. */
    static juce::Result replace (const juce::File& target, const juce::String& temporaryPrefix, const Writer& write);

    static juce::Result replace (const juce::File& target, const juce::String& temporaryPrefix,
                                 const juce::MemoryBlock& content);

    /** The wildcard that matches the temporary files made with this prefix. */
    static juce::String getTemporaryWildcard (const juce::String& temporaryPrefix);
};

} // namespace kestrune
