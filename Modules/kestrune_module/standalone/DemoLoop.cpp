/*
 * Locates the demo loop and reads an audio file's left channel into a one-channel buffer. Unusable
 * rates and empty or overlong lengths are refused before any buffer is allocated.
 */
#include "DemoLoop.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "kestrune_module/services/ProductFolders.h"

namespace kestrune
{

juce::File DemoLoop::getFile()
{
    return juce::File (ProductFolders::getProductFolder (ProductFolders::getCommonDataRoot())).getChildFile (fileName);
}

bool DemoLoop::isUsableSampleRate (double rate) noexcept
{
    return rate >= 1000.0 && rate <= 768000.0;
}

juce::AudioBuffer<float> loadAudioFileIntoBuffer (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || ! DemoLoop::isUsableSampleRate (reader->sampleRate))
        return {};

    // The header states the length; a damaged one must not make us allocate gigabytes.
    const auto length = reader->lengthInSamples;

    // At 48000 Hz anything over 2,880,000 samples is refused; the 768000 Hz ceiling caps the
    // length at 46,080,000, which fits the int casts below.
    if (length <= 0 || (double) length > DemoLoop::maximumSeconds * reader->sampleRate)
        return {};

    juce::AudioBuffer<float> buffer (1, (int) length);

    // Reads the left channel only into the buffer's one channel; on failure sampleRate stays
    // untouched.
    if (! reader->read (&buffer, 0, (int) length, 0, true, false))
        return {};

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    return buffer;
}

} // namespace kestrune
