#pragma once

#include "MidiMessageSequencePlayer.h"
#include "SequenceTrigger.h"

namespace vesk
{

/** Several sequence players, one of them current, run for every audio block of a
    MIDI-producing processor. Incoming notes listed in the trigger table select the
    current player and are taken out of the stream; other events pass through, note-ons
    within 0.01 of a quarter note of a beat moved onto it. The notes the bank's output
    left sounding are switched off when the current player changes and while the host
    is stopped.

    Threads: processBlock runs on the audio thread. setTriggers, selectPlayer, the
    sequence and sample-rate setters may be called from any thread; createPlayers,
    addListener and removeListener only while no block is being processed (or from
    the processing thread itself, for example inside a callback). */
class SequencePlayerBank
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The current player's sequence restarts at the sample, before any event of
            the block is produced. */
        virtual void sequenceWrapped (SequencePlayerBank& bank, juce::MidiBuffer& midi, int& sampleOffset) = 0;
        virtual void currentPlayerChanged (SequencePlayerBank& bank) = 0;
    };

    SequencePlayerBank();

    /** Replaces every player by two new ones. */
    void createPlayers();

    /** Runs one block. Trigger events given by the caller replace those found in midi. */
    void processBlock (juce::MidiBuffer& midi, int numSamples,
                       const juce::AudioPlayHead::CurrentPositionInfo& hostPosition,
                       const juce::Array<TriggerEvent>* triggerEvents = nullptr);

    /** Takes the trigger notes out of midi and returns them. */
    juce::Array<TriggerEvent> collectTriggerEvents (juce::MidiBuffer& midi, int numSamples, const BlockTiming& timing);

    /** The first entry for the note whose player exists; false when there is none. */
    bool findTrigger (int note, SequenceTrigger& result) const;
    void setTriggers (juce::Array<SequenceTrigger> newTriggers);

    /** Nothing happens for an index that names no player. */
    void selectPlayer (int index);
    int getCurrentPlayerIndex() const noexcept;
    int getNumPlayers() const noexcept;

    float getCurrentTick() const;

    /** -1 stands for the current player; an index of no player gives an empty sequence. */
    juce::MidiMessageSequence getSequence (int index = -1) const;
    void setSequence (juce::MidiMessageSequence newSequence);
    void setSequence (int index, juce::MidiMessageSequence newSequence);
    void setSampleRate (double newSampleRate);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    struct Setup
    {
        juce::Array<SequenceTrigger> triggers;
        PlaybackSettings settings;
    };

    static Setup makeDefaultSetup();

    template <typename Change>
    void changeSetup (Change&& change);

    template <typename TriggerFound>
    void takeTriggerNotes (juce::MidiBuffer& midi, int numSamples, const BlockTiming& timing, TriggerFound&& found);

    static bool findTriggerIn (const juce::Array<SequenceTrigger>& table, int numPlayers, int note, SequenceTrigger& result);
    static int snapNoteOn (const juce::MidiBuffer& midi, int eventIndex, const juce::MidiMessage& noteOn,
                           int sample, int numSamples, const BlockTiming& timing);

    template <typename Call>
    void callListeners (Call&& call);

    juce::OwnedArray<MidiMessageSequencePlayer> players;

    // Written under setupLock by any thread, read by processBlock through setups.
    mutable juce::CriticalSection setupLock;
    Setup latestSetup;
    TripleBuffer<Setup> setups;

    /** The current player and whether a selection waits for its note-offs, in one
        word, so that the block that takes a selection also takes the player it names. */
    struct Selection
    {
        int player = 0;
        int pendingAllNotesOff = 0;
    };

    std::atomic<Selection> selection { Selection {} };
    static_assert (std::atomic<Selection>::is_always_lock_free, "the audio thread takes no lock for the selection");

    /** The selection as it stands, its waiting flag cleared in the bank. */
    Selection takeSelection() noexcept;
    void leavePlayer (int index);

    // processBlock's own state: the player that renders.
    const Setup* setup = nullptr;
    int playedPlayer = 0;
    HeldNoteTracker heldNotes;
    juce::MidiBuffer switchBuffer, passThrough;

    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (SequencePlayerBank)
};

} // namespace vesk
