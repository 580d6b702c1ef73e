#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{

/** The note-ons and note-offs of every track of a standard MIDI file, in time order,
    rescaled to the given ticks per quarter note, each note-on linked to its note-off.

    Empty for a file that cannot be read, has no tracks or an empty first track, or
    is not timed in ticks per quarter note (SMPTE or a resolution of 0), and for a
    target resolution of 0 or less. */
juce::MidiMessageSequence readMidiFileNotes (juce::File file, int ticksPerQuarterNote);

} // namespace vesk
