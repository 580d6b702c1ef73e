/*
 * Checks NoteSequence::fromValueTree against a slow reference reader on 300 random trees. Every
 * event's time, its three raw bytes, its note-off link and its transpose fields must match, and so
 * must the loop-end table. LiteralReader rebuilds the expected events child by child: it inserts
 * each note's two events by time and pairs the whole list again after every note. makeRandomTree
 * crowds notes onto a few keys so that pairing has to insert extra note-offs. Links are compared
 * by position: the index of the sequence's linked holder against the index of the reference event
 * that has the linked id.
 */
#include "SequenceTestHelpers.h"

#include <random>

using namespace vesk;

namespace
{
    /** The reader as written out note by note: each note child's two events are placed
        after every event at or before their time, and then every note of the sequence
        is paired again exactly as the pairing rule reads, searching onward from each
        note-on and inserting a note-off before a second note-on of the same key. Slow
        and plain on purpose: it is the reference. */
    class LiteralReader
    {
    public:
        // One raw event with a stable id, so a link survives insertions that shift positions;
        // linkedId is the id of the paired note-off, or -1.
        struct Event
        {
            int id = 0;
            double time = 0;
            juce::uint8 status = 0, data1 = 0, data2 = 0;
            int linkedId = -1;
            int transposeChance = 0;
            juce::Range<int> transposeRange;

            bool isNoteOn() const  { return (status & 0xF0) == 0x90 && data2 > 0; }
            bool isNoteOff() const { return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && data2 == 0); }
            // The channel is 1 to 16 from the low nibble of the status byte, and 0 for system and
            // meta statuses such as 0xFF.
            int channel() const    { return status < 0xF0 ? (status & 0x0F) + 1 : 0; }
        };

        void read (const juce::ValueTree& tree)
        {
            // The end-of-track event goes in first, with the length cut to int, so notes at the
            // same time sort after it.
            add ({ 0, (double) (int) tree["length"], 0xFF, 0x2F, 0x00 });

            for (const auto& child : tree)
            {
                if (child.hasType ("note"))
                {
                    // The note number wraps by masking, so 1000 gives 104. Velocity is masked to a
                    // byte and then clamped, so 300 gives 44, 0 or 256 give 1, and -1 gives 127.
                    const auto number = (juce::uint8) ((int) child["number"] & 0x7F);
                    const auto velocity = (juce::uint8) juce::jlimit (1, 127, (int) child["velocity"] & 0xFF);
                    const auto start = (int) child["timestamp"];
                    const auto low = (int) child["transpose_range_l"];

                    Event on { 0, (double) start, 0x90, number, velocity };
                    on.transposeChance = child["transpose_chance"];
                    // A high end below the low end is raised to it, so 5..2 becomes 5..5.
                    on.transposeRange = { low, std::max (low, (int) child["transpose_range_h"]) };
                    add (on);
                    // The note-off time adds start and length as doubles, so two INT_MAX values
                    // stay exact.
                    add ({ 0, (double) start + (double) (int) child["length"], 0x80, number, 0 });
                    // Pairing runs after every note, so note-offs inserted by earlier passes stay
                    // in the list and take part in later ordering and pairing.
                    pairAll();
                }

                if (child.hasType ("loops"))
                {
                    // Each loops child first resets all 128 rows to -1, so a later loops child
                    // replaces an earlier one instead of merging with it.
                    loopEnds.assign (128, -1);

                    for (const auto& loop : child)
                        loopEnds[(size_t) (int) loop["row"]] = (int) loop["end"] == (int) events.back().time ? -1 : (int) loop["end"];
                }
            }
        }

        std::vector<Event> events;
        std::vector<int> loopEnds = std::vector<int> (128, -1);

    private:
        // This is a stable insertion. Scanning back past every event later than e puts e after all
        // events at or before its time, so equal times keep the order they were added in.
        void add (Event e)
        {
            e.id = nextId++;
            auto i = (int) events.size();

            while (--i >= 0 && events[(size_t) i].time > e.time)
            {
            }

            events.insert (events.begin() + (i + 1), e);
        }

        // For each note-on in list order, this searches forward for the next event with the same
        // number and channel. A note-off there becomes the link. A second note-on there first gets
        // a note-off inserted just before it, at its time, and that becomes the link. For example,
        // on@0, on@60, off@120 gives on@0 linked to an inserted off@60, and on@60 linked to
        // off@120.
        void pairAll()
        {
            for (size_t i = 0; i < events.size(); ++i)
            {
                if (! events[i].isNoteOn())
                    continue;

                // Every pass clears the link and finds it again, so no link carries over from an
                // earlier pass.
                events[i].linkedId = -1;
                const auto searchEnd = events.size();

                for (size_t j = i + 1; j < searchEnd; ++j)
                {
                    auto& other = events[j];

                    if (other.data1 != events[i].data1 || other.channel() != events[i].channel())
                        continue;

                    if (other.isNoteOff())
                    {
                        events[i].linkedId = other.id;
                        break;
                    }

                    if (other.isNoteOn())
                    {
                        // The inserted note-off takes the first note-on's channel and number, the
                        // second note-on's time, and a fresh id.
                        Event inserted { nextId++, other.time,
                                         (juce::uint8) (0x80 | juce::jlimit (0, 15, events[i].channel() - 1)),
                                         (juce::uint8) (events[i].data1 & 0x7F), 0 };
                        // Inserting at j moves the second note-on to j+1, where the outer loop
                        // pairs it later.
                        events.insert (events.begin() + (long) j, inserted);
                        events[i].linkedId = inserted.id;
                        break;
                    }
                }
            }
        }

        int nextId = 0;
    };

    /** Notes on a few keys with many overlaps and ties: starts on a coarse grid, lengths
        0 and up, sometimes several notes on one start, children mostly in time order
        as the writer puts them, sometimes shuffled, the loops child anywhere. */
    juce::ValueTree makeRandomTree (std::mt19937& random)
    {
        const auto pick = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };
        const auto numNotes = pick (1, 120);
        const auto numKeys = pick (1, 4);

        std::vector<juce::ValueTree> notes;
        int start = 0;

        for (int i = 0; i < numNotes; ++i)
        {
            // Two times in three the start moves on by 0 to 180 in steps of 60, so many notes
            // share a start.
            if (pick (0, 2) > 0)
                start += pick (0, 3) * 60;

            juce::ValueTree note ("note");
            note.setProperty ("number", 60 + pick (0, numKeys - 1), nullptr);
            note.setProperty ("velocity", pick (1, 127), nullptr);
            note.setProperty ("timestamp", start, nullptr);
            // One length in three is 0, 60 or 120, which makes zero-length notes common; the rest
            // run from 60 to 720.
            note.setProperty ("length", pick (0, 2) == 0 ? pick (0, 2) * 60 : pick (1, 12) * 60, nullptr);
            note.setProperty ("transpose_chance", pick (0, 100), nullptr);
            note.setProperty ("transpose_range_l", pick (-12, 0), nullptr);
            note.setProperty ("transpose_range_h", pick (-12, 12), nullptr);
            notes.push_back (note);
        }

        if (pick (0, 3) == 0)
            std::shuffle (notes.begin(), notes.end(), random);

        juce::ValueTree loops ("loops");

        for (int row = 60; row < 64; ++row)
        {
            if (pick (0, 1) == 0)
            {
                juce::ValueTree loop ("loop");
                loop.setProperty ("row", row, nullptr);
                // Half of the loop ends equal the last start, which can match the latest event's
                // time and so reach the no-loop rule.
                loop.setProperty ("end", pick (0, 1) == 0 ? start : pick (1, 40) * 60, nullptr);
                loops.appendChild (loop, nullptr);
            }
        }

        juce::ValueTree tree ("sequence");
        // The length is at or after the last start, but it can be earlier than later note-offs.
        tree.setProperty ("length", start + pick (0, 8) * 60, nullptr);

        // loopsAt ranges over 0..numNotes, so the loops child can come before every note, between
        // two notes, or last.
        const auto loopsAt = pick (0, numNotes);

        for (int i = 0; i <= numNotes; ++i)
        {
            if (i == loopsAt)
                tree.appendChild (loops, nullptr);

            if (i < numNotes)
                tree.appendChild (notes[(size_t) i], nullptr);
        }

        return tree;
    }
}

TEST (SequenceTreePairing, ReadingGivesTheEventsAndLinksOfPairingAfterEveryNote)
{
    // A fixed seed makes the 300 trials repeat exactly.
    std::mt19937 random (2718);
    int insertedNoteOffs = 0;

    for (int trial = 0; trial < 300; ++trial)
    {
        const auto tree = makeRandomTree (random);
        SCOPED_TRACE (tree.toXmlString().toStdString());

        LiteralReader reference;
        reference.read (tree);

        NoteSequence sequence;
        sequence.fromValueTree (tree);

        ASSERT_EQ (sequence.getNumEvents(), (int) reference.events.size());

        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto& expected = reference.events[(size_t) i];
            const auto* holder = sequence.getEventPointer (i);
            const auto& m = holder->message;

            ASSERT_EQ (m.getTimeStamp(), expected.time) << "event " << i;
            ASSERT_EQ (m.getRawData()[0], expected.status) << "event " << i;
            ASSERT_EQ (m.getRawData()[1], expected.data1) << "event " << i;
            ASSERT_EQ (m.getRawData()[2], expected.data2) << "event " << i;

            // Links are compared as indices, with -1 on both sides when there is none.
            const auto linked = holder->noteOffObject != nullptr ? sequence.getIndexOf (holder->noteOffObject) : -1;
            const auto expectedLinked = [&]
            {
                for (size_t k = 0; k < reference.events.size(); ++k)
                    if (expected.linkedId >= 0 && reference.events[k].id == expected.linkedId)
                        return (int) k;

                return -1;
            }();

            ASSERT_EQ (linked, expectedLinked) << "event " << i;

            if (expected.isNoteOn())
            {
                EXPECT_EQ (holder->transposeChance, expected.transposeChance);
                EXPECT_EQ (holder->transposeRange, expected.transposeRange);
            }
        }

        EXPECT_EQ (sequence.getLoopEnds(), juce::Array<int> (reference.loopEnds.data(), (int) reference.loopEnds.size()));
        // Events beyond the end event and two per note are the note-offs that pairing inserted.
        // makeRandomTree always adds exactly one loops child, hence the -1.
        insertedNoteOffs += sequence.getNumEvents() - 1 - 2 * (tree.getNumChildren() - 1);
    }

    // This guards the insertion path, which goes untested if the trees produce no same-key
    // overlaps.
    EXPECT_GT (insertedNoteOffs, 300) << "overlaps of one key must have made pairing insert note-offs";
}
