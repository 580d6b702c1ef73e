#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk
{

/** The notes sounding in a MIDI stream, by channel and note number, so that they
    can be switched off. Allocates nothing after construction. */
class HeldNoteTracker
{
public:
    struct Note
    {
        int channel = 1;   // 1..16
        int note = 0;

        bool operator== (const Note& other) const noexcept { return channel == other.channel && note == other.note; }
    };

    HeldNoteTracker();

    void addNote (int channel, int note);
    void eraseNote (int channel, int note);

    /** A note-on adds its note, a note-off removes it; other events change nothing. */
    void trackEvent (const juce::MidiMessage& message);
    void trackBuffer (const juce::MidiBuffer& buffer);

    /** Adds a note-off (velocity 0) on its own channel for every held note at the
        sample, in the order they began, and forgets them. */
    void sendAllNotesOff (juce::MidiBuffer& buffer, int samplePosition);

    /** Forgets the held notes without switching them off. */
    void clear() noexcept;

    static constexpr size_t maxNotes = 16 * 128;

    juce::Array<Note> takeNotes();

    /** In the order the notes began. */
    const std::vector<Note>& getNotes() const noexcept { return notes; }

private:
    // Room for every note from the start; a vector never gives storage back on removal.
    std::vector<Note> notes;
};

} // namespace vesk
