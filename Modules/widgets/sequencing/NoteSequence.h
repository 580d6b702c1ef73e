#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vesk
{

/** The notes of one pattern: MIDI events stamped in ticks, each note-on linked to
    its note-off, with a loop end per row (note number) so that every row can repeat
    on its own length when the pattern is rendered for playback.

    A value type: copies are deep and never share event holders. One thread at a time. */
class NoteSequence
{
public:
    /** One event of the sequence, owned by it. */
    struct EventHolder
    {
        explicit EventHolder (const juce::MidiMessage& m);
        explicit EventHolder (juce::MidiMessage&& m) noexcept;

        /** Copies the message and the transposition fields; the link is left for the
            owning sequence to re-point at its own holders. */
        EventHolder (const EventHolder& other);
        EventHolder& operator= (const EventHolder&) = delete;

        /** For a note-on: the holder of its note-off in the same sequence. */
        EventHolder* noteOffObject = nullptr;
        juce::MidiMessage message;
        juce::Range<int> transposeRange;
        int transposeChance = 0;
        int reserved = -1;
    };

    static constexpr int numRows = 128;

    NoteSequence();
    explicit NoteSequence (juce::MidiMessageSequence source);
    NoteSequence (const NoteSequence& other);
    NoteSequence& operator= (const NoteSequence& other);
    NoteSequence (NoteSequence&& other);
    NoteSequence& operator= (NoteSequence&& other);
    ~NoteSequence();

    void swapWith (NoteSequence& other) noexcept;

    //==============================================================================
    EventHolder* addEvent (EventHolder* newEvent, double timeAdjustment = 0);
    EventHolder* addEvent (const juce::MidiMessage& newMessage, double timeAdjustment = 0);
    EventHolder* addEvent (juce::MidiMessage&& newMessage, double timeAdjustment = 0);

    /** A linked note-off stays; links to the removed holder are cleared. */
    void deleteEvent (int index);
    void clear();

    /** Leaves exactly one end-of-track event, at the tick. */
    EventHolder* setEndTime (int tick);

    void removeRowEvents (int row);
    void deleteMidiChannelMessages (int channel);
    void deleteSysExMessages();

    /** Copies messages only: the new holders carry no links. */
    void addSequence (const NoteSequence& other, double timeAdjustment,
                      double firstAllowableTime, double endOfAllowableDestTimes);
    void addSequence (const NoteSequence& other, double timeAdjustment);
    void addTimeToMessages (double delta) noexcept;

    //==============================================================================
    int getNumEvents() const noexcept;
    EventHolder* getEventPointer (int index) const noexcept;
    double getEventTime (int index) const noexcept;
    double getStartTime() const noexcept;

    /** The time of the last holder in the array: the pattern length once the
        end-of-track event is in place. */
    double getEndTime() const noexcept;

    int getNextIndexAtTime (double time) const noexcept;
    int getIndexOf (const EventHolder* event) const noexcept;
    int getIndexOfMatchingKeyUp (int index) const noexcept;
    double getTimeOfMatchingKeyUp (int index) const noexcept;

    EventHolder** begin() noexcept;
    EventHolder* const* begin() const noexcept;
    EventHolder** end() noexcept;
    EventHolder* const* end() const noexcept;

    void createControllerUpdatesForTime (int channel, double time, juce::Array<juce::MidiMessage>& destination) const;
    void extractMidiChannelMessages (int channel, NoteSequence& destination, bool alsoIncludeMetaEvents) const;
    void extractSysExMessages (NoteSequence& destination) const;

    //==============================================================================
    /** Links every note-on to the next event of its note and channel when that is a
        note-off; a note-on followed by another note-on of the same key gets a note-off
        inserted just before the second one. */
    void updateMatchedPairs();

    /** Stable; at equal times note-offs go first. */
    void sort();

    //==============================================================================
    /** Rows are 0..127; the caller keeps them in range. -1 in the table reads as the end time. */
    int getLoopEnd (int row) const;
    void setLoopEnd (int row, int end);
    void resetLoopEnds (int tick);
    juce::Array<int> getLoopEnds() const;
    void setLoopEnds (juce::Array<int> newLoopEnds);

    /** The most note events a looped rendering holds: stored lengths and loop ends
        come from outside, and one row looping on a single tick over a pattern of
        INT_MAX ticks would otherwise ask for billions of events. */
    static constexpr int maxRenderedNoteEvents = 1 << 18;

    /** Adds the row's notes, repeated on its loop end up to the end time, to the
        destination. Notes still sounding at the loop end or at the end time end
        there. Nothing for a loop end of 0 or below.

        The repetitions stop before the first one that would leave the destination
        holding more than maxRenderedNoteEvents note events; a repetition goes in whole
        or not at all, so every note that starts also ends. */
    void appendLoopedRow (juce::MidiMessageSequence& destination, int row) const;

    /** Every row expanded for playback, closed by an end-of-track event at the end
        time, with every note ending by then.

        Holds at most maxRenderedNoteEvents note events: rows without a loop are copied
        once, whole, and the looped rows share what the bound leaves, in row order, each
        row's repetitions stopping before the first that would pass it. (Only a pattern
        whose unlooped notes alone pass the bound holds more: all of those.)

        Destructive: the rendered note events are removed from this sequence, so a
        caller that keeps editing the pattern renders a copy. */
    juce::MidiMessageSequence renderLoopedSequence();

    //==============================================================================
    /** The "sequence" tree: length, linked notes and the stored loop ends. */
    juce::ValueTree toValueTree() const;

    /** Replaces the events (and, when the tree has a "loops" child, the loop table)
        with the tree's content; a tree of another type changes nothing. */
    void fromValueTree (const juce::ValueTree& tree);

private:
    template <typename Predicate>
    void removeEventsWhere (Predicate shouldRemove);

    /** appendLoopedRow with a number of note events it may add, which it uses up. */
    void appendRepetitions (juce::MidiMessageSequence& destination, int row, int& budget) const;
    juce::MidiMessageSequence copyRowOnce (int row, double endTime) const;

    juce::OwnedArray<EventHolder> events;
    juce::Array<int> loopEnds;
};

} // namespace vesk
