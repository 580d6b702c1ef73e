/*
 * Keeps every added event in one flat list for the hand-over and, for note events, also in a
 * per-key set ordered by time and arrival, so that pairing a note-on only looks at the next event
 * of its key. add queues the note-ons whose next key event changed, pairAgain pairs them again and
 * may insert note-offs, and moveEventsInto sorts and hands everything over. Until then the pairing
 * owns the holders, inserted note-offs included.
 */
#include "NotePairing.h"
#include "NoteEvents.h"

#include <algorithm>
#include <utility>

namespace vesk
{

NotePairing::NotePairing() = default;

NotePairing::~NotePairing()
{
    // These are the holders not yet handed over. After moveEventsInto every slot is null, so
    // nothing is freed twice.
    for (auto& place : places)
        delete place.holder;
}

void NotePairing::add (NoteSequence::EventHolder* holder)
{
    // Even orders for added events, so that the odd one below each is free for the
    // note-off that pairing may insert just before it.
    const Place place { holder->message.getTimeStamp(), nextOrder += 2, holder };
    places.push_back (place);
    endTime = places.size() == 1 ? place.time : std::max (endTime, place.time);

    const auto& m = holder->message;

    if (! isNoteEvent (m))
        return;

    auto& key = keys[noteKey (m)];
    const auto inserted = key.insert (place).first;

    // The event before it now has a new next event; so has the event itself.
    if (inserted != key.begin())
        toPair.emplace_back (&key, *std::prev (inserted));

    // The key pointer stays valid as later keys are added, because std::map nodes never move.
    toPair.emplace_back (&key, place);
}

void NotePairing::pairAgain()
{
    for (auto& [key, place] : toPair)
    {
        const auto found = key->find (place);

        // A place may be queued twice or be a note-off; only note-ons are paired.
        if (found != key->end() && found->holder->message.isNoteOn())
            pairNoteOn (*key, found);
    }

    toPair.clear();
}

void NotePairing::pairNoteOn (KeyEvents& key, KeyEvents::iterator noteOn)
{
    auto* holder = noteOn->holder;
    const auto next = std::next (noteOn);

    if (next == key.end())
    {
        holder->noteOffObject = nullptr;
        return;
    }

    if (! next->holder->message.isNoteOn())
    {
        holder->noteOffObject = next->holder;
        return;
    }

    const auto& m = holder->message;
    const auto time = next->time;
    auto* noteOff = new NoteSequence::EventHolder (juce::MidiMessage::noteOff (juce::jlimit (1, 16, m.getChannel()),
                                                                              m.getNoteNumber() & 0x7F).withTimeStamp (time));
    // Order next->order - 1 is the odd order that add skipped, so the note-off sorts just before
    // the later note-on. For example, a note-on with order 6 at tick 48 gets a note-off at tick 48
    // with order 5.
    const Place place { time, next->order - 1, noteOff };
    places.push_back (place);
    key.insert (place);
    holder->noteOffObject = noteOff;
}

void NotePairing::moveEventsInto (juce::OwnedArray<NoteSequence::EventHolder>& destination)
{
    std::sort (places.begin(), places.end());
    destination.ensureStorageAllocated (destination.size() + (int) places.size());

    for (auto& place : places)
        destination.add (std::exchange (place.holder, nullptr));

    places.clear();
    keys.clear();
    toPair.clear();
}

} // namespace vesk
