/*
 * Keeps a time-ordered array of owned EventHolders in which a note-on may link, through
 * noteOffObject, to the holder that ends it. It also keeps one loop end per row, where a row is
 * the note byte of note events and -1 means the row follows the end time. Edits that remove
 * holders first clear the links into them, and updateMatchedPairs, or NotePairing on load, builds
 * the links. renderLoopedSequence flattens the rows and their loops into a plain
 * juce::MidiMessageSequence within maxRenderedNoteEvents, and toValueTree and fromValueTree store
 * and load the notes and loop ends.
 */
#include "NoteSequence.h"
#include "NoteEvents.h"
#include "NotePairing.h"
#include "TickConversion.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vesk
{

namespace
{
    bool isEndOfTrack (const juce::MidiMessage& m) noexcept
    {
        // This is meta event 0x2F. The size check keeps a one-byte message from being read past
        // its end.
        return m.getRawDataSize() >= 2 && m.getRawData()[0] == 0xFF && m.getRawData()[1] == 0x2F;
    }

    bool isNoteEventOfRow (const juce::MidiMessage& m, int row) noexcept
    {
        // A row is matched on the note byte alone, on any channel.
        return isNoteEvent (m) && m.getRawData()[1] == row;
    }

    /** Notes sounding per channel while one row's events are copied in time order. */
    class RowNotes
    {
    public:
        void track (const juce::MidiMessage& m) noexcept
        {
            // The slot is getChannel() - 1, which is 0..15 for note events. A note-on with
            // velocity 0 counts as not sounding, as isNoteOn() reports it.
            sounding[(size_t) m.getChannel() - 1] = m.isNoteOn();
        }

        /** Ends every sounding note of the row at the time. */
        void closeAll (juce::MidiMessageSequence& destination, int row, double time)
        {
            // Each channel still sounding gets one note-off and its flag is cleared, so a second
            // call adds nothing.
            for (int channel = 1; channel <= 16; ++channel)
                if (std::exchange (sounding[(size_t) channel - 1], false))
                    destination.addEvent (noteOffAt (channel, row, time));
        }

    private:
        std::array<bool, 16> sounding {};
    };
}

//==============================================================================
NoteSequence::EventHolder::EventHolder (const juce::MidiMessage& m) : message (m) {}
NoteSequence::EventHolder::EventHolder (juce::MidiMessage&& m) noexcept : message (std::move (m)) {}

// Copies everything but noteOffObject, which would still point into the source sequence; the
// NoteSequence copy constructor relinks the copies.
NoteSequence::EventHolder::EventHolder (const EventHolder& other)
    : message (other.message),
      transposeRange (other.transposeRange),
      transposeChance (other.transposeChance),
      reserved (other.reserved)
{
}

//==============================================================================
NoteSequence::NoteSequence()
{
    // Every row starts at -1, following the end time.
    resetLoopEnds (-1);
}

NoteSequence::NoteSequence (juce::MidiMessageSequence source) : NoteSequence()
{
    events.ensureStorageAllocated (source.getNumEvents());

    // The source's own note-off links are not carried over; pairing is rebuilt from the copied
    // messages in the source's order.
    for (auto* holder : source)
        events.add (new EventHolder (holder->message));

    updateMatchedPairs();
}

NoteSequence::NoteSequence (const NoteSequence& other) : loopEnds (other.loopEnds)
{
    const auto count = other.events.size();
    events.ensureStorageAllocated (count);

    for (auto* holder : other.events)
        events.add (new EventHolder (*holder));

    // Links are remapped by index. A note-on's note-off sits at or after it, so the search starts
    // at j. A link not found there stays as the holder copy left it.
    for (int j = 0; j < count; ++j)
        if (auto* target = other.events.getUnchecked (j)->noteOffObject)
            for (int k = j; k < count; ++k)
                if (other.events.getUnchecked (k) == target)
                {
                    events.getUnchecked (j)->noteOffObject = events.getUnchecked (k);
                    break;
                }
}

NoteSequence& NoteSequence::operator= (const NoteSequence& other)
{
    // The copy is made before the swap, so a copy that throws leaves this sequence unchanged, and
    // self-assignment works.
    NoteSequence copy (other);
    swapWith (copy);
    return *this;
}

// loopEnds is copied, so the source keeps its loop ends but loses its events.
NoteSequence::NoteSequence (NoteSequence&& other) : loopEnds (other.loopEnds)
{
    events.swapWith (other.events);
}

NoteSequence& NoteSequence::operator= (NoteSequence&& other)
{
    if (this != &other)
    {
        // This sequence's own holders are freed before it takes over the other's events, and the
        // other is left empty.
        events.clear();
        events.swapWith (other.events);
        loopEnds = other.loopEnds;
    }

    return *this;
}

NoteSequence::~NoteSequence() = default;

void NoteSequence::swapWith (NoteSequence& other) noexcept
{
    events.swapWith (other.events);
    loopEnds.swapWith (other.loopEnds);
}

//==============================================================================
NoteSequence::EventHolder* NoteSequence::addEvent (EventHolder* newEvent, double timeAdjustment)
{
    // From here on the sequence owns the holder. Scanning back from the end puts it after every
    // event at or before its time. For example, times 0, 10, 10, 20 plus a 10 puts the new event
    // at index 3, and appending in time order costs one step. No pairing happens here.
    newEvent->message.addToTimeStamp (timeAdjustment);
    const auto time = newEvent->message.getTimeStamp();

    int i = events.size();

    while (--i >= 0 && events.getUnchecked (i)->message.getTimeStamp() > time)
    {
    }

    return events.insert (i + 1, newEvent);
}

NoteSequence::EventHolder* NoteSequence::addEvent (const juce::MidiMessage& newMessage, double timeAdjustment)
{
    return addEvent (new EventHolder (newMessage), timeAdjustment);
}

NoteSequence::EventHolder* NoteSequence::addEvent (juce::MidiMessage&& newMessage, double timeAdjustment)
{
    return addEvent (new EventHolder (std::move (newMessage)), timeAdjustment);
}

template <typename Predicate>
void NoteSequence::removeEventsWhere (Predicate shouldRemove)
{
    // Links into removed holders go first, so nothing is left pointing at freed memory.
    for (auto* holder : events)
        if (holder->noteOffObject != nullptr && shouldRemove (*holder->noteOffObject))
            holder->noteOffObject = nullptr;

    // Compacting in place keeps the order. removeLast with false drops the trailing slots without
    // deleting them, since their holders were either freed in the loop or moved forward.
    auto** data = events.getRawDataPointer();
    const auto count = events.size();
    int kept = 0;

    for (int i = 0; i < count; ++i)
    {
        auto* holder = data[i];

        if (shouldRemove (*holder))
            delete holder;
        else
            data[kept++] = holder;
    }

    events.removeLast (count - kept, false);
}

void NoteSequence::deleteEvent (int index)
{
    // An index out of range gives nullptr and removes nothing. Removing a note-on leaves its
    // note-off in place.
    if (auto* target = events[index])
        removeEventsWhere ([target] (const EventHolder& h) { return &h == target; });
}

void NoteSequence::clear()
{
    events.clear();
}

NoteSequence::EventHolder* NoteSequence::setEndTime (int tick)
{
    // Exactly one end-of-track remains, at the tick: its time stamp is 0 plus the adjustment.
    removeEventsWhere ([] (const EventHolder& h) { return isEndOfTrack (h.message); });
    return addEvent (juce::MidiMessage::endOfTrack(), (double) tick);
}

void NoteSequence::removeRowEvents (int row)
{
    removeEventsWhere ([row] (const EventHolder& h) { return isNoteEventOfRow (h.message, row); });
}

void NoteSequence::deleteMidiChannelMessages (int channel)
{
    // isForChannel matches channel messages only, so meta and sysex events stay.
    removeEventsWhere ([channel] (const EventHolder& h) { return h.message.isForChannel (channel); });
}

void NoteSequence::deleteSysExMessages()
{
    removeEventsWhere ([] (const EventHolder& h) { return h.message.isSysEx(); });
}

void NoteSequence::addSequence (const NoteSequence& other, double timeAdjustment,
                                double firstAllowableTime, double endOfAllowableDestTimes)
{
    const auto count = other.getNumEvents();   // other may be this sequence

    for (int i = 0; i < count; ++i)
    {
        const auto& m = other.events.getUnchecked (i)->message;
        const auto t = m.getTimeStamp() + timeAdjustment;

        // After the shift, only events inside [firstAllowableTime, endOfAllowableDestTimes) are
        // kept. The copies carry no links until updateMatchedPairs runs.
        if (t >= firstAllowableTime && t < endOfAllowableDestTimes)
            events.add (new EventHolder (m.withTimeStamp (t)));
    }

    sort();
}

void NoteSequence::addSequence (const NoteSequence& other, double timeAdjustment)
{
    const auto count = other.getNumEvents();

    for (int i = 0; i < count; ++i)
    {
        const auto& m = other.events.getUnchecked (i)->message;
        events.add (new EventHolder (m.withTimeStamp (m.getTimeStamp() + timeAdjustment)));
    }

    sort();
}

void NoteSequence::addTimeToMessages (double delta) noexcept
{
    if (delta != 0)
        for (auto* holder : events)
            holder->message.addToTimeStamp (delta);
}

//==============================================================================
int NoteSequence::getNumEvents() const noexcept                                  { return events.size(); }
NoteSequence::EventHolder* NoteSequence::getEventPointer (int index) const noexcept { return events[index]; }

double NoteSequence::getEventTime (int index) const noexcept
{
    // An index out of range, as on an empty sequence, gives 0, so getStartTime and getEndTime are
    // 0 when the sequence is empty. getEndTime relies on the array staying in time order.
    if (auto* holder = events[index])
        return holder->message.getTimeStamp();

    return 0;
}

double NoteSequence::getStartTime() const noexcept  { return getEventTime (0); }
double NoteSequence::getEndTime() const noexcept    { return getEventTime (events.size() - 1); }

int NoteSequence::getNextIndexAtTime (double time) const noexcept
{
    const auto count = events.size();

    for (int i = 0; i < count; ++i)
        if (events.getUnchecked (i)->message.getTimeStamp() >= time)
            return i;

    // This is a linear scan; count means no event is at or after the time.
    return count;
}

int NoteSequence::getIndexOf (const EventHolder* event) const noexcept
{
    return events.indexOf (event);
}

int NoteSequence::getIndexOfMatchingKeyUp (int index) const noexcept
{
    // The linked note-off is searched for from the note-on onward. The result is -1 when there is
    // no link or the holder is not found there.
    if (auto* holder = events[index])
        if (auto* target = holder->noteOffObject)
            for (int i = index; i < events.size(); ++i)
                if (events.getUnchecked (i) == target)
                    return i;

    return -1;
}

double NoteSequence::getTimeOfMatchingKeyUp (int index) const noexcept
{
    if (auto* holder = events[index])
        if (auto* target = holder->noteOffObject)
            return target->message.getTimeStamp();

    // The result is 0 both when there is no link and when the note-off sits at tick 0.
    return 0;
}

NoteSequence::EventHolder** NoteSequence::begin() noexcept              { return events.begin(); }
NoteSequence::EventHolder* const* NoteSequence::begin() const noexcept  { return events.begin(); }
NoteSequence::EventHolder** NoteSequence::end() noexcept                { return events.end(); }
NoteSequence::EventHolder* const* NoteSequence::end() const noexcept    { return events.end(); }

void NoteSequence::createControllerUpdatesForTime (int channel, double time,
                                                   juce::Array<juce::MidiMessage>& destination) const
{
    bool programFound = false, pitchWheelFound = false;
    std::array<bool, 256> controllerFound {};

    // Walking back from the end, the first match of each kind is the latest one at or before the
    // time. That gives one program change, one pitch wheel and one event per controller number,
    // all stamped 0 and added latest first.
    for (int i = events.size(); --i >= 0;)
    {
        const auto& m = events.getUnchecked (i)->message;

        if (! m.isForChannel (channel) || m.getTimeStamp() > time)
            continue;

        if (m.isProgramChange())
        {
            if (! std::exchange (programFound, true))
                destination.add (m.withTimeStamp (0));
        }
        else if (m.isPitchWheel())
        {
            if (! std::exchange (pitchWheelFound, true))
                destination.add (m.withTimeStamp (0));
        }
        else if (m.isController())
        {
            if (! std::exchange (controllerFound[(size_t) m.getControllerNumber()], true))
                destination.add (m.withTimeStamp (0));
        }
    }
}

void NoteSequence::extractMidiChannelMessages (int channel, NoteSequence& destination, bool alsoIncludeMetaEvents) const
{
    juce::Array<juce::MidiMessage> found;

    // Messages are collected before any is added, so destination may be this sequence without the
    // loop seeing its own additions. Meta events have status 0xFF, and the copies go in by time
    // with no links.
    for (auto* holder : events)
        if (holder->message.isForChannel (channel)
             || (alsoIncludeMetaEvents && holder->message.getRawData()[0] == 0xFF))
            found.add (holder->message);

    for (auto& m : found)
        destination.addEvent (m);
}

void NoteSequence::extractSysExMessages (NoteSequence& destination) const
{
    juce::Array<juce::MidiMessage> found;

    for (auto* holder : events)
        if (holder->message.getRawData()[0] == 0xF0)
            found.add (holder->message);

    for (auto& m : found)
        destination.addEvent (m);
}

//==============================================================================
void NoteSequence::updateMatchedPairs()
{
    // One pass gives the same links and inserted note-offs as searching onward from
    // every note-on, without moving the array once per insertion.
    std::vector<EventHolder*> rebuilt;
    rebuilt.reserve ((size_t) events.size());
    // There is one open note-on slot per (channel, note byte) key.
    std::vector<EventHolder*> open ((size_t) numNoteKeys, nullptr);

    for (auto* holder : events)
    {
        const auto& m = holder->message;

        if (isNoteEvent (m))
        {
            auto& openNoteOn = open[(size_t) noteKey (m)];

            if (m.isNoteOn())
            {
                // A second note-on arrives while one of its key is open: a note-off at the new
                // note-on's time goes in just before it and ends the old one. For example, on@0,
                // on@10, off@20 of one key become on@0, off@10, on@10, off@20, with the first
                // note-on linked to off@10 and the second to off@20.
                if (openNoteOn != nullptr)
                {
                    auto* inserted = new EventHolder (noteOffAt (m.getChannel(), m.getNoteNumber(), m.getTimeStamp()));
                    rebuilt.push_back (inserted);
                    openNoteOn->noteOffObject = inserted;
                }

                holder->noteOffObject = nullptr;
                openNoteOn = holder;
            }
            else if (openNoteOn != nullptr)
            {
                openNoteOn->noteOffObject = holder;
                openNoteOn = nullptr;
            }
        }

        rebuilt.push_back (holder);
    }

    // The array only drops its pointers here; every holder, old or inserted, goes back in through
    // rebuilt.
    events.clearQuick (false);
    events.ensureStorageAllocated ((int) rebuilt.size());

    for (auto* holder : rebuilt)
        events.add (holder);
}

void NoteSequence::sort()
{
    // The sort is stable, so events at equal times keep their order, except that note-offs go
    // before every other event at that time. This ends a note before another starts on the same
    // tick.
    std::stable_sort (events.begin(), events.end(), [] (const EventHolder* a, const EventHolder* b)
    {
        const auto ta = a->message.getTimeStamp();
        const auto tb = b->message.getTimeStamp();

        if (ta != tb)
            return ta < tb;

        return a->message.isNoteOff() && ! b->message.isNoteOff();
    });
}

//==============================================================================
int NoteSequence::getLoopEnd (int row) const
{
    // juce::Array::operator[] gives 0 for a row out of range, so such a row reads as 0, not as the
    // end time.
    const auto stored = loopEnds[row];
    return stored == -1 ? truncateTicks (getEndTime()) : stored;
}

void NoteSequence::setLoopEnd (int row, int end)
{
    // An end equal to the current end time is stored as -1, so the row keeps following the end
    // time when it changes. Rows out of range are ignored.
    if (juce::isPositiveAndBelow (row, loopEnds.size()))
        loopEnds.set (row, end == truncateTicks (getEndTime()) ? -1 : end);
}

void NoteSequence::resetLoopEnds (int tick)
{
    loopEnds.clearQuick();
    loopEnds.insertMultiple (0, tick, numRows);
}

juce::Array<int> NoteSequence::getLoopEnds() const       { return loopEnds; }
void NoteSequence::setLoopEnds (juce::Array<int> newLoopEnds) { loopEnds = std::move (newLoopEnds); }

void NoteSequence::appendLoopedRow (juce::MidiMessageSequence& destination, int row) const
{
    // The budget starts as maxRenderedNoteEvents less the note events already in destination. When
    // that is below zero, no repetition fits.
    auto budget = maxRenderedNoteEvents;

    for (auto* holder : destination)
        if (isNoteEvent (holder->message))
            --budget;

    appendRepetitions (destination, row, budget);
}

void NoteSequence::appendRepetitions (juce::MidiMessageSequence& destination, int row, int& budget) const
{
    // The stored value is read raw: -1, 0 or a row out of range adds nothing, so a row that
    // follows the end time is not looped here.
    const auto loopEnd = juce::isPositiveAndBelow (row, loopEnds.size()) ? loopEnds.getUnchecked (row) : 0;

    if (loopEnd <= 0)
        return;

    const auto endTime = getEndTime();

    // One repetition: the row's notes up to the loop end, ending there at the latest.
    juce::MidiMessageSequence repetition;
    RowNotes sounding;

    for (auto* holder : events)
    {
        const auto& m = holder->message;

        // Because the events are in time order, the scan can stop at the first event past the loop
        // end.
        if (m.getTimeStamp() > loopEnd)
            break;

        // A note-on on the loop end would start together with the next repetition, so it is left
        // out.
        if (! isNoteEventOfRow (m, row) || (m.isNoteOn() && truncateTicks (m.getTimeStamp()) == loopEnd))
            continue;

        repetition.addEvent (m);
        sounding.track (m);
    }

    sounding.closeAll (repetition, row, loopEnd);

    if (repetition.getNumEvents() == 0)
        return;

    // Repeated up to the end time; a repetition cut there ends its notes there.
    juce::MidiMessageSequence piece;

    // Repetitions start at 0, loopEnd, 2 * loopEnd and so on while below the end time. For
    // example, loop end 96 and end time 400 give starts 0, 96, 192, 288 and 384, and the last
    // repetition keeps only what lies before 400.
    for (juce::int64 start = 0; start < truncateTicks (endTime); start += loopEnd)
    {
        piece.clear();
        RowNotes cut;

        for (auto* holder : repetition)
        {
            const auto t = holder->message.getTimeStamp() + (double) start;
            const auto isNoteOn = holder->message.isNoteOn();

            // Note-ons from the end time on, and any other event after it, are dropped. Notes this
            // leaves sounding end at the end time just below.
            if (isNoteOn ? t >= endTime : t > endTime)
                continue;

            piece.addEvent (holder->message.withTimeStamp (t));
            cut.track (holder->message);
        }

        cut.closeAll (piece, row, endTime);

        // Only whole repetitions go in: the first one that does not fit stops all the ones after
        // it.
        if (piece.getNumEvents() > budget)
            return;

        budget -= piece.getNumEvents();

        for (auto* holder : piece)
            destination.addEvent (holder->message);
    }
}

juce::MidiMessageSequence NoteSequence::copyRowOnce (int row, double endTime) const
{
    juce::MidiMessageSequence rowSequence;
    RowNotes sounding;

    // Every note event of the row goes in, on any channel, and notes still sounding at the end are
    // closed at endTime.
    for (auto* holder : events)
    {
        if (isNoteEventOfRow (holder->message, row))
        {
            rowSequence.addEvent (holder->message);
            sounding.track (holder->message);
        }
    }

    sounding.closeAll (rowSequence, row, endTime);
    return rowSequence;
}

juce::MidiMessageSequence NoteSequence::renderLoopedSequence()
{
    const auto endTime = getEndTime();
    // A row loops only when its stored end is above 0; -1 and 0 mean no loop.
    const auto isLooped = [this] (int row) { return row < loopEnds.size() && loopEnds.getUnchecked (row) > 0; };

    // Rows without a loop go in whole; the looped rows share what is left of the bound.
    std::vector<juce::MidiMessageSequence> rows ((size_t) numRows);
    auto budget = maxRenderedNoteEvents;

    for (int row = 0; row < numRows; ++row)
    {
        if (! isLooped (row))
        {
            rows[(size_t) row] = copyRowOnce (row, endTime);
            // The closing note-offs count against the bound too. The budget is held at 0 at least,
            // and the looped rows then share it in row order, so later rows may get fewer
            // repetitions.
            budget -= rows[(size_t) row].getNumEvents();
        }
    }

    budget = juce::jmax (0, budget);

    // Each looped row sees the end time that the rows before it leave behind.
    for (int row = 0; row < numRows; ++row)
    {
        if (isLooped (row))
            appendRepetitions (rows[(size_t) row], row, budget);

        // After each row is handled, that row's note events are removed from this sequence.
        removeRowEvents (row);
    }

    // In time order, and at equal times in row order: as if each row had been added and
    // the result sorted in turn, without sorting it 128 times.
    std::vector<const juce::MidiMessage*> merged;

    // These pointers stay valid because rows is not changed after this point.
    for (const auto& rowSequence : rows)
        for (auto* holder : rowSequence)
            merged.push_back (&holder->message);

    std::stable_sort (merged.begin(), merged.end(), [] (const juce::MidiMessage* a, const juce::MidiMessage* b)
    {
        return a->getTimeStamp() < b->getTimeStamp();
    });

    // The result holds only row note events plus one end-of-track at the end time read before any
    // removal; no other event of this sequence is carried over.
    juce::MidiMessageSequence result;

    for (auto* m : merged)
        result.addEvent (*m);

    result.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (endTime));
    return result;
}

//==============================================================================
juce::ValueTree NoteSequence::toValueTree() const
{
    juce::ValueTree root ("sequence");
    // The length is the time of the last event.
    root.setProperty ("length", getEndTime(), nullptr);

    for (auto* holder : events)
    {
        // Only linked note-ons are stored, each as one note whose length reaches its linked
        // note-off; unlinked note events are not saved.
        if (! holder->message.isNoteOn() || holder->noteOffObject == nullptr)
            continue;

        const auto onTick = truncateTicks (holder->message.getTimeStamp());
        const auto offTick = truncateTicks (holder->noteOffObject->message.getTimeStamp());

        juce::ValueTree note ("note");
        note.setProperty ("number", holder->message.getNoteNumber(), nullptr);
        note.setProperty ("velocity", (int) holder->message.getVelocity(), nullptr);
        note.setProperty ("timestamp", onTick, nullptr);
        // For example, a note-on at 96 linked to a note-off at 144 is saved with timestamp 96 and
        // length 48.
        note.setProperty ("length", truncateTicks ((double) offTick - (double) onTick), nullptr);
        note.setProperty ("transpose_chance", holder->transposeChance, nullptr);
        note.setProperty ("transpose_range_l", holder->transposeRange.getStart(), nullptr);
        note.setProperty ("transpose_range_h", holder->transposeRange.getEnd(), nullptr);
        root.appendChild (note, nullptr);
    }

    juce::ValueTree loops ("loops");

    for (int row = 0; row < juce::jmin ((int) numRows, loopEnds.size()); ++row)
    {
        // Rows at -1 are left out, so loading brings them back as -1, following the end time.
        if (loopEnds.getUnchecked (row) >= 0)
        {
            juce::ValueTree loop ("loop");
            loop.setProperty ("row", row, nullptr);
            loop.setProperty ("end", loopEnds.getUnchecked (row), nullptr);
            loops.appendChild (loop, nullptr);
        }
    }

    root.appendChild (loops, nullptr);
    return root;
}

void NoteSequence::fromValueTree (const juce::ValueTree& tree)
{
    // A tree of any other type leaves the sequence untouched.
    if (! tree.hasType ("sequence"))
        return;

    // clear() leaves the loop ends as they were; only a loops child resets them.
    clear();

    // Every note is paired with all the notes before it as it comes in; the pairing
    // does only the work each note adds, so a long pattern loads in near-linear time.
    NotePairing pairing;
    // The end-of-track goes in first, so the loaded end time is at least the stored length.
    pairing.add (new EventHolder (juce::MidiMessage::endOfTrack().withTimeStamp ((double) varToTicks (tree["length"]))));

    for (const auto& child : tree)
    {
        if (child.hasType ("note"))
        {
            const auto number = varToTicks (child["number"]) & 0x7F;

            // A velocity of 0 would make the note-on a note-off and the note vanish.
            const auto lowByte = varToTicks (child["velocity"]) & 0xFF;
            // For example, 0 becomes 1, 300 keeps its low byte 44, and 200 becomes 127.
            const auto velocity = (juce::uint8) juce::jlimit (1, 127, lowByte);

            const auto start = varToTicks (child["timestamp"]);
            // A negative length becomes 0, which puts the note-off at the note-on's time. Every
            // loaded note goes on channel 1.
            const auto length = juce::jmax (0, varToTicks (child["length"]));

            auto* noteOn = new EventHolder (juce::MidiMessage::noteOn (1, number, velocity).withTimeStamp ((double) start));
            noteOn->transposeChance = varToTicks (child["transpose_chance"]);

            const auto low = varToTicks (child["transpose_range_l"]);
            // A high end below the low one is raised to the low one, so the range is never
            // reversed.
            noteOn->transposeRange = { low, juce::jmax (low, varToTicks (child["transpose_range_h"])) };

            pairing.add (noteOn);
            pairing.add (new EventHolder (noteOffAt (1, number, (double) start + (double) length)));
            pairing.pairAgain();
        }

        if (child.hasType ("loops"))
        {
            // Rows without a "loop" keep "no loop", so they follow later length changes.
            resetLoopEnds (-1);

            for (const auto& loop : child)
            {
                const auto row = varToTicks (loop["row"]);
                const auto end = varToTicks (loop["end"]);

                if (juce::isPositiveAndBelow (row, (int) numRows))
                    loopEnds.set (row, end == truncateTicks (pairing.getEndTime()) ? -1 : end);
            }
        }
    }

    // events was cleared above, so it receives exactly the loaded events, ordered by time and then
    // by arrival.
    pairing.moveEventsInto (events);
}

} // namespace vesk
