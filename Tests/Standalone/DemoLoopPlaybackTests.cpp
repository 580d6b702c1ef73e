/*
 * Checks how the standalone holder plays the demo loop file through a fake device. A WAV is
 * written to DemoLoop::getFile() before the holder is made, and the tests render whole blocks by
 * hand through the device. The expected output is the file's samples at the device rate, behind
 * two samples of interpolator latency. It wraps at the loop's resampled length, is the same on
 * both channels, and moves the playhead at 93 quarter notes per minute of device time. TearDown
 * deletes the file, so each test starts without a loop.
 */
#include <gtest/gtest.h>

#include "StandaloneTestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    // Distinct values, so any sample out of place shows.
    std::vector<float> ramp (int length)
    {
        // Sample i holds 0.5·(i+1)/length, so every value lies in (0, 0.5] and none is the
        // latency's zero; for length 4 the ramp is 0.125, 0.25, 0.375, 0.5.
        std::vector<float> samples ((size_t) length);

        for (int i = 0; i < length; ++i)
            samples[(size_t) i] = 0.5f * (float) (i + 1) / (float) length;

        return samples;
    }

    double ppqOf (StandalonePluginHolder& holder)
    {
        // Dereferences both optionals, so it needs a playhead that reports a position with a ppq
        // value.
        return *holder.playhead.getPosition()->getPpqPosition();
    }

    // What the resampled loop holds at the device's own rate: the fresh
    // interpolator's two samples of latency, then the file.
    float atDeviceRate (const std::vector<float>& loop, int index)
    {
        // Tests pass an index already taken modulo the loop length, so the two zeros recur at
        // every wrap and the file's last two samples never appear in the expectation; index 5
        // gives loop[3].
        return index < 2 ? 0.0f : loop[(size_t) index - 2];
    }
}

class LoopPlayback : public ::testing::Test
{
protected:
    // Deletes the file after every test, so a test that makes its holder without holderWithLoop
    // finds no loop.
    void TearDown() override { DemoLoop::getFile().deleteFile(); }

    std::unique_ptr<StandalonePluginHolder> holderWithLoop (const std::vector<float>& loop, double fileRate,
                                                            const FakeDeviceSettings& device = {})
    {
        // The file is written before the holder is made, and the tests then expect loopReady as
        // soon as this returns.
        writeWavFile (DemoLoop::getFile(), loop, fileRate);
        auto holder = makeHolder (nullptr, device);
        setProcessorEnabled (*holder, false);
        return holder;
    }

    // Renders whole device blocks and keeps both output channels.
    static juce::AudioBuffer<float> play (StandalonePluginHolder& holder, int numSamples, int blockSize = 256)
    {
        auto* device = getFakeDevice (holder);
        juce::AudioBuffer<float> all (2, numSamples);

        for (int done = 0; done < numSamples;)
        {
            // The last block may be shorter: 2600 samples in blocks of 256 are ten full blocks and
            // one of 40.
            const auto length = juce::jmin (blockSize, numSamples - done);
            const auto block = device->render (length);

            // Only channels 0 and 1 are kept, so the device needs at least two outputs; the
            // default settings give two.
            for (int channel = 0; channel < 2; ++channel)
                all.copyFrom (channel, done, block, channel, 0, length);

            done += length;
        }

        return all;
    }
};

TEST_F (LoopPlayback, WithoutALoopFileTheProcessorNeverRunsAndTheDeviceGetsSilence)
{
    auto holder = makeHolder (nullptr);
    ASSERT_NE (getFakeDevice (*holder), nullptr);
    EXPECT_FALSE (holder->loopReady.load());

    const auto output = play (*holder, 2048);

    // The fake device fills its outputs with 0.25 before each callback, so a magnitude of zero
    // means silence was really written.
    EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f) << "not the junk the device handed in";
    EXPECT_EQ (ppqOf (*holder), 0.0);
}

TEST_F (LoopPlayback, AtTheDeviceRateEveryOutputPlaysTheFilesLeftChannelAndWraps)
{
    const auto loop = ramp (1000);
    auto holder = holderWithLoop (loop, 48000.0);
    ASSERT_TRUE (holder->loopReady.load());

    // 2600 samples cross the 1000-sample loop twice and end 600 samples into its third pass.
    const auto output = play (*holder, 2600);

    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        ASSERT_EQ (output.getSample (0, i), atDeviceRate (loop, i % 1000)) << "sample " << i;
        ASSERT_EQ (output.getSample (1, i), output.getSample (0, i)) << "left equals right at " << i;
    }
}

TEST_F (LoopPlayback, ALoopAt44100WrapsAfterItsResampledLengthOnA48000Device)
{
    auto holder = holderWithLoop (ramp (100000), 44100.0);

    // 100000 × 48000 / 44100 ≈ 108843.54; the lengths expected here and in ResampleCase keep only
    // the whole part.
    const int resampledLength = 108843;
    const auto output = play (*holder, resampledLength + 1024);

    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (output.getSample (0, resampledLength + i), output.getSample (0, i)) << "sample " << i << " after the wrap";

    // Output at resampledLength is the loop's first sample, a zero from the latency, while the one
    // before it is still the ramp, so the wrap lands exactly there.
    EXPECT_NE (output.getSample (0, resampledLength - 1), output.getSample (0, resampledLength));
}

TEST_F (LoopPlayback, ThePlayheadAdvancesWithEveryBlockTheProcessorRuns)
{
    auto holder = holderWithLoop (ramp (5000), 48000.0);
    // About 30967.7 samples per beat, so one block of 256 moves the playhead by about 0.00827
    // quarter notes.
    const auto samplesPerBeat = 48000.0 * 60.0 / 93.0;

    for (int block = 1; block <= 10; ++block)
    {
        getFakeDevice (*holder)->render (256);
        EXPECT_NEAR (ppqOf (*holder), block * 256 / samplesPerBeat, 1e-9) << "after block " << block;
    }

    // While stopped, the device must get silence rather than its 0.25 fill, and the position must
    // hold; startPlaying then lets it move on from there.
    holder->stopPlaying();
    const auto before = ppqOf (*holder);
    const auto silent = getFakeDevice (*holder)->render (256);

    EXPECT_EQ (ppqOf (*holder), before) << "no processor, no movement";
    EXPECT_EQ (silent.getMagnitude (0, 256), 0.0f);

    holder->startPlaying();
    getFakeDevice (*holder)->render (256);
    EXPECT_GT (ppqOf (*holder), before);
}

TEST_F (LoopPlayback, BlocksLongerThanTheDeviceAnnouncedPlayOnWithoutAGap)
{
    const auto loop = ramp (3000);
    auto holder = holderWithLoop (loop, 48000.0);

    // Blocks of 1024 on a device that announced 256: the output must still match sample for sample
    // across the block edges.
    const auto output = play (*holder, 4096, 1024);

    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), atDeviceRate (loop, i % 3000)) << "sample " << i;

    // 4096 × 93 / (48000 × 60) ≈ 0.1323 quarter notes.
    EXPECT_NEAR (ppqOf (*holder), 4096 * 93.0 / (48000.0 * 60.0), 1e-9);
}

TEST_F (LoopPlayback, TheMuteToggleChangesNothingAudible)
{
    const auto loop = ramp (500);
    auto holder = holderWithLoop (loop, 48000.0);

    // The atomic follows the value only once the message loop has run, hence the wait before
    // rendering.
    holder->muteInputValue = false;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! holder->muteInput.load(); }));

    const auto output = play (*holder, 1000);

    // The device's inputs carry a 1 kHz tone, so any input mixed into the output would break the
    // exact match.
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), atDeviceRate (loop, i % 500)) << "the device's tone must not leak in at " << i;
}

TEST_F (LoopPlayback, ANewDeviceRateRestartsTheLoopAndThePlayheadAtZero)
{
    auto holder = holderWithLoop (ramp (44100), 44100.0);
    play (*holder, 5000);
    ASSERT_GT (ppqOf (*holder), 0.0);

    auto setup = holder->deviceManager.getAudioDeviceSetup();
    setup.sampleRate = 96000.0;
    // 96000 is one of the rates the fake device offers, so it reopens at that rate; an empty
    // string means no error.
    ASSERT_TRUE (holder->deviceManager.setAudioDeviceSetup (setup, true).isEmpty());

    EXPECT_EQ (holder->deviceSampleRate, 96000.0);
    EXPECT_EQ (ppqOf (*holder), 0.0);

    const auto output = play (*holder, 512);
    // The loop was rebuilt for the new rate, so it starts again with the interpolator's zero.
    EXPECT_EQ (output.getSample (0, 0), 0.0f) << "the interpolator's latency at the loop's start";
    EXPECT_NEAR (ppqOf (*holder), 512 * 93.0 / (96000.0 * 60.0), 1e-9);
}

TEST_F (LoopPlayback, ARebuiltLoopStartsAtItsFirstSampleInTheNextBlock)
{
    auto holder = holderWithLoop (ramp (1000), 48000.0);
    play (*holder, 700);

    const auto replacement = ramp (300);
    // The buffer is replaced directly and prepareLoopPlayback rebuilds from it; the 700 samples
    // already played of the old loop must not shift where the new one starts.
    holder->loopBuffer.setSize (1, 300);
    holder->loopBuffer.copyFrom (0, 0, replacement.data(), 300);
    holder->prepareLoopPlayback();

    const auto output = play (*holder, 600);

    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), atDeviceRate (replacement, i % 300)) << "sample " << i;
}

namespace
{
    // One resampling case: a file of fileLength samples at fileRate played on a device at
    // deviceRate; operator<< names it in gtest's output.
    struct ResampleCase
    {
        double fileRate;
        int fileLength;
        double deviceRate;
        int expectedLength;   // 0: no loop to play
        friend std::ostream& operator<< (std::ostream& os, const ResampleCase& c)
        {
            return os << c.fileLength << " samples at " << c.fileRate << " Hz on a " << c.deviceRate << " Hz device";
        }
    };
}

class LoopResampling : public LoopPlayback,
                       public ::testing::WithParamInterface<ResampleCase> {};

TEST_P (LoopResampling, GivesTheLengthOfTheLoopAtTheDevicesRate)
{
    const auto& c = GetParam();
    // No loop file exists, so the holder starts without one; the fields are then set by hand and
    // prepareLoopPlayback builds from them.
    auto holder = makeHolder (nullptr);

    const auto samples = ramp (c.fileLength);
    holder->loopBuffer.setSize (1, c.fileLength);
    holder->loopBuffer.copyFrom (0, 0, samples.data(), c.fileLength);
    holder->loopFileSampleRate = c.fileRate;
    holder->deviceSampleRate = c.deviceRate;
    holder->prepareLoopPlayback();

    EXPECT_EQ (holder->loopReady.load(), c.expectedLength > 0);

    if (c.expectedLength > 0)
    {
        // No device thread runs here: the test takes the audio thread's side.
        ASSERT_TRUE (holder->resampledLoop.acquire());
        EXPECT_EQ (holder->resampledLoop.front().getNumSamples(), c.expectedLength);
        EXPECT_EQ (holder->resampledLoop.front().getNumChannels(), 1);
    }
    else
    {
        // With no loop ready, the block must still come back silent instead of carrying the
        // device's 0.25 fill.
        const auto output = getFakeDevice (*holder)->render (256);
        EXPECT_EQ (output.getMagnitude (0, 256), 0.0f) << "treated as no loop";
    }
}

// Each length is the file length scaled by deviceRate / fileRate with the fraction dropped. For
// example, 3 samples from 44100 to 22050 give 1.5, hence 1, and 1 sample from 96000 to 48000 gives
// 0.5, hence no loop. A zero rate on either side also leaves no loop.
INSTANTIATE_TEST_SUITE_P (Rates, LoopResampling, ::testing::Values (
    ResampleCase { 44100.0, 100000, 48000.0, 108843 },
    ResampleCase { 48000.0, 1000, 48000.0, 1000 },
    ResampleCase { 44100.0, 227613, 48000.0, 247742 },
    ResampleCase { 48000.0, 10, 96000.0, 20 },
    ResampleCase { 44100.0, 1, 48000.0, 1 },
    ResampleCase { 96000.0, 1, 48000.0, 0 },
    ResampleCase { 44100.0, 3, 22050.0, 1 },
    ResampleCase { 48000.0, 1000, 0.0, 0 },
    ResampleCase { 0.0, 1000, 48000.0, 0 }));
