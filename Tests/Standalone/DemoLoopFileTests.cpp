/*
 * Checks the demo loop: the file the build makes (rate, channels, length in whole bars at 93 BPM,
 * distinct left and right, a hit on every beat), where the application looks for it, and how
 * loadAudioFileIntoBuffer reads a file. Reading keeps the left channel and reports the file's
 * rate. For files it cannot use, reading gives an empty buffer and leaves the rate alone. A
 * damaged length must not raise the allocation above one minute. Scratch files live in a folder
 * under the test home.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "StandaloneTestSupport.h"
#include "TestEnvironment.h"
#include "kestrune_module/standalone/DemoLoop.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    juce::File scratchFile (const juce::String& name)
    {
        return getTestHome().getChildFile ("demo-loop-tests").getChildFile (name);
    }
}

// The loop the build synthesises: 93 BPM, whole bars, a different left and right.
TEST (DemoLoopFile, TheBuiltLoopIsTwoBarsAtNinetyThreeBeatsPerMinuteInStereo)
{
    const auto file = fileAt (KESTRUNE_BUILT_DEMO_LOOP);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "Breakbeat 93.wav");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);

    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);

    // 4 beats × 60 s × 44100 / 93 is about 113806.45 samples per bar; the tolerance of 1 /
    // samplesPerBar bars is one sample.
    const auto samplesPerBar = 4 * 60.0 * 44100.0 / 93.0;
    const auto bars = (double) reader->lengthInSamples / samplesPerBar;
    EXPECT_NEAR (bars, std::round (bars), 1.0 / samplesPerBar) << "a whole number of bars, to the sample";
    EXPECT_GE (std::round (bars), 1.0);

    juce::AudioBuffer<float> stereo (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&stereo, 0, stereo.getNumSamples(), 0, true, true));

    // The left channel must peak above 0.5, and all channels together must stay at or below 1.0.
    EXPECT_GT (stereo.getMagnitude (0, 0, stereo.getNumSamples()), 0.5f);
    EXPECT_LE (stereo.getMagnitude (0, stereo.getNumSamples()), 1.0f);

    int differing = 0;

    for (int i = 0; i < stereo.getNumSamples(); ++i)
        differing += stereo.getSample (0, i) != stereo.getSample (1, i) ? 1 : 0;

    EXPECT_GT (differing, stereo.getNumSamples() / 4) << "left and right are not one channel twice";

    // Every beat starts with a hit: no beat of the loop is silent.
    const auto samplesPerBeat = samplesPerBar / 4;

    // Checks the first quarter of each beat, about 28451.6 / 4, or roughly 7113 samples.
    for (int beat = 0; beat < (int) std::round (bars) * 4; ++beat)
        EXPECT_GT (stereo.getMagnitude (0, (int) (beat * samplesPerBeat), (int) (samplesPerBeat / 4)), 0.1f) << "beat " << beat;
}

TEST (DemoLoopFile, TheApplicationReadsItFromTheProductsAllUsersFolder)
{
    EXPECT_EQ (DemoLoop::getFile(), getTestCommonData().getChildFile ("Kestrune/Vorle/Breakbeat 93.wav"));
}

TEST (DemoLoopFile, LoadingKeepsTheLeftChannelAndTheFilesRate)
{
    const auto file = scratchFile ("stereo.wav");
    // Written samples 0.1, 0.2, 0.3 and 0.4; the loaded left channel must hold exactly these.
    writeWavFile (file, { 0.1f, 0.2f, 0.3f, 0.4f }, 22050.0);

    double rate = 0.0;
    const auto buffer = loadAudioFileIntoBuffer (file, &rate);

    EXPECT_EQ (rate, 22050.0);
    ASSERT_EQ (buffer.getNumChannels(), 1);
    ASSERT_EQ (buffer.getNumSamples(), 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), 0.1f * (float) (i + 1));
}

namespace
{
    struct UnreadableCase
    {
        const char* description;
        std::function<void (const juce::File&)> make;
        friend std::ostream& operator<< (std::ostream& os, const UnreadableCase& c) { return os << c.description; }
    };
}

class UnreadableLoopFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P (UnreadableLoopFile, GivesAnEmptyBufferAndLeavesTheRate)
{
    const auto file = scratchFile ("unreadable.wav");
    file.deleteFile();
    GetParam().make (file);

    // -1 marks the rate as untouched, since a failed read must not write it.
    double rate = -1.0;
    EXPECT_EQ (loadAudioFileIntoBuffer (file, &rate).getNumSamples(), 0);
    EXPECT_EQ (rate, -1.0);
}

// 61000 samples at 1000 Hz is 61 seconds, just over the one-minute limit; 10 Hz is a rate that
// must be refused.
INSTANTIATE_TEST_SUITE_P (Files, UnreadableLoopFile, ::testing::Values (
    UnreadableCase { "missing", [] (const juce::File&) {} },
    UnreadableCase { "a folder", [] (const juce::File& f) { f.createDirectory(); } },
    UnreadableCase { "text", [] (const juce::File& f) { f.replaceWithText ("not audio at all"); } },
    UnreadableCase { "no samples", [] (const juce::File& f) { writeWavFile (f, {}, 44100.0); } },
    UnreadableCase { "longer than a minute", [] (const juce::File& f)
    {
        writeWavFile (f, std::vector<float> (61000, 0.1f), 1000.0);
    } },
    UnreadableCase { "an unusable rate", [] (const juce::File& f) { writeWavFile (f, { 0.1f, 0.2f }, 10.0); } }));

// A header that claims gigabytes of audio must not make the reader allocate them.
TEST (DemoLoopFile, ADamagedLengthInTheHeaderNeverAllocatesMoreThanAMinute)
{
    const auto file = scratchFile ("damaged.wav");
    writeWavFile (file, std::vector<float> (1000, 0.25f), 44100.0, 1);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* text = static_cast<const char*> (bytes.getData());
    size_t chunk = 0;

    // The search starts after the 12-byte RIFF/WAVE header; the size of the "data" chunk is stored
    // in the 4 bytes after its id, and the last match found is used.
    for (size_t i = 12; i + 8 < bytes.getSize(); ++i)
        if (std::memcmp (text + i, "data", 4) == 0)
            chunk = i;

    ASSERT_GT (chunk, 0u);
    const juce::uint32 huge = 0x7ffffff0;
    // The size is written in host byte order to claim close to two gigabytes of audio.
    std::memcpy (static_cast<char*> (bytes.getData()) + chunk + 4, &huge, 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto buffer = loadAudioFileIntoBuffer (file);
    // At most 44100 × 60 = 2646000 samples, one minute at 44.1 kHz.
    EXPECT_LE (buffer.getNumSamples(), 44100 * 60);
}
