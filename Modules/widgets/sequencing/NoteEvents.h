#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{

/** A note-off or note-on of any channel and velocity (status 0x80..0x9F). */
inline bool isNoteEvent (const juce::MidiMessage& m) noexcept
{
    const auto status = m.getRawData()[0];
    return m.getRawDataSize() >= 3 && status >= 0x80 && status <= 0x9F;
}

/** The same for an event read from a MIDI buffer, as raw bytes. */
inline bool isRawNoteEvent (const juce::MidiMessageMetadata& event) noexcept
{
    return event.numBytes >= 3 && event.data[0] >= 0x80 && event.data[0] <= 0x9F;
}

/** Whether a note's pitch class is a black key (1, 3, 6, 8 or 10). */
constexpr bool isBlackKey (int noteNumber) noexcept
{
    return ((0x54a >> (noteNumber % 12)) & 1) != 0;
}

/** Number of distinct (channel, note byte) keys of note events. */
constexpr int numNoteKeys = 16 * 256;

/** The (channel, note byte) key of a note event, 0..numNoteKeys - 1. */
inline int noteKey (const juce::MidiMessage& m) noexcept
{
    return (m.getRawData()[0] & 0x0F) * 256 + m.getRawData()[1];
}

/** The note-off that ends a note: velocity 0, channel held within 1..16, note within 0..127. */
inline juce::MidiMessage noteOffAt (int channel, int note, double time)
{
    return juce::MidiMessage::noteOff (juce::jlimit (1, 16, channel), note & 0x7F).withTimeStamp (time);
}

} // namespace vesk
