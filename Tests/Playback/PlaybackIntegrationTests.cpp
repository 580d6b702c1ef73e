/*
 * Drives a MidiMessageSequencePlayer and a SequencePlayerBank through long scripted host sessions
 * and checks their output as a whole. renderPattern builds a looped bar from a NoteSequence.
 * runSession replays one fixed transport script with seeded random block sizes. NoteLedger follows
 * every (channel, key) pair across blocks, so it catches a note started while already sounding or
 * one left on after a stop. The last test compares one player's output under fixed, random and
 * one-sample blocks.
 */
#include "PlaybackTestHelpers.h"
#include "widgets/sequencing/NoteSequence.h"
#include "widgets/sequencing/SequencePlayerBank.h"

#include <functional>
#include <map>
#include <random>

using namespace vesk;
using namespace vesk::test;

namespace
{
    /** A bar-long pattern on two channels whose rows loop on their own lengths, one note
        crossing its row's loop end, rendered as the editors hand it to a player. */
    juce::MidiMessageSequence renderPattern (int shift)
    {
        // 3840 ticks is one bar of four quarter notes at 960 ticks per quarter.
        NoteSequence pattern;
        pattern.setEndTime (3840);

        // Every event moves later by shift ticks. renderPattern (37) and (500) give the same notes
        // at other places in the bar.
        const auto add = [&] (int note, int channel, int start, int end)
        {
            pattern.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), start + shift);
            pattern.addEvent (juce::MidiMessage::noteOff (channel, note), end + shift);
        };

        add (60, 1, 0, 240);
        add (62, 1, 300, 700);      // crosses its row's loop end at 480
        add (64, 2, 120, 1500);
        add (67, 1, 0, 100);
        add (67, 1, 960, 3000);
        add (71, 2, 3000, 3839);

        // Loop ends are set per key after the pairs are matched: rows 60 and 62 repeat every 480
        // ticks, row 67 every 1000.
        pattern.updateMatchedPairs();
        pattern.setLoopEnd (60, 480);
        pattern.setLoopEnd (62, 480);
        pattern.setLoopEnd (67, 1000);

        return pattern.renderLoopedSequence();
    }

    /** What sounds at the end of the player's output: every note-on must end before
        the same key starts again, and on its own channel. */
    class NoteLedger
    {
    public:
        // Checks that each event's sample lies inside the block, then tracks each (channel, key)
        // pair. A note-on while the pair sounds fails, and a note-off marks it silent. blockStart
        // only turns the in-block sample into a session position for the failure message.
        void play (const juce::MidiBuffer& block, int numSamples, juce::int64 blockStart)
        {
            for (const auto event : block)
            {
                const auto m = event.getMessage();
                EXPECT_TRUE (juce::isPositiveAndBelow (event.samplePosition, numSamples)) << describe (m, event.samplePosition);

                if (! m.isNoteOnOrOff())
                    continue;

                // operator[] adds an unseen pair as silent, so the first note-on of any key
                // passes.
                auto& sounding = keys[{ m.getChannel(), m.getNoteNumber() }];

                if (m.isNoteOn())
                {
                    EXPECT_FALSE (sounding) << "started again while sounding: " << describe (m, blockStart + event.samplePosition);
                    ++noteOns;
                }

                // A note-off for a pair that is not sounding is accepted; only a doubled note-on
                // fails.
                sounding = m.isNoteOn();
            }
        }

        int countSounding() const
        {
            int count = 0;

            for (auto& [key, sounding] : keys)
                count += sounding ? 1 : 0;

            return count;
        }

        int noteOns = 0;

    private:
        std::map<std::pair<int, int>, bool> keys;
    };

    /** A host session: play, loop, stop, jump and change the pattern, in blocks of any size. */
    template <typename RenderBlock>
    void runSession (RenderBlock&& renderBlock, std::function<void (int block)> onBlock, NoteLedger& ledger)
    {
        // A fixed seed keeps the block sizes, and so any failure, the same on every run.
        std::mt19937 random (1234);
        std::uniform_int_distribution<int> blockSize (1, 1024);
        HostTransport host;
        juce::int64 elapsed = 0;

        // The script works at fixed block indices. It starts and stops loops and stops the host
        // for ten blocks. It jumps forward, back and to a negative position. It sets a tiny loop
        // and one straddling the bar end at 4.0, and it changes tempo.
        for (int block = 0; block < 600; ++block)
        {
            switch (block)
            {
                case 100: host.looping = true; host.loopStart = 1.0; host.loopEnd = 3.0; break;
                case 200: host.playing = false; break;
                case 210: host.playing = true; host.looping = false; host.ppq = 7.3; break;
                case 260: host.ppq = 0.2; break;
                case 300: host.looping = true; host.loopStart = 0.5; host.loopEnd = 0.75; break;
                case 400: host.loopStart = 3.9; host.loopEnd = 4.1; host.ppq = 3.95; break;
                case 480: host.looping = false; host.bpm = 97.0; break;
                case 560: host.bpm = 180.0; host.ppq = -1.5; break;
                default: break;
            }

            // Runs before the block is rendered, so a sequence or rate change applies to the same
            // block as that index's transport change.
            onBlock (block);

            const auto n = blockSize (random);
            juce::MidiBuffer midi;
            renderBlock (midi, n, host.position());
            ledger.play (midi, n, elapsed);

            // Blocks 200 to 209 are stopped. Everything must be off by the end of block 200 and
            // stay off.
            if (! host.playing)
            {
                EXPECT_EQ (ledger.countSounding(), 0) << "block " << block;
            }

            host.advance (n);
            elapsed += n;
        }

        // A final stopped block lets the player end whatever the last playing block left on.
        host.playing = false;
        juce::MidiBuffer last;
        renderBlock (last, 256, host.position());
        ledger.play (last, 256, elapsed);
    }
}

TEST (PlaybackIntegration, ThePlayerClosesEveryNoteWhateverTheHostDoes)
{
    MidiMessageSequencePlayer player;
    player.setSequence (renderPattern (0));
    NoteLedger ledger;

    runSession ([&] (juce::MidiBuffer& midi, int n, const juce::AudioPlayHead::CurrentPositionInfo& position)
                {
                    player.renderBlock (midi, n, position);
                },
                [&] (int block)
                {
                    // Swaps the sequence mid-session, and later changes the player's rate while
                    // HostTransport keeps advancing at 44.1 kHz.
                    if (block == 350)
                        player.setSequence (renderPattern (37));

                    if (block == 450)
                        player.setSampleRate (48000.0);
                },
                ledger);

    // More than 60 note-ons shows the session really played the pattern instead of passing by
    // staying silent.
    EXPECT_GT (ledger.noteOns, 60);
    EXPECT_EQ (ledger.countSounding(), 0);
}

TEST (PlaybackIntegration, TheBankClosesEveryNoteAcrossPlayerSwitches)
{
    SequencePlayerBank bank;
    bank.setSequence (0, renderPattern (0));
    // Player 1 plays the pattern 500 ticks later, so the two players' notes fall at different
    // times.
    bank.setSequence (1, renderPattern (500));
    NoteLedger ledger;
    std::mt19937 random (99);

    runSession ([&] (juce::MidiBuffer& midi, int n, const juce::AudioPlayHead::CurrentPositionInfo& position)
                {
                    // About one block in seven gets a note-on for key 24 or 25 at a random sample
                    // below n. The bank tests show these keys selecting players 0 and 1.
                    if (random() % 7 == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 24 + (int) (random() % 2), (juce::uint8) 100), (int) (random() % (unsigned) n));

                    bank.processBlock (midi, n, position);
                },
                [&] (int block)
                {
                    // Blocks 0, 97, 194 and so on alternate between players 0 and 1, since 97 is
                    // odd.
                    if (block % 97 == 0)
                        bank.selectPlayer (block % 2);
                },
                ledger);

    EXPECT_GT (ledger.noteOns, 30);
    EXPECT_EQ (ledger.countSounding(), 0);
}

TEST (PlaybackIntegration, EventsLandOnTheSameSamplesWhateverTheBlockSizes)
{
    const auto playAll = [] (double bpm, double startPpq, std::function<int()> nextBlockSize)
    {
        MidiMessageSequencePlayer player;
        player.setSequence (renderPattern (13));
        HostTransport host;
        host.bpm = bpm;
        host.ppq = startPpq;
        std::vector<std::string> played;
        juce::int64 elapsed = 0;

        constexpr juce::int64 playedSamples = 8 * 22050;   // two bars at 120 BPM

        while (elapsed < playedSamples)
        {
            const auto n = nextBlockSize();
            juce::MidiBuffer midi;
            player.renderBlock (midi, n, host.position());

            // The last block may run past the span. Events beyond it are dropped so every run
            // lists the same span.
            for (const auto event : midi)
                if (elapsed + event.samplePosition < playedSamples)
                    played.push_back (describe (event.getMessage(), elapsed + event.samplePosition));

            host.advance (n);
            elapsed += n;
        }

        return played;
    };

    std::mt19937 random (5);
    std::uniform_int_distribution<int> anySize (1, 2048);

    // An odd tempo and start put event ticks between samples, so rounding is exercised.
    for (auto [bpm, startPpq] : { std::pair { 120.0, 0.0 }, std::pair { 97.3, 0.123 } })
    {
        const auto fixed = playAll (bpm, startPpq, [] { return 512; });
        EXPECT_EQ (playAll (bpm, startPpq, [&] { return anySize (random); }), fixed) << bpm;
        EXPECT_EQ (playAll (bpm, startPpq, [] { return 1; }), fixed) << bpm;
        // More than 40 events keeps the comparison from passing on empty lists.
        EXPECT_GT (fixed.size(), 40u);
    }
}
