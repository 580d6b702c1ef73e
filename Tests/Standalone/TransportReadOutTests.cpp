/*
 * Checks that StandaloneContentComponent::describePosition turns a play-head position into the
 * time signature, tempo, bar, beat and tick texts of the transport read-out. Each parameterised
 * case pairs one position with the five texts expected for it.
 */
#include <gtest/gtest.h>

#include "kestrune_module/standalone/StandaloneContentComponent.h"

using kestrune::StandaloneContentComponent;
using PositionInfo = juce::AudioPlayHead::PositionInfo;

namespace
{
    struct ReadOutCase
    {
        const char* description;
        PositionInfo position;
        const char* timeSignature;
        const char* tempo;
        const char* bar;
        const char* beat;
        const char* tick;
        // Lets googletest print a failing case by its description instead of its raw bytes.
        friend std::ostream& operator<< (std::ostream& os, const ReadOutCase& c) { return os << c.description; }
    };

    // Builds a position with a PPQ offset, tempo and time signature, defaulting to 93 BPM in 4/4
    // so most cases vary only the position.
    PositionInfo at (double ppq, double bpm = 93.0, int numerator = 4, int denominator = 4)
    {
        PositionInfo info;
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        return info;
    }
}

class TransportReadOut : public ::testing::TestWithParam<ReadOutCase> {};

TEST_P (TransportReadOut, ShowsTheBarBeatAndTickOfThePosition)
{
    const auto& c = GetParam();
    const auto texts = StandaloneContentComponent::describePosition (c.position);

    EXPECT_EQ (texts.timeSignature, c.timeSignature);
    EXPECT_EQ (texts.tempo, c.tempo);
    EXPECT_EQ (texts.bar, c.bar);
    EXPECT_EQ (texts.beat, c.beat);
    EXPECT_EQ (texts.tick, c.tick);
}

INSTANTIATE_TEST_SUITE_P (Positions, TransportReadOut, ::testing::Values (
    ReadOutCase { "the start", at (0.0), "4/4", "93 BPM", "1.", "1.", "000" },
    ReadOutCase { "a quarter into beat 2 of bar 2", at (5.25), "4/4", "93 BPM", "2.", "2.", "250" },
    ReadOutCase { "just before bar 2", at (3.9995), "4/4", "93 BPM", "1.", "4.", "999" },
    ReadOutCase { "bar 26", at (100.5), "4/4", "93 BPM", "26.", "1.", "500" },
    ReadOutCase { "a fractional tempo", at (1.0, 120.5), "4/4", "120.5 BPM", "1.", "2.", "000" },
    ReadOutCase { "another time signature", at (0.0, 93.0, 6, 8), "6/8", "93 BPM", "1.", "1.", "000" },
    ReadOutCase { "before the start", at (-0.5), "4/4", "93 BPM", "1.", "0.", "-500" },
    ReadOutCase { "a play head that knows nothing", PositionInfo(), "4/4", "120 BPM", "1.", "1.", "000" }));
