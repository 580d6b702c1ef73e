#pragma once

#include "HeldNoteTracker.h"
#include "SequencePosition.h"
#include "dsp/TripleBuffer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vesk
{

/** Plays one looping sequence (time stamps in ticks) in time with the host: for every
    audio block it writes the note events that fall into the block into the block's
    MIDI buffer at their sample offsets. The sequence loops on its own length from
    host position 0; before 0 it is silent.

    Threads: renderBlock, prepareBlock, computePosition and the block steps below them
    run on the thread that renders. setSequence, getSequence, the setters and reset may
    be called from any thread at any time: a new sequence or new settings reach the
    renderer at its next block, without a lock it could wait on, and the renderer
    allocates and frees nothing.

    Every note-on the player plays gets its note-off on its own channel: notes it left
    sounding are switched off when the sequence restarts, the host jumps, loops or
    stops, or the sequence is replaced. */
class MidiMessageSequencePlayer
{
public:
    enum RoundingModes { roundNearest = 0, roundUp = 1, roundDown = 2 };

    /** Events that may wait for the next block, per block; past it they play on the
        block's last sample. */
    static constexpr int maxDeferredEvents = 512;

    /** Bytes of MIDI one block holds before the renderer's scratch buffer would grow. */
    static constexpr int scratchBytes = 64 * 1024;

    MidiMessageSequencePlayer();
    virtual ~MidiMessageSequencePlayer();

    //==============================================================================
    void setSequence (juce::MidiMessageSequence newSequence);
    juce::MidiMessageSequence getSequence() const;
    void setSampleRate (double newSampleRate);

    /** One of RoundingModes; any other value rounds to the nearest sample. */
    void setRoundingMode (int newMode);
    int getRoundingMode() const;

    /** The host whose looping the player follows: detected at construction. */
    void setHostType (juce::PluginHostType::HostType newType);

    /** Forgets deferred events and where the last block ended, at the start of the next
        block: playing goes on from the host's position. The notes still sounding stay
        tracked, so the next restart, host jump or stop switches them off. */
    void reset();

    /** Rendering thread only: forgets the notes the player left sounding, for a caller
        that has just switched them off itself. */
    void forgetHeldNotes() noexcept;

    //==============================================================================
    void renderBlock (juce::MidiBuffer& midi, int numSamples, const juce::AudioPlayHead::CurrentPositionInfo& hostPosition);

    /** The block's place in the sequence; also sets the current tick. */
    SequencePosition computePosition (int numSamples, const juce::AudioPlayHead::CurrentPositionInfo& hostPosition);

    /** Stores the block's position; true when the sequence restarts inside the block,
        with the sample of the restart. Only while the host plays a sequence at least
        one tick long. */
    bool prepareBlock (int numSamples, const juce::AudioPlayHead::CurrentPositionInfo& hostPosition, int& wrapOffset);

    //==============================================================================
    // Steps of a block. They work on the sequence and settings that the last
    // renderBlock, prepareBlock or computePosition took.

    /** Index of the first event at or after the tick, -1 when there is none. */
    int findEventIndex (double tick) const;

    /** The note events of the position's window, from the next event index on. */
    juce::MidiBuffer collectBlockEvents (int numSamples);

    /** Whether the event lies in the position's window, and its sample offset. */
    bool locateEventInBlock (const juce::MidiMessage& event, int numSamples, int& offset, bool& suppress);

    int roundToSample (double samples) const noexcept;
    bool getLoopEndSampleOffset (int numSamples, int& offset) const;

    /** Re-aim the rest of the block so that the host's loop start, or tick 0, sounds
        exactly at the sample. */
    void jumpToLoopStart (int sampleOffset, int numSamples);
    void jumpToSequenceStart (int sampleOffset, int numSamples);

    //==============================================================================
    /** The sequence tick at the start of the last block; safe from any thread. */
    float getCurrentTick() const noexcept { return currentTick.load (std::memory_order_relaxed); }

    float getLoopLength() const noexcept            { return setup->loopLength; }
    const SequencePosition& getPosition() const noexcept { return position; }
    int getNextEventIndex() const noexcept          { return nextEventIndex; }
    const juce::Array<juce::MidiMessage>& getDeferredEvents() const noexcept { return deferredEvents; }
    const HeldNoteTracker& getHeldNotes() const noexcept { return heldNotes; }

private:
    /** Everything the renderer reads that other threads may change, handed over whole. */
    struct Setup
    {
        juce::MidiMessageSequence sequence;
        float loopLength = -1;
        PlaybackSettings settings;
        int roundingMode = roundUp;
        juce::PluginHostType hostType;
        juce::uint32 sequenceVersion = 0;
    };

    /** Where a block starts, in host ticks and in sequence ticks. */
    struct BlockStart
    {
        BlockTiming timing;
        bool hostLooping = false;
        double hostTick = 0;
        double sequenceTick = 0;
        bool followsLastBlock = false;
    };

    /** Where the last block ended, so that the next one can go on from there exactly. */
    struct Continuation
    {
        bool valid = false;
        double hostTick = 0;
        double sequenceTick = 0;
    };

    template <typename Change>
    void changeSetup (Change&& change);
    void takeNewSetup() noexcept;

    bool isAbletonLive() const noexcept;
    double sequenceTickAt (double hostTick) const noexcept;
    SequencePosition positionFor (int numSamples, const juce::AudioPlayHead::CurrentPositionInfo& hostPosition) const;
    BlockStart findBlockStart (const BlockTiming& timing, const juce::AudioPlayHead::CurrentPositionInfo& hostPosition,
                               bool mayContinue) const;
    int ceilToSample (double samples) const noexcept;
    void aim (double startSample, int firstSample, double fromTick, double toTick);

    template <typename Visitor>
    void walkBlock (const BlockStart& start, int numSamples, Visitor& visitor);

    bool locate (const juce::MidiMessage& event, int numSamples, int sampleLimit, bool mayDefer, int& offset, bool& suppress);
    void collectInto (juce::MidiBuffer& destination, int numSamples, int sampleLimit, bool mayDefer,
                      bool& suppress, HeldNoteTracker* tracker);
    void playDeferredEvents (juce::MidiBuffer& midi);
    void removeDuplicates (juce::MidiBuffer& midi, int numSamples);
    void stopPlaying (juce::MidiBuffer& midi);

    //==============================================================================
    // Written under setupLock by any thread, read by the renderer through setups.
    mutable juce::CriticalSection setupLock;
    Setup latestSetup;
    TripleBuffer<Setup> setups;

    // The renderer's own state.
    const Setup* setup = nullptr;
    int nextEventIndex = -1;
    SequencePosition position;
    juce::Array<juce::MidiMessage> deferredEvents;
    std::atomic<float> currentTick { 0.0f };
    std::atomic<bool> resetPending { false };
    HeldNoteTracker heldNotes;
    juce::uint32 playedVersion = 0;
    Continuation continuation;
    juce::MidiBuffer scratch;

    JUCE_DECLARE_NON_COPYABLE (MidiMessageSequencePlayer)
};

} // namespace vesk
