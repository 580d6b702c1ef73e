#pragma once

#include "NoteSequence.h"

#include <map>
#include <set>
#include <vector>

namespace vesk
{

/** Builds the events of a sequence that gets notes one at a time and pairs all of its
    notes again after each one, at the cost of pairing only what each note changes.

    Pairing after every note is not the same as pairing once at the end: a note-off
    that one pairing inserts between two note-ons of a key stays, even when a later
    note falls between them. Only the note-ons whose next event of their key changed
    can pair differently, so those are the only ones paired again.

    The events end up in the order NoteSequence::addEvent gives them: by time, an
    event tying with others after them. */
class NotePairing
{
public:
    NotePairing();
    ~NotePairing();

    /** Takes ownership and places the holder after every event at or before its time. */
    void add (NoteSequence::EventHolder* holder);

    /** What NoteSequence::updateMatchedPairs would do now to the events added so far. */
    void pairAgain();

    /** The time of the last event, as NoteSequence::getEndTime would give it. */
    double getEndTime() const noexcept { return endTime; }

    /** Hands every event over, in sequence order, and forgets them. */
    void moveEventsInto (juce::OwnedArray<NoteSequence::EventHolder>& destination);

private:
    /** An event's place: by time, then by the order events came in. A note-off that
        pairing inserts before a note-on takes the place just before that note-on. */
    struct Place
    {
        double time = 0;
        juce::int64 order = 0;
        NoteSequence::EventHolder* holder = nullptr;

        bool operator< (const Place& other) const noexcept
        {
            return time < other.time || (time == other.time && order < other.order);
        }
    };

    using KeyEvents = std::set<Place>;

    void pairNoteOn (KeyEvents& key, KeyEvents::iterator noteOn);

    std::vector<Place> places;
    std::map<int, KeyEvents> keys;
    std::vector<std::pair<KeyEvents*, Place>> toPair;
    juce::int64 nextOrder = 0;
    double endTime = 0;

    JUCE_DECLARE_NON_COPYABLE (NotePairing)
};

} // namespace vesk
