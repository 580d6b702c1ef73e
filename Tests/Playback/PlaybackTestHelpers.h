#pragma once

#include "widgets/sequencing/MidiMessageSequencePlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::test
{

constexpr double sampleRate = 44100.0;
constexpr double samplesPerTick = 22.96875;   // at 120 BPM and 960 ticks per quarter note

inline juce::MidiMessage noteOn (int note, double tick, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100).withTimeStamp (tick);
}

inline juce::MidiMessage noteOff (int note, double tick, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note).withTimeStamp (tick);
}

/** A sequence of the given length (an end-of-track event there) holding the events. */
inline juce::MidiMessageSequence makeSequence (double length, std::initializer_list<juce::MidiMessage> events)
{
    juce::MidiMessageSequence sequence;

    for (auto& e : events)
        sequence.addEvent (e);

    sequence.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (length));
    sequence.updateMatchedPairs();
    return sequence;
}

inline juce::AudioPlayHead::CurrentPositionInfo playingAt (double ppq, double bpm = 120.0)
{
    juce::AudioPlayHead::CurrentPositionInfo info;
    info.bpm = bpm;
    info.ppqPosition = ppq;
    info.isPlaying = true;
    return info;
}

inline juce::AudioPlayHead::CurrentPositionInfo loopingAt (double ppq, double loopStart, double loopEnd)
{
    auto info = playingAt (ppq);
    info.isLooping = true;
    info.ppqLoopStart = loopStart;
    info.ppqLoopEnd = loopEnd;
    return info;
}

/** "on 60 @221" for a note event at a sample, "off 60 ch2 @0" on other channels. */
inline std::string describe (const juce::MidiMessage& m, juce::int64 sample)
{
    juce::String text = m.isNoteOn() ? "on " : m.isNoteOff() ? "off " : "other ";
    text << m.getRawData()[1];

    if (m.getChannel() != 1)
        text << " ch" << m.getChannel();

    return (text << " @" << juce::String (sample)).toStdString();
}

inline std::vector<std::string> describe (const juce::MidiBuffer& buffer, juce::int64 sampleOffset = 0)
{
    std::vector<std::string> result;

    for (const auto event : buffer)
        result.push_back (describe (event.getMessage(), event.samplePosition + sampleOffset));

    return result;
}

/** A host's transport: plays forward, wraps at its loop end as a host does between
    blocks, stops and jumps when told. */
struct HostTransport
{
    juce::AudioPlayHead::CurrentPositionInfo position()
    {
        juce::AudioPlayHead::CurrentPositionInfo info;
        info.bpm = bpm;
        info.ppqPosition = ppq;
        info.isPlaying = playing;
        info.isLooping = looping;
        info.ppqLoopStart = loopStart;
        info.ppqLoopEnd = loopEnd;
        return info;
    }

    void advance (int numSamples)
    {
        if (! playing)
            return;

        const auto end = ppq + numSamples * bpm / (60.0 * rate);
        ppq = (looping && ppq <= loopEnd && end >= loopEnd) ? loopStart + (end - loopEnd) : end;
    }

    double rate = sampleRate;
    double bpm = 120.0;
    double ppq = 0;
    bool playing = true;
    bool looping = false;
    double loopStart = 0, loopEnd = 0;
};

/** Runs the blocks first..end - 1 of a session in blocks of one size, advancing the
    host after each, and lists what they played with positions counted from block 0. */
template <typename RenderBlock>
std::vector<std::string> playBlocks (HostTransport& host, int firstBlock, int endBlock, int blockSize, RenderBlock&& render)
{
    std::vector<std::string> played;

    for (int block = firstBlock; block < endBlock; ++block)
    {
        juce::MidiBuffer midi;
        render (block, midi, host.position());

        for (auto& e : describe (midi, (juce::int64) block * blockSize))
            played.push_back (e);

        host.advance (blockSize);
    }

    return played;
}

} // namespace vesk::test
