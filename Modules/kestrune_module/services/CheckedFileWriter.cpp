#include "CheckedFileWriter.h"

namespace kestrune
{

namespace
{
    const juce::String temporarySuffix { ".tmp" };

    juce::Result writeWhole (const juce::File& file, const CheckedFileWriter::Writer& write)
    {
        juce::int64 size = 0;

        {
            juce::FileOutputStream out (file);

            if (out.failedToOpen())
                return out.getStatus();

            write (out);
            // Flushing also waits for the disk, so a failure shows here at the latest.
            out.flush();

            if (out.getStatus().failed())
                return out.getStatus();

            size = out.getPosition();
        }

        // A write that the disk takes only in part fails without an error status.
        if (file.getSize() != size)
            return juce::Result::fail ("The disk took only part of the file");

        return juce::Result::ok();
    }
}

juce::Result CheckedFileWriter::replace (const juce::File& target, const juce::String& temporaryPrefix, const Writer& write)
{
    if (target.isDirectory())
        return juce::Result::fail ("A folder stands in its place");

    const auto temporary = target.getSiblingFile (temporaryPrefix
                                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                                  + temporarySuffix);
    auto result = writeWhole (temporary, write);

    if (result.wasOk() && ! temporary.replaceFileIn (target))
        result = juce::Result::fail ("It could not be moved into place");

    if (result.failed())
        temporary.deleteFile();

    return result;
}

juce::Result CheckedFileWriter::replace (const juce::File& target, const juce::String& temporaryPrefix,
                                         const juce::MemoryBlock& content)
{
    return replace (target, temporaryPrefix, [&content] (juce::OutputStream& out) { out.write (content.getData(), content.getSize()); });
}

juce::String CheckedFileWriter::getTemporaryWildcard (const juce::String& temporaryPrefix)
{
    return temporaryPrefix + "*" + temporarySuffix;
}

} // namespace kestrune
