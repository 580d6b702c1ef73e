/*
 * Checks that the enforcer, wrapped round a recording callback, cuts each device block into slices
 * no longer than the buffer size of the device it was started on, and that it passes start and
 * stop through. RecordingCallback stores each slice as pointer offsets from the buffers that
 * Block::run notes just before the call, so a slice's position in the block can be checked. It
 * also writes 1.0 into every output sample it is given, so an untouched sample shows a part of the
 * block that never reached it. Without a buffer size, the enforcer is expected to return silence
 * and make no call.
 */
#include <gtest/gtest.h>

#include "FakeAudioDevice.h"
#include "kestrune_module/standalone/StandalonePluginHolder.h"

using Enforcer = kestrune::StandalonePluginHolder::CallbackMaxSizeEnforcer;
using kestrune::test::FakeAudioDevice;
using kestrune::test::FakeDeviceSettings;

namespace
{
    struct Slice
    {
        // One entry per channel, in samples from the start of the device's buffer; equal entries
        // show that all channels moved forward together.
        std::vector<long> inputOffsets, outputOffsets;
        int numSamples;
    };

    // Records every slice it is handed, as offsets from the device's own buffers.
    struct RecordingCallback : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            Slice slice { {}, {}, numSamples };

            // Pointer difference against the device pointers, which Block::run must set before
            // each call or the offsets mean nothing.
            for (int k = 0; k < numIn; ++k)
                slice.inputOffsets.push_back (in[k] - deviceInputs[(size_t) k]);

            for (int k = 0; k < numOut; ++k)
            {
                slice.outputOffsets.push_back (out[k] - deviceOutputs[(size_t) k]);
                // Marks the samples that reached the callback; the splitting test later expects
                // every output sample to be 1.0.
                juce::FloatVectorOperations::fill (out[k], 1.0f, numSamples);
            }

            slices.push_back (slice);
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
        void audioDeviceStopped() override { ++stops; }

        std::vector<const float*> deviceInputs;
        std::vector<float*> deviceOutputs;
        std::vector<Slice> slices;
        int starts = 0, stops = 0;
    };

    // maximumSize becomes the device's buffer size; expectedSlices lists the slice lengths in the
    // order they should arrive.
    struct SplitCase
    {
        int maximumSize;
        int blockSize;
        std::vector<int> expectedSlices;
        friend std::ostream& operator<< (std::ostream& os, const SplitCase& c)
        {
            return os << "block of " << c.blockSize << " with maximum " << c.maximumSize;
        }
    };

    struct Block
    {
        // AudioBuffer leaves new memory undefined, so both buffers are zeroed to give outputs a
        // known start.
        Block (int numIns, int numOuts, int numSamples) : inputs (numIns, numSamples), outputs (numOuts, numSamples)
        {
            inputs.clear();
            outputs.clear();
        }

        // The channel counts passed can be smaller than the buffers hold, which lets a test bring
        // fewer channels than the device was opened with.
        void run (Enforcer& enforcer, RecordingCallback& recorder, int numInsPassed, int numOutsPassed)
        {
            recorder.deviceInputs.assign (inputs.getArrayOfReadPointers(), inputs.getArrayOfReadPointers() + inputs.getNumChannels());
            recorder.deviceOutputs.assign (outputs.getArrayOfWritePointers(), outputs.getArrayOfWritePointers() + outputs.getNumChannels());
            // The block length is the buffer's full length; an empty context is enough because the
            // recorder ignores it.
            enforcer.audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), numInsPassed,
                                                       outputs.getArrayOfWritePointers(), numOutsPassed,
                                                       outputs.getNumSamples(), {});
        }

        juce::AudioBuffer<float> inputs, outputs;
    };

    // Always opens three inputs and three outputs at 48 kHz; a bufferSize of 0 gives the device
    // with no size used below.
    std::unique_ptr<FakeAudioDevice> openDevice (int bufferSize)
    {
        FakeDeviceSettings settings;
        settings.bufferSize = bufferSize;
        auto device = std::make_unique<FakeAudioDevice> (settings);
        device->open (3, 3, 48000.0, bufferSize);
        return device;
    }
}

class EnforcerSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P (EnforcerSplitting, PassesSlicesNoLongerThanTheStartBufferSize)
{
    const auto& c = GetParam();
    RecordingCallback recorder;
    Enforcer enforcer (recorder);

    // The enforcer is expected to take its slice limit from this device when it starts.
    auto device = openDevice (c.maximumSize);
    enforcer.audioDeviceAboutToStart (device.get());
    EXPECT_EQ (recorder.starts, 1);

    Block block (2, 2, c.blockSize);
    block.run (enforcer, recorder, 2, 2);

    // Example: a block of 300 with a maximum of 256 gives two slices, 256 then 44.
    ASSERT_EQ (recorder.slices.size(), c.expectedSlices.size());
    long offset = 0;

    for (size_t i = 0; i < c.expectedSlices.size(); ++i)
    {
        const auto& slice = recorder.slices[i];
        EXPECT_EQ (slice.numSamples, c.expectedSlices[i]);
        // Each slice must begin where the previous one ended, on both channels: 0, then 256, and
        // so on.
        EXPECT_EQ (slice.inputOffsets, (std::vector<long> { offset, offset }));
        EXPECT_EQ (slice.outputOffsets, (std::vector<long> { offset, offset }));
        offset += slice.numSamples;
    }

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < c.blockSize; ++i)
            ASSERT_EQ (block.outputs.getSample (channel, i), 1.0f) << "every sample reached the callback";
}

// A block of 0 yields no call at all, a shorter block passes whole, and a maximum of 1 cuts every
// sample apart.
INSTANTIATE_TEST_SUITE_P (Blocks, EnforcerSplitting, ::testing::Values (
    SplitCase { 256, 1024, { 256, 256, 256, 256 } },
    SplitCase { 256, 300, { 256, 44 } },
    SplitCase { 256, 256, { 256 } },
    SplitCase { 256, 100, { 100 } },
    SplitCase { 256, 0, {} },
    SplitCase { 1, 3, { 1, 1, 1 } }));

// Before a start, or on a device that reports no buffer size, there is nothing to
// split by; the call returns at once and the device plays silence.
TEST (CallbackMaxSizeEnforcer, WithoutABufferSizeReturnsSilenceInsteadOfHanging)
{
    // One recorder serves both rounds, so no call may reach it in either one.
    RecordingCallback recorder;

    for (const bool started : { false, true })
    {
        Enforcer enforcer (recorder);

        auto device = openDevice (0);

        if (started)
            enforcer.audioDeviceAboutToStart (device.get());

        Block block (2, 2, 64);
        // Filling with 0.5 first means a zero magnitude afterwards shows the enforcer cleared the
        // output.
        juce::FloatVectorOperations::fill (block.outputs.getWritePointer (0), 0.5f, 64);
        block.run (enforcer, recorder, 2, 2);

        EXPECT_TRUE (recorder.slices.empty());
        EXPECT_EQ (block.outputs.getMagnitude (0, 64), 0.0f);
    }
}

TEST (CallbackMaxSizeEnforcer, NeverPassesMoreChannelsThanTheCallBrings)
{
    RecordingCallback recorder;
    Enforcer enforcer (recorder);

    auto device = openDevice (128);
    enforcer.audioDeviceAboutToStart (device.get());

    // The device has three channels each way, but this call brings only one.
    Block fewer (1, 1, 128);
    fewer.run (enforcer, recorder, 1, 1);
    ASSERT_EQ (recorder.slices.size(), 1u);
    EXPECT_EQ (recorder.slices[0].inputOffsets.size(), 1u);
    EXPECT_EQ (recorder.slices[0].outputOffsets.size(), 1u);

    Block more (3, 3, 128);
    // The third output is filled so that its silence afterwards can be checked.
    juce::FloatVectorOperations::fill (more.outputs.getWritePointer (2), 0.5f, 128);
    more.run (enforcer, recorder, 3, 3);
    ASSERT_EQ (recorder.slices.size(), 2u);
    // With three channels brought, only two output pointers are passed on, and the third output is
    // expected to be cleared.
    EXPECT_EQ (recorder.slices[1].outputOffsets.size(), 2u) << "the channels counted at start";
    EXPECT_EQ (more.outputs.getMagnitude (2, 0, 128), 0.0f) << "a channel the callback never saw is silent";
}

TEST (CallbackMaxSizeEnforcer, PassesStartAndStopOn)
{
    RecordingCallback recorder;
    Enforcer enforcer (recorder);
    auto device = openDevice (64);

    enforcer.audioDeviceAboutToStart (device.get());
    enforcer.audioDeviceStopped();

    EXPECT_EQ (recorder.starts, 1);
    EXPECT_EQ (recorder.stops, 1);
}
