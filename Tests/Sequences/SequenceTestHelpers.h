/*
 * Test helpers for note sequences. They build timestamped MIDI note messages and give each event a
 * text form, so whole sequences compare as lists of strings. They also check that a rendered
 * pattern is closed. describeAll works on any sequence whose elements point to holders that have a
 * message field.
 */
#pragma once

#include "widgets/sequencing/NoteSequence.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace vesk::test
{

inline juce::MidiMessage noteOn (int note, double time, int channel = 1, int velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity).withTimeStamp (time);
}

inline juce::MidiMessage noteOff (int note, double time, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note).withTimeStamp (time);
}

/** "on 60 @0" style text of an event, for readable comparisons. */
inline std::string describe (const juce::MidiMessage& m)
{
    // A note-on with velocity 0 reads as "off", because JUCE's isNoteOn rejects zero velocity and
    // isNoteOff accepts it by default.
    juce::String kind = m.isNoteOn() ? "on" : m.isNoteOff() ? "off" : m.isEndOfTrackMetaEvent() ? "end" : "other";

    // The channel is added only when it is not 1, so note 60 on channel 3 at 480 reads "on 60 ch3
    // @480".
    if (m.isNoteOnOrOff())
        kind << " " << m.getNoteNumber() << (m.getChannel() != 1 ? " ch" + juce::String (m.getChannel()) : juce::String());

    return (kind << " @" << juce::String (m.getTimeStamp())).toStdString();
}

template <typename Sequence>
std::vector<std::string> describeAll (const Sequence& sequence)
{
    std::vector<std::string> result;

    for (auto* holder : sequence)
        result.push_back (describe (holder->message));

    return result;
}

/** Checks what a player needs of a rendered pattern: time order, no event after the
    end-of-track event that closes it at the end time, and no note still sounding
    there. */
inline void expectClosedPattern (const juce::MidiMessageSequence& rendered, double endTime)
{
    // The assertion ends the check when the sequence is empty, so the last-event lookup below
    // never uses index -1.
    ASSERT_GT (rendered.getNumEvents(), 0);
    const auto& last = rendered.getEventPointer (rendered.getNumEvents() - 1)->message;
    EXPECT_TRUE (last.isEndOfTrackMetaEvent());
    EXPECT_EQ (last.getTimeStamp(), endTime);

    // Keyed by (channel, note), each entry holds whether that key's latest event was a note-on.
    // For example, on at 0, off at 480 and on at 900 leave the key sounding.
    std::map<std::pair<int, int>, bool> sounding;
    // Starting from 0 makes any negative timestamp fail the order check.
    double previous = 0;

    for (auto* holder : rendered)
    {
        const auto& m = holder->message;
        EXPECT_GE (m.getTimeStamp(), previous) << describe (m);
        EXPECT_LE (m.getTimeStamp(), endTime) << describe (m);
        previous = m.getTimeStamp();

        if (m.isNoteOn())
        {
            // A note-on must come strictly before the end time, while a note-off may fall exactly
            // on it.
            EXPECT_LT (m.getTimeStamp(), endTime) << describe (m);
        }

        if (m.isNoteOnOrOff())
            sounding[{ m.getChannel(), m.getNoteNumber() }] = m.isNoteOn();
    }

    for (auto& [key, isSounding] : sounding)
        EXPECT_FALSE (isSounding) << "channel " << key.first << " note " << key.second << " still sounds";
}

} // namespace vesk::test
