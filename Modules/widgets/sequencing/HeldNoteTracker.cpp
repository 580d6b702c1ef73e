/*
 * Keeps an ordered, duplicate-free list of (channel, note) pairs fed by note-ons and note-offs,
 * and can emit raw note-offs for all of them and empty the list.
 */
#include "HeldNoteTracker.h"

#include <algorithm>

namespace vesk
{

HeldNoteTracker::HeldNoteTracker()
{
    notes.reserve (maxNotes);
}

void HeldNoteTracker::addNote (int channel, int note)
{
    const Note held { channel, note };

    // The linear search keeps each pair at most once; with channels 1 to 16 and notes 0 to 127 the
    // list cannot outgrow its reserve.
    if (std::find (notes.begin(), notes.end(), held) == notes.end())
        notes.push_back (held);
}

void HeldNoteTracker::eraseNote (int channel, int note)
{
    const Note held { channel, note };
    notes.erase (std::remove (notes.begin(), notes.end(), held), notes.end());
}

void HeldNoteTracker::trackEvent (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
        addNote (message.getChannel(), message.getNoteNumber());
    else if (message.isNoteOff())
        eraseNote (message.getChannel(), message.getNoteNumber());
}

void HeldNoteTracker::trackBuffer (const juce::MidiBuffer& buffer)
{
    for (const auto metadata : buffer)
        trackEvent (metadata.getMessage());
}

void HeldNoteTracker::sendAllNotesOff (juce::MidiBuffer& buffer, int samplePosition)
{
    for (const auto& held : notes)
    {
        // Raw note-off bytes: status 0x80 with the 1-based channel turned into 0 to 15, so channel
        // 10 gives 0x89, then the note masked to 7 bits and velocity 0.
        const juce::uint8 noteOff[] = { (juce::uint8) (0x80 | ((held.channel - 1) & 0x0F)), (juce::uint8) (held.note & 0x7F), 0 };
        buffer.addEvent (noteOff, 3, samplePosition);
    }

    notes.clear();
}

void HeldNoteTracker::clear() noexcept
{
    notes.clear();
}

juce::Array<HeldNoteTracker::Note> HeldNoteTracker::takeNotes()
{
    // The copy is a new juce::Array; the vector is emptied but keeps its storage.
    juce::Array<Note> taken (notes.data(), (int) notes.size());
    notes.clear();
    return taken;
}

} // namespace vesk
