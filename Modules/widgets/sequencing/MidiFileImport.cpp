#include "MidiFileImport.h"
#include "NoteEvents.h"

#include <algorithm>
#include <vector>

namespace vesk
{

namespace
{
    using Holder = juce::MidiMessageSequence::MidiEventHolder;

    /** The events of a time-ordered list with JUCE's note pairing applied: each note-on
        linked to the next event of its key when that is a note-off, or given a note-off
        inserted before the next note-on of its key. One pass, so a file of repeated
        note-ons cannot make it quadratic. */
    juce::MidiMessageSequence withMatchedPairs (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MidiMessageSequence result;
        std::vector<Holder*> open ((size_t) numNoteKeys, nullptr);

        for (const auto& m : messages)
        {
            if (! isNoteEvent (m))
            {
                result.addEvent (m);
                continue;
            }

            auto& openNoteOn = open[(size_t) noteKey (m)];

            if (m.isNoteOn())
            {
                if (openNoteOn != nullptr)
                    openNoteOn->noteOffObject = result.addEvent (juce::MidiMessage::noteOff (m.getChannel(), m.getNoteNumber())
                                                                    .withTimeStamp (m.getTimeStamp()));

                openNoteOn = result.addEvent (m);
                openNoteOn->noteOffObject = nullptr;
            }
            else
            {
                auto* noteOff = result.addEvent (m);

                if (openNoteOn != nullptr)
                {
                    openNoteOn->noteOffObject = noteOff;
                    openNoteOn = nullptr;
                }
            }
        }

        return result;
    }

    std::vector<juce::MidiMessage> messagesOf (const juce::MidiMessageSequence& sequence)
    {
        std::vector<juce::MidiMessage> messages;
        messages.reserve ((size_t) sequence.getNumEvents());

        for (auto* holder : sequence)
            messages.push_back (holder->message);

        return messages;
    }
}

juce::MidiMessageSequence readMidiFileNotes (juce::File file, int ticksPerQuarterNote)
{
    // Rescaled to no resolution every note would last no time at all.
    if (ticksPerQuarterNote <= 0)
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    // Note-offs are matched per track below, as the reader would, but in one pass.
    juce::MidiFile midiFile;

    if (! midiFile.readFrom (stream, false))
        return {};

    const auto timeFormat = (int) midiFile.getTimeFormat();

    if (midiFile.getNumTracks() < 1 || midiFile.getTrack (0)->getNumEvents() < 1 || timeFormat <= 0)
        return {};

    std::vector<juce::MidiMessage> notes;

    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (auto* holder : withMatchedPairs (messagesOf (*midiFile.getTrack (t))))
            if (isNoteEvent (holder->message))
                notes.push_back (holder->message);

    // In time, and at one time note-offs first, as the reader orders each track: two
    // tracks that play one key back to back keep two notes.
    std::stable_sort (notes.begin(), notes.end(), [] (const juce::MidiMessage& a, const juce::MidiMessage& b)
    {
        if (a.getTimeStamp() != b.getTimeStamp())
            return a.getTimeStamp() < b.getTimeStamp();

        return a.isNoteOff() && b.isNoteOn();
    });

    const auto ratio = (float) ticksPerQuarterNote / (float) timeFormat;

    for (auto& m : notes)
        m.setTimeStamp (m.getTimeStamp() * (double) ratio);

    return withMatchedPairs (notes);
}

} // namespace vesk
