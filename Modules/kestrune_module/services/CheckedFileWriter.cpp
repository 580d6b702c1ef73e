#include "CheckedFileWriter.h"

namespace kestrune
{

namespace
{
    const juce::String temporarySuffix { ".tmp" };

    // Counts what the writer hands over. A disk that takes only part of a write
    // reports no error: the count, set against the file's size, shows it.
    class CountingStream : public juce::OutputStream
    {
    public:
        explicit CountingStream (juce::OutputStream& destination) : out (destination) {}

        bool write (const void* data, size_t numBytes) override
        {
            handedOver += (juce::int64) numBytes;
            return out.write (data, numBytes);
        }

        // The content runs from start to end, so that its size is what was handed over.
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override      { return handedOver; }
        void flush() override                   { out.flush(); }

        juce::int64 handedOver = 0;

    private:
        juce::OutputStream& out;
    };

    juce::Result writeWhole (const juce::File& file, const CheckedFileWriter::Writer& write)
    {
        juce::int64 size = 0;

        {
            juce::FileOutputStream out (file);

            if (out.failedToOpen())
                return out.getStatus();

            CountingStream counted (out);
            write (counted);
            // Flushing also waits for the disk, so a failure shows here at the latest.
            counted.flush();

            if (out.getStatus().failed())
                return out.getStatus();

            size = counted.handedOver;
        }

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
