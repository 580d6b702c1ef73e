/*
 * Tests the standalone play head, which reports a fixed 93 beats per minute in four-four and
 * counts quarter notes from the samples it is advanced by. At the default rate of 44100 Hz, a beat
 * lasts 44100 × 60 / 93 ≈ 28451.6 samples. So one second is 93 / 60 = 1.55 quarter notes, the
 * figure most of these tests check. Setting a rate restarts the count at zero; a rate of zero
 * keeps the previous rate.
 */
#include <gtest/gtest.h>

#include "kestrune_module/standalone/StandalonePlayhead.h"

using kestrune::StandalonePlayhead;

namespace
{
    double ppqOf (const StandalonePlayhead& playhead)
    {
        // The optional is dereferenced unchecked; the first test asserts that it holds a value.
        return *playhead.getPosition()->getPpqPosition();
    }
}

TEST (StandalonePlayhead, AlwaysPlaysNinetyThreeBeatsPerMinuteInFourFour)
{
    StandalonePlayhead playhead;
    const auto position = playhead.getPosition();

    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getBpm(), 93.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 4);
    EXPECT_EQ (position->getTimeSignature()->denominator, 4);
    EXPECT_EQ (*position->getPpqPosition(), 0.0);
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_FALSE (position->getIsRecording());
    EXPECT_FALSE (position->getIsLooping());
    EXPECT_FALSE (position->getTimeInSamples().hasValue()) << "only what the play head knows is set";
}

TEST (StandalonePlayhead, OneSecondAt44100IsOnePointFiveFiveQuarterNotes)
{
    StandalonePlayhead playhead;

    // Without setSampleRate, 100 blocks of 441 give 44100 samples, so 1.55 shows the default rate
    // is 44100.
    for (int block = 0; block < 100; ++block)
        playhead.advance (441);

    EXPECT_NEAR (ppqOf (playhead), 1.55, 1e-9);
}

TEST (StandalonePlayhead, AdvancesByEveryBlockAtTheRateItWasSetTo)
{
    StandalonePlayhead playhead;
    playhead.setSampleRate (48000.0);

    const double samplesPerBeat = 48000.0 * 60.0 / 93.0;

    for (int block = 1; block <= 8; ++block)
    {
        playhead.advance (512);
        // A beat at 48000 Hz is about 30967.7 samples. After block 1 the position is 512 / 30967.7
        // ≈ 0.01653.
        EXPECT_NEAR (ppqOf (playhead), block * 512 / samplesPerBeat, 1e-9) << "after block " << block;
    }
}

TEST (StandalonePlayhead, ANewRateRestartsAtZero)
{
    StandalonePlayhead playhead;
    playhead.advance (100000);
    ASSERT_GT (ppqOf (playhead), 0.0);

    playhead.setSampleRate (96000.0);
    EXPECT_EQ (ppqOf (playhead), 0.0);

    // At 96000 Hz, 96000 samples are one second, so again 1.55.
    playhead.advance (96000);
    EXPECT_NEAR (ppqOf (playhead), 1.55, 1e-9);
}

TEST (StandalonePlayhead, ADeviceWithoutARateKeepsTheCountFinite)
{
    StandalonePlayhead playhead;
    playhead.advance (1000);
    // A zero rate still restarts the count, but the 44100 Hz rate stays, so 44100 samples still
    // give 1.55 rather than a division by zero.
    playhead.setSampleRate (0.0);
    EXPECT_EQ (ppqOf (playhead), 0.0);

    playhead.advance (44100);
    EXPECT_NEAR (ppqOf (playhead), 1.55, 1e-9) << "the previous rate stays";
}
