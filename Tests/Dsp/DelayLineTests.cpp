/*
 * Checks DelayLine against short input sequences. It covers pass-through when no length is set, a
 * delay equal to the length, lengths given in milliseconds, the effect of resetting or shrinking
 * the length on the buffer and indices, and copying the held samples out oldest first. The run
 * helper feeds a list of samples and collects each output.
 */
#include "dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    std::vector<double> run (DelayLine& line, std::initializer_list<double> inputs)
    {
        std::vector<double> outputs;
        for (auto x : inputs)
            outputs.push_back (line.processSample (x));
        return outputs;
    }
}

TEST (DelayLine, NeverSetPassesThrough)
{
    DelayLine line;
    EXPECT_EQ (run (line, { 1.0, -2.0, 3.5 }), (std::vector<double> { 1.0, -2.0, 3.5 }));
}

TEST (DelayLine, DelaysByItsLength)
{
    DelayLine line;
    line.setLengthInSamples (3);
    EXPECT_EQ (line.buffer.size(), 3);
    // With length 3, each output is the input from three samples earlier, with zeros until the
    // buffer fills.
    EXPECT_EQ (run (line, { 1, 2, 3, 4, 5 }), (std::vector<double> { 0, 0, 0, 1, 2 }));
}

TEST (DelayLine, LengthInMilliseconds)
{
    DelayLine line;
    // 10 ms at 44100 Hz is 441 samples; 1 ms at 48000 Hz is 48.
    line.setLengthInMilliseconds (10.0f, 44100.0f);
    EXPECT_EQ (line.length, 441);
    EXPECT_EQ (line.buffer.size(), 441);

    line.setLengthInMilliseconds (1.0f, 48000.0f);
    EXPECT_EQ (line.length, 48);

    // A negative or NaN duration leaves a length of 0, which passes samples straight through.
    for (auto bad : { -5.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        line.setLengthInMilliseconds (bad, 48000.0f);
        EXPECT_EQ (line.length, 0);
        EXPECT_EQ (line.processSample (0.5), 0.5);
    }
}

TEST (DelayLine, SettingTheLengthClearsTheSamples)
{
    DelayLine line;
    line.setLengthInSamples (4);
    run (line, { 1, 2, 3, 4, 5, 6 });
    // Six samples into a length of 4 leave the write index at 6 mod 4 = 2. Setting the same length
    // again zeroes the samples and the read index but keeps that write index.
    line.setLengthInSamples (4);

    for (auto v : line.buffer)
        EXPECT_EQ (v, 0.0);
    EXPECT_EQ (line.readIndex, 0);
    EXPECT_EQ (line.writeIndex, 2);   // a write position inside the length is kept
}

TEST (DelayLine, ShorterLengthKeepsTheIndicesInside)
{
    DelayLine line;
    line.setLengthInSamples (8);
    run (line, { 1, 2, 3, 4, 5, 6 });
    ASSERT_EQ (line.writeIndex, 6);

    line.setLengthInSamples (3);
    // The old write index 6 lies outside the new length of 3, so it goes back to 0.
    EXPECT_EQ (line.writeIndex, 0);

    std::vector<double> outputs;
    for (int i = 1; i <= 100; ++i)
        outputs.push_back (line.processSample (i));

    EXPECT_EQ (line.buffer.size(), 3);
    EXPECT_TRUE (juce::isPositiveAndBelow (line.readIndex, 3));
    EXPECT_TRUE (juce::isPositiveAndBelow (line.writeIndex, 3));
    EXPECT_EQ (outputs[0], 0.0);
    EXPECT_EQ (outputs[2], 0.0);
    // The delay is 3 after the shrink: the fourth output is the first input, and the hundredth
    // output is the 97th input.
    EXPECT_EQ (outputs[3], 1.0);
    EXPECT_EQ (outputs[99], 97.0);
}

TEST (DelayLine, CopiesStartAtTheReadIndex)
{
    DelayLine line;
    line.setLengthInSamples (4);
    run (line, { 1, 2, 3, 4, 5, 6 });   // holds 5 6 3 4, read index 2

    juce::Array<double> doubles { 9.0 };
    // copyTo appends after any existing elements, starting at the read index and wrapping, so the
    // samples come out oldest first.
    line.copyTo (doubles);
    EXPECT_EQ (doubles, (juce::Array<double> { 9.0, 3.0, 4.0, 5.0, 6.0 }));   // appended

    juce::Array<float> floats;
    line.copyTo (floats);
    EXPECT_EQ (floats, (juce::Array<float> { 3.0f, 4.0f, 5.0f, 6.0f }));

    const auto buffer = line.copyToBuffer();
    ASSERT_EQ (buffer.getNumChannels(), 1);
    ASSERT_EQ (buffer.getNumSamples(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (buffer.getSample (0, i), floats[i]);

    DelayLine empty;
    // A line with no length yields a buffer of zero samples.
    EXPECT_EQ (empty.copyToBuffer().getNumSamples(), 0);
}
