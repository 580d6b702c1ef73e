/*
 * Runs a holder whose fake device renders blocks on a thread of its own while the test thread
 * stops, recreates and destroys the plugin, changes device setups, rebuilds the loop and reads the
 * play head. Each test first writes a synthesized loop as the demo file and deletes it afterwards.
 * waitForBlocks is how the test thread keeps pace with the device thread: it polls the device's
 * count of rendered blocks, so each step is known to have overlapped live callbacks.
 */
#include <gtest/gtest.h>

#include "StandaloneTestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

// A device that calls back from its own thread, as a sound card does, while the
// message thread resets, quits and changes devices. The sanitizer builds run
// these to find what a single thread cannot show.
namespace
{
    std::vector<float> drumLikeLoop()
    {
        // The 12000 samples fall into four 3000-sample hits. Each hit is a sine under an envelope
        // that restarts at 1 and decays by exp(-x/600). At a hit's last sample, x = 2999, so the
        // envelope is about exp(-5), roughly 0.0067.
        std::vector<float> samples (12000);

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (float) (0.5 * std::sin ((double) i * 0.05) * std::exp (-(double) (i % 3000) / 600.0));

        return samples;
    }

    FakeDeviceSettings threaded (int bufferSize = 128, int deliveredBlockSize = 0)
    {
        FakeDeviceSettings settings;
        // Only ownThread is fixed here. The two sizes pass through as given, and
        // deliveredBlockSize is 0 unless a test asks otherwise.
        settings.ownThread = true;
        settings.bufferSize = bufferSize;
        settings.deliveredBlockSize = deliveredBlockSize;
        return settings;
    }

    // Waits for the device thread to render more blocks, without waiting for ever.
    bool waitForBlocks (StandalonePluginHolder& holder, int moreBlocks)
    {
        auto* device = getFakeDevice (holder);

        // With no fake device there is nothing to wait for, so the wait fails at once instead of
        // polling.
        if (device == nullptr)
            return false;

        // The target counts from the moment of the call, so blocks rendered before it do not
        // satisfy the wait.
        const auto target = device->getBlocksRendered() + moreBlocks;

        // Five thousand sleeps of at least 1 ms each bound the wait to five seconds or more, after
        // which the caller's assertion fails.
        for (int tries = 0; tries < 5000; ++tries)
        {
            if (device->getBlocksRendered() >= target)
                return true;

            juce::Thread::sleep (1);
        }

        return false;
    }
}

class HolderWithRunningDevice : public ::testing::Test
{
protected:
    // The loop is on disk before any holder is made, so the holder has a file to load; TearDown
    // removes it so no test inherits it.
    void SetUp() override { writeWavFile (DemoLoop::getFile(), drumLikeLoop(), 44100.0); }
    void TearDown() override { DemoLoop::getFile().deleteFile(); }
};

TEST_F (HolderWithRunningDevice, ResettingThePluginRepeatedlyNeverStopsTheAudio)
{
    auto holder = makeHolder (nullptr, threaded());
    ASSERT_TRUE (waitForBlocks (*holder, 5));

    // Each of the 20 cycles deletes and remakes the plugin while the device thread keeps calling
    // back. Waiting for two fresh blocks after each cycle proves the callbacks resumed.
    for (int reset = 0; reset < 20; ++reset)
    {
        holder->stopPlaying();
        holder->deletePlugin();
        holder->createPlugin();
        holder->startPlaying();
        ASSERT_TRUE (waitForBlocks (*holder, 2)) << "after reset " << reset;
    }

    EXPECT_TRUE (holder->loopReady.load());
}

TEST_F (HolderWithRunningDevice, QuittingWhileBlocksArriveDeletesNothingInUse)
{
    for (int run = 0; run < 5; ++run)
    {
        juce::PropertySet settings;
        auto holder = makeHolder (&settings, threaded (64));
        ASSERT_TRUE (waitForBlocks (*holder, 3));
        // The holder is destroyed while 64-sample blocks are still arriving. The settings object
        // outlives it, so what it saved on destruction can still be checked.
        holder.reset();

        EXPECT_TRUE (settings.containsKey ("shouldMuteInput")) << "the device state is saved on the way out";
    }
}

TEST_F (HolderWithRunningDevice, DeviceChangesAndLoopRebuildsWhileBlocksArrive)
{
    auto holder = makeHolder (nullptr, threaded());
    ASSERT_TRUE (waitForBlocks (*holder, 3));

    // Each device setup is applied in turn, and the holder's sample rate must match it as soon as
    // the call returns. Ten loop rebuilds then follow under that setup, each overlapping at least
    // one rendered block.
    const std::pair<double, int> setups[] = { { 96000.0, 512 }, { 44100.0, 64 }, { 48000.0, 1024 }, { 48000.0, 128 } };

    for (const auto& [rate, size] : setups)
    {
        auto setup = holder->deviceManager.getAudioDeviceSetup();
        setup.sampleRate = rate;
        setup.bufferSize = size;
        // JUCE reports success from setAudioDeviceSetup as an empty error string.
        ASSERT_TRUE (holder->deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
        EXPECT_EQ (holder->deviceSampleRate, rate);

        for (int rebuild = 0; rebuild < 10; ++rebuild)
        {
            holder->prepareLoopPlayback();
            ASSERT_TRUE (waitForBlocks (*holder, 1));
        }
    }

    EXPECT_TRUE (holder->loopReady.load());
}

TEST_F (HolderWithRunningDevice, TheReadOutReadsThePlayheadWhileTheAudioThreadMovesIt)
{
    auto holder = makeHolder (nullptr, threaded (128, 512));
    ASSERT_TRUE (waitForBlocks (*holder, 2));

    double last = 0.0;

    // About 200 reads, each roughly 1 ms apart, are taken from the test thread while the device
    // thread advances the play head. Any backward step or torn value fails the ordering check.
    for (int read = 0; read < 200; ++read)
    {
        const auto position = holder->processor->getPlayHead()->getPosition();
        ASSERT_TRUE (position.hasValue());
        const auto ppq = *position->getPpqPosition();
        EXPECT_GE (ppq, last) << "the position only moves forward while the device runs";
        last = ppq;
        juce::Thread::sleep (1);
    }

    EXPECT_GT (last, 0.0);
}

TEST_F (HolderWithRunningDevice, ADeviceThatStopsCallingBackLeavesTheHolderUsable)
{
    juce::PropertySet settings;
    auto holder = makeHolder (&settings, threaded());
    ASSERT_TRUE (waitForBlocks (*holder, 3));

    // Once callbacks have stopped, saving the state must still complete and write filterState
    // without a running device.
    getFakeDevice (*holder)->stopOwnThread();
    holder->savePluginState();
    EXPECT_TRUE (settings.containsKey ("filterState"));
}
