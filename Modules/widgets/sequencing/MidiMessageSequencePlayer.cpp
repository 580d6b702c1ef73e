/*
 * Plays a MIDI sequence in a loop in step with a host's transport, one audio block at a time.
 * Setters change latestSetup under setupLock and publish a copy; computePosition, prepareBlock and
 * renderBlock first pick up the newest copy and then read only through setup. walkBlock splits
 * each block into pieces at host loop jumps and pattern restarts and hands them to a visitor:
 * renderBlock's Renderer collects and emits events, tracks held notes and records where to
 * continue, while prepareBlock's finder only looks for the first restart. Events past a block's
 * end wait in deferredEvents for the next block.
 */
#include "MidiMessageSequencePlayer.h"
#include "NoteEvents.h"
#include "TickConversion.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk
{

namespace
{
    // Distances that miss a whole sample only by rounding noise count as that sample,
    // so that block edges falling exactly on an event neither delay it nor split it.
    constexpr double sampleTolerance = 1.0e-7;

    int toSampleOffset (double samples) noexcept
    {
        // The clamp keeps the cast within int range; converting a larger double to int is
        // undefined.
        return (int) juce::jlimit (-1.0e9, 1.0e9, samples);
    }
}

//==============================================================================
MidiMessageSequencePlayer::MidiMessageSequencePlayer()
    : setups (latestSetup)
{
    // setup must point at a published copy before any block is processed.
    setup = &setups.front();
    // locate never lets deferredEvents grow past maxDeferredEvents, so its storage is taken here
    // once; scratch is pre-sized for the rebuild in removeDuplicates.
    deferredEvents.ensureStorageAllocated (maxDeferredEvents);
    scratch.ensureSize ((size_t) scratchBytes);
}

MidiMessageSequencePlayer::~MidiMessageSequencePlayer() = default;

template <typename Change>
void MidiMessageSequencePlayer::changeSetup (Change&& change)
{
    // The whole master copy is written into setups.back() and published; getSequence and
    // getRoundingMode read latestSetup under the same lock.
    const juce::ScopedLock lock (setupLock);
    change (latestSetup);
    setups.back() = latestSetup;
    setups.publish();
}

void MidiMessageSequencePlayer::takeNewSetup() noexcept
{
    // Without a newly published setup, setup keeps pointing at the one already in use.
    if (setups.acquire())
        setup = &setups.front();
}

void MidiMessageSequencePlayer::setSequence (juce::MidiMessageSequence newSequence)
{
    changeSetup ([&] (Setup& s)
    {
        s.sequence = std::move (newSequence);
        // The loop length follows the sequence's last timestamp; the new version makes the next
        // renderBlock send note-offs for held notes and drop its continuation.
        s.loopLength = (float) truncateTicks (s.sequence.getEndTime());
        ++s.sequenceVersion;
    });
}

juce::MidiMessageSequence MidiMessageSequencePlayer::getSequence() const
{
    const juce::ScopedLock lock (setupLock);
    return latestSetup.sequence;
}

void MidiMessageSequencePlayer::setSampleRate (double newSampleRate)
{
    changeSetup ([=] (Setup& s) { s.settings.setSampleRate (newSampleRate); });
}

void MidiMessageSequencePlayer::setRoundingMode (int newMode)
{
    changeSetup ([=] (Setup& s) { s.roundingMode = newMode; });
}

int MidiMessageSequencePlayer::getRoundingMode() const
{
    const juce::ScopedLock lock (setupLock);
    return latestSetup.roundingMode;
}

void MidiMessageSequencePlayer::setHostType (juce::PluginHostType::HostType newType)
{
    changeSetup ([=] (Setup& s) { s.hostType.type = newType; });
}

void MidiMessageSequencePlayer::reset()
{
    // Only flags the reset; renderBlock consumes it and clears the waiting list and event index
    // itself.
    resetPending.store (true);
}

void MidiMessageSequencePlayer::forgetHeldNotes() noexcept
{
    // Drops the record without sending note-offs, so notes still sounding get none from
    // stopPlaying or a jump.
    heldNotes.clear();
}

//==============================================================================
bool MidiMessageSequencePlayer::isAbletonLive() const noexcept
{
    return setup->hostType.isAbletonLive();
}

double MidiMessageSequencePlayer::sequenceTickAt (double hostTick) const noexcept
{
    const double loopLength = setup->loopLength;

    // With a loop shorter than one tick every position maps to tick 0. Example: loop length 3840
    // and host tick 9000 give sequence tick 1320; host tick -50 stays -50.
    if (loopLength < 1)
        return 0;

    // Before host position 0 the sequence has not started yet.
    return hostTick < 0 ? hostTick : std::fmod (hostTick, loopLength);
}

SequencePosition MidiMessageSequencePlayer::positionFor (int numSamples, const juce::AudioPlayHead::CurrentPositionInfo& hostPosition) const
{
    SequencePosition p;
    p.hostPosition = hostPosition;
    p.timing = BlockTiming::compute (setup->settings, numSamples, hostPosition);
    // Wrapped sequence ticks of the block's edges; endTick is below tick when the pattern restarts
    // inside the block.
    p.tick = sequenceTickAt (p.timing.startTick);
    p.endTick = sequenceTickAt (p.timing.endTick);
    return p;
}

SequencePosition MidiMessageSequencePlayer::computePosition (int numSamples, const juce::AudioPlayHead::CurrentPositionInfo& hostPosition)
{
    takeNewSetup();
    auto p = positionFor (numSamples, hostPosition);
    // Stored relaxed; nothing else is synchronised through this value.
    currentTick.store ((float) p.tick, std::memory_order_relaxed);
    return p;
}

MidiMessageSequencePlayer::BlockStart MidiMessageSequencePlayer::findBlockStart (const BlockTiming& timing,
                                                                                 const juce::AudioPlayHead::CurrentPositionInfo& hostPosition,
                                                                                 bool mayContinue) const
{
    BlockStart start;
    start.timing = timing;
    start.hostLooping = hostPosition.isLooping;
    start.hostTick = timing.startTick;
    start.sequenceTick = sequenceTickAt (timing.startTick);

    // A host position within a tick (or two samples) of where the last block ended is
    // the same place: going on from there exactly neither repeats nor skips an event
    // at the boundary.
    const auto tolerance = juce::jmax (1.0, 2.0 * timing.ticksPerSample);

    // Computed even when continuing is not allowed, so renderBlock can tell a host jump from a
    // reset. At 25 samples per tick two samples are 0.08 ticks, so the 1-tick floor applies.
    start.followsLastBlock = continuation.valid && std::abs (timing.startTick - continuation.hostTick) <= tolerance;

    if (mayContinue && start.followsLastBlock)
    {
        start.hostTick = continuation.hostTick;
        // The stored sequence tick equals loopLength when the last block ended right on a restart;
        // the clamp keeps it inside the pattern.
        start.sequenceTick = juce::jmin (continuation.sequenceTick, (double) setup->loopLength);
    }

    return start;
}

bool MidiMessageSequencePlayer::prepareBlock (int numSamples, const juce::AudioPlayHead::CurrentPositionInfo& hostPosition, int& wrapOffset)
{
    takeNewSetup();
    position = positionFor (numSamples, hostPosition);

    // The same conditions under which renderBlock stops playing instead of walking the block.
    if (! hostPosition.isPlaying || numSamples <= 0 || setup->sequence.getNumEvents() == 0
         || setup->loopLength < 1 || ! position.timing.isUsable())
        return false;

    // Continue from the stored position only when no reset waits and the sequence is the one last
    // played.
    const auto mayContinue = ! resetPending.load() && setup->sequenceVersion == playedVersion;

    struct RestartFinder
    {
        // This visitor plays nothing: pieces are ignored, host jumps are walked through, and the
        // first restart is recorded and ends the walk.
        void piece (MidiMessageSequencePlayer&, int, double, double, double, int, bool) {}
        bool restart (int sample)  { found = true; restartSample = sample; return false; }
        bool hostJump (int)        { return true; }
        void end (double, double)  {}

        bool found = false;
        int restartSample = 0;
    } finder;

    // The finder's end does nothing, so continuation is left for renderBlock; position, though,
    // has been overwritten above.
    walkBlock (findBlockStart (position.timing, hostPosition, mayContinue), numSamples, finder);

    if (finder.found)
        wrapOffset = finder.restartSample;

    return finder.found;
}

//==============================================================================
template <typename Visitor>
void MidiMessageSequencePlayer::walkBlock (const BlockStart& start, int numSamples, Visitor& visitor)
{
    const auto& t = start.timing;
    const double loopLength = setup->loopLength;
    // Host jumps are modelled only for a loop at least one sample long and outside Ableton Live;
    // for Live, locate drops note-ons past the loop end.
    const bool hostJumps = start.hostLooping && ! isAbletonLive()
                            && (t.loopEndTick - t.loopStartTick) * t.samplesPerTick >= 1.0;

    int segmentSample = 0;
    double segmentAnchor = 0;   // where the segment's first tick sounds, between samples
    double hostTick = start.hostTick;
    double sequenceTick = start.sequenceTick;
    double segmentEnd = t.endTick;

    // Each turn plays one stretch of the host's timeline; a loop jump starts the next.
    for (int segment = 0; segment <= numSamples + 1; ++segment)
    {
        // jumpSample stays -1 when this stretch runs to the block end. The outer loop's bound caps
        // the jumps, since a jump may land on the sample of the one before it.
        int jumpSample = -1;
        double jumpAnchor = 0;

        if (hostJumps && hostTick <= t.loopEndTick && t.loopEndTick < segmentEnd)
        {
            // The fractional sample of the host's loop end: 100 ticks ahead at 25 samples per tick
            // from an anchor of 0 is sample 2500.
            jumpAnchor = segmentAnchor + (t.loopEndTick - hostTick) * t.samplesPerTick;
            auto o = roundToSample (jumpAnchor);

            // A loop end rounding onto the block's end is moved onto its last sample so the jump
            // still happens in this block.
            if (o == numSamples)
                --o;

            // A jump rounding before the segment's own start is ignored and the stretch runs to
            // the block end.
            if (o >= segmentSample && o < numSamples)
            {
                jumpSample = o;
                segmentEnd = t.loopEndTick;
            }
        }

        const auto endsBlock = jumpSample < 0;
        const auto sampleLimit = endsBlock ? numSamples : jumpSample;
        auto remaining = segmentEnd - hostTick;
        auto pieceSample = segmentSample;
        auto pieceAnchor = segmentAnchor;

        // Each turn plays up to the sequence end or the end of the stretch.
        for (;;)
        {
            // The rest of the stretch fits before the pattern's end, or just reaches it, so it is
            // one piece.
            if (sequenceTick + remaining <= loopLength)
            {
                visitor.piece (*this, pieceSample, pieceAnchor, sequenceTick, sequenceTick + remaining, sampleLimit, endsBlock);
                sequenceTick += remaining;
                hostTick += remaining;
                break;
            }

            const auto toEnd = loopLength - sequenceTick;
            const auto restartAnchor = pieceAnchor + toEnd * t.samplesPerTick;
            // Ceiled whatever the rounding mode, so the restart is the first sample at or after
            // the pattern end.
            const auto restart = ceilToSample (restartAnchor);

            // The loopLength + 1 upper bounds below let locate's half-open range take events
            // stamped exactly at loopLength.
            if (restart >= sampleLimit)
            {
                if (endsBlock)
                {
                    // The restart falls on the block end: the next block begins with it.
                    visitor.piece (*this, pieceSample, pieceAnchor, sequenceTick, loopLength, numSamples, true);
                    // Storing loopLength as the sequence tick makes the next block begin with the
                    // restart at its first sample.
                    visitor.end (hostTick + toEnd, loopLength);
                    return;
                }

                // Whatever is left before the host's jump collapses onto the jump sample.
                visitor.piece (*this, pieceSample, pieceAnchor, sequenceTick, loopLength + 1, sampleLimit, false);
                break;
            }

            // The pattern's last events (those at its end included), then its restart.
            visitor.piece (*this, pieceSample, pieceAnchor, sequenceTick, loopLength + 1, restart, false);

            // A false return ends the walk here; prepareBlock's finder uses it to stop at the
            // first restart.
            if (! visitor.restart (restart))
                return;

            // The stretch goes on from tick 0 of the pattern, anchored at the restart's exact
            // fractional sample.
            remaining -= toEnd;
            hostTick += toEnd;
            sequenceTick = 0;
            pieceSample = restart;
            pieceAnchor = restartAnchor;
        }

        if (endsBlock)
        {
            visitor.end (hostTick, sequenceTick);
            return;
        }

        if (! visitor.hostJump (jumpSample))
            return;

        segmentSample = jumpSample;
        segmentAnchor = jumpAnchor;
        // After the jump the host is at its loop start, mapped back into the pattern.
        hostTick = t.loopStartTick;
        sequenceTick = sequenceTickAt (hostTick);
        // The new stretch covers the samples left after the jump: with 512 samples and a jump
        // anchor of 300.4, 211.6 samples' worth of ticks.
        segmentEnd = hostTick + (numSamples - jumpAnchor) * t.ticksPerSample;
    }
}

//==============================================================================
void MidiMessageSequencePlayer::renderBlock (juce::MidiBuffer& midi, int numSamples,
                                             const juce::AudioPlayHead::CurrentPositionInfo& hostPosition)
{
    takeNewSetup();

    // After a reset the block starts from the host's position, but a host that jumped
    // meanwhile still counts as a jump.
    const auto startsAfresh = resetPending.exchange (false);

    if (startsAfresh)
    {
        // The waiting list and event index belong to the old position; held notes stay tracked so
        // a jump can still silence them.
        deferredEvents.clearQuick();
        nextEventIndex = -1;
    }

    // A new sequence silences everything and drops the continuation, even for an empty block.
    if (setup->sequenceVersion != playedVersion)
    {
        playedVersion = setup->sequenceVersion;
        stopPlaying (midi);
    }

    if (numSamples <= 0)
        return;

    position = positionFor (numSamples, hostPosition);

    if (! hostPosition.isPlaying || setup->sequence.getNumEvents() == 0
         || setup->loopLength < 1 || ! position.timing.isUsable())
    {
        stopPlaying (midi);
        return;
    }

    const auto start = findBlockStart (position.timing, hostPosition, ! startsAfresh);

    // With no valid continuation, as on the first block or after stopPlaying, nothing is flushed.
    if (continuation.valid && ! start.followsLastBlock)
    {
        // The host jumped: what the last block left sounding or waiting belongs elsewhere.
        heldNotes.sendAllNotesOff (midi, 0);
        deferredEvents.clearQuick();
    }

    // Events deferred by the last block's end play at sample 0, before this block's own events.
    playDeferredEvents (midi);

    position.tick = start.sequenceTick;
    currentTick.store ((float) start.sequenceTick, std::memory_order_relaxed);

    struct Renderer
    {
        void piece (MidiMessageSequencePlayer&, int firstSample, double startSample, double fromTick, double toTick,
                    int sampleLimit, bool mayDefer)
        {
            // suppress lives in the renderer, so once locate sets it, collectInto adds no further
            // note events for the rest of this block.
            player.aim (startSample, firstSample, fromTick, toTick);
            player.collectInto (midi, numSamples, sampleLimit, mayDefer, suppress, &player.heldNotes);
        }

        // A restart and a host jump both silence every held note at that sample and let the walk
        // go on.
        bool restart (int sample)   { player.heldNotes.sendAllNotesOff (midi, sample); return true; }
        bool hostJump (int sample)  { player.heldNotes.sendAllNotesOff (midi, sample); return true; }
        // Only a walk that reaches the block end stores a continuation.
        void end (double hostTick, double sequenceTick) { player.continuation = { true, hostTick, sequenceTick }; }

        MidiMessageSequencePlayer& player;
        juce::MidiBuffer& midi;
        int numSamples;
        bool suppress = false;
    } renderer { *this, midi, numSamples };

    walkBlock (start, numSamples, renderer);
    // The finished buffer is filtered so each kind of note event appears once per sample.
    removeDuplicates (midi, numSamples);
}

void MidiMessageSequencePlayer::stopPlaying (juce::MidiBuffer& midi)
{
    heldNotes.sendAllNotesOff (midi, 0);
    deferredEvents.clearQuick();
    nextEventIndex = -1;
    // An invalid continuation makes the next block start from the host position without counting
    // as a jump.
    continuation.valid = false;
}

void MidiMessageSequencePlayer::playDeferredEvents (juce::MidiBuffer& midi)
{
    for (const auto& m : deferredEvents)
    {
        if (isNoteEvent (m))
        {
            midi.addEvent (m, 0);
            // Tracked so that a later restart, jump or stop silences them.
            heldNotes.trackEvent (m);
        }
    }

    deferredEvents.clearQuick();
}

void MidiMessageSequencePlayer::removeDuplicates (juce::MidiBuffer& midi, int numSamples)
{
    // Note events already taken at the current sample: (channel, note, is note-on).
    std::array<int, 512> taken;
    size_t numTaken = 0;
    int takenSample = -1;

    scratch.clear();

    for (const auto event : midi)
    {
        const auto sample = event.samplePosition;

        // Events outside the block are dropped from the buffer entirely.
        if (sample < 0 || sample >= numSamples)
            continue;

        // MidiBuffer iterates in sample order, so resetting the list when the sample changes is
        // enough.
        if (sample != takenSample)
        {
            takenSample = sample;
            numTaken = 0;
        }

        if (isRawNoteEvent (event))
        {
            // A note-on with velocity 0 counts as a note-off, so it is kept apart from a real
            // note-on of the same key.
            const auto isNoteOn = (event.data[0] & 0xF0) == 0x90 && event.data[2] != 0;
            // Example: channel index 0, note 60, note-on gives (0 * 256 + 60) * 2 + 1 = 121.
            const auto key = ((event.data[0] & 0x0F) * 256 + event.data[1]) * 2 + (isNoteOn ? 1 : 0);

            if (std::find (taken.begin(), taken.begin() + (long) numTaken, key) != taken.begin() + (long) numTaken)
                continue;

            // Past 512 distinct keys at one sample, further events are kept unchecked.
            if (numTaken < taken.size())
                taken[numTaken++] = key;
        }

        scratch.addEvent (event.data, event.numBytes, sample);
    }

    // The buffer is rebuilt from scratch, whose storage was sized in the constructor.
    midi.clear();
    midi.addEvents (scratch, 0, -1, 0);
}

//==============================================================================
int MidiMessageSequencePlayer::findEventIndex (double tick) const
{
    const auto& sequence = setup->sequence;
    // Binary search of the time-ordered sequence for the first event at or after tick; -1 when
    // every event is earlier.
    const auto found = std::lower_bound (sequence.begin(), sequence.end(), tick,
                                         [] (const juce::MidiMessageSequence::MidiEventHolder* holder, double t)
                                         {
                                             return holder->message.getTimeStamp() < t;
                                         });

    return found == sequence.end() ? -1 : (int) (found - sequence.begin());
}

void MidiMessageSequencePlayer::aim (double startSample, int firstSample, double fromTick, double toTick)
{
    position.tick = fromTick;
    position.endTick = toTick;
    // startSample is the fractional sample where fromTick sounds; firstSample is the earliest
    // whole sample an event may land on.
    position.startSample = startSample;
    position.firstSample = firstSample;
    // Negative ticks come from host positions before 0; the search then starts from the first
    // event.
    nextEventIndex = findEventIndex (juce::jmax (0.0, fromTick));
}

bool MidiMessageSequencePlayer::locate (const juce::MidiMessage& event, int numSamples, int sampleLimit, bool mayDefer,
                                        int& offset, bool& suppress)
{
    const auto t = event.getTimeStamp();
    const auto p = position.tick;
    const auto q = position.endTick;
    const double loopLength = setup->loopLength;
    double distance = 0;

    // A plain range [p, q) when p <= q; otherwise it runs from p past the pattern end and on from
    // 0 to q.
    if (p <= q)
    {
        if (! (p <= t && t < q))
            return false;

        distance = t - p;
    }
    else if (p <= t && t < loopLength + q)
    {
        distance = t - p;
    }
    else if (0 <= t && t < q)
    {
        // Example: p 3700, q 100, loop 3840: an event at tick 50 lies 190 ticks after p.
        distance = t - p + loopLength;
    }
    else
    {
        return false;
    }

    offset = roundToSample (position.startSample + distance * position.timing.samplesPerTick);

    const auto& host = position.hostPosition;

    // In Live, when the looping host crosses its loop end within this block, a note-on landing at
    // or after the loop end is suppressed.
    if (isAbletonLive() && host.isLooping && host.ppqPosition < host.ppqLoopEnd
         && offset * position.timing.quarterNotesPerSample + host.ppqPosition >= host.ppqLoopEnd
         && event.isNoteOn())
        suppress = true;

    // No event lands before the piece's first sample.
    offset = juce::jmax (position.firstSample, offset);

    if (! mayDefer)
    {
        // Without deferral, later events collapse onto the sample limit, which is the restart or
        // jump sample.
        offset = juce::jmin (offset, sampleLimit);
    }
    else if (offset >= numSamples && ! suppress)
    {
        // Offset numSamples marks the event as not for this block; collectInto then skips adding
        // it.
        offset = numSamples;

        // Only note events are ever played from the waiting list.
        if (isNoteEvent (event))
        {
            // With the waiting list full, the event plays on the block's last sample instead of
            // being lost.
            if (deferredEvents.size() < maxDeferredEvents)
                deferredEvents.add (event);
            else
                offset = numSamples - 1;
        }
    }

    return true;
}

bool MidiMessageSequencePlayer::locateEventInBlock (const juce::MidiMessage& event, int numSamples, int& offset, bool& suppress)
{
    return locate (event, numSamples, numSamples, true, offset, suppress);
}

void MidiMessageSequencePlayer::collectInto (juce::MidiBuffer& destination, int numSamples, int sampleLimit, bool mayDefer,
                                             bool& suppress, HeldNoteTracker* tracker)
{
    const auto& sequence = setup->sequence;
    const auto numEvents = sequence.getNumEvents();

    // No event ahead: nothing to play.
    if (! juce::isPositiveAndBelow (nextEventIndex, numEvents))
        return;

    const auto start = nextEventIndex;

    for (;;)
    {
        const auto& m = sequence.getEventPointer (nextEventIndex)->message;
        int offset = 0;

        // Events are time-ordered, so the first one outside the range ends the scan.
        if (! locate (m, numSamples, sampleLimit, mayDefer, offset, suppress))
            break;

        if (isNoteEvent (m) && ! suppress && offset < numSamples)
        {
            destination.addEvent (m, offset);

            if (tracker != nullptr)
                tracker->trackEvent (m);
        }

        // The index wraps, so a range running past the pattern end goes on with the first events;
        // stopping once it comes back round visits each event at most once.
        nextEventIndex = (nextEventIndex + 1) % numEvents;

        if (nextEventIndex == start)
            break;
    }
}

juce::MidiBuffer MidiMessageSequencePlayer::collectBlockEvents (int numSamples)
{
    juce::MidiBuffer result;
    bool suppress = false;
    // Uses the range last set by aim, with no held-note tracking and a suppress flag of its own.
    collectInto (result, numSamples, numSamples, true, suppress, nullptr);
    return result;
}

int MidiMessageSequencePlayer::roundToSample (double samples) const noexcept
{
    switch (setup->roundingMode)
    {
        // Example with roundUp: 100.00000005 samples lies within tolerance of 100 and gives 100,
        // not 101.
        case roundUp:   return toSampleOffset (std::ceil (samples - sampleTolerance));
        case roundDown: return toSampleOffset (std::floor (samples + sampleTolerance));
        // The nearest sample for any other mode value.
        default:        return juce::roundToInt (juce::jlimit (-1.0e9, 1.0e9, samples));
    }
}

int MidiMessageSequencePlayer::ceilToSample (double samples) const noexcept
{
    return toSampleOffset (std::ceil (samples - sampleTolerance));
}

bool MidiMessageSequencePlayer::getLoopEndSampleOffset (int numSamples, int& offset) const
{
    const auto& host = position.hostPosition;
    const auto& t = position.timing;

    // False when the host is already past its loop end or the block does not reach it.
    if (host.ppqPosition > host.ppqLoopEnd || ! t.loopEndInBlock)
        return false;

    auto o = roundToSample ((t.loopEndTick - t.startTick) * t.samplesPerTick);

    // A loop end at the block's end is reported as its last sample.
    if (o == numSamples)
        --o;

    if (o >= numSamples)
        return false;

    offset = o;
    return true;
}

void MidiMessageSequencePlayer::jumpToLoopStart (int sampleOffset, int numSamples)
{
    const auto& t = position.timing;
    const auto loopStart = sequenceTickAt (t.loopStartTick);
    // Aims from the host's loop start at sampleOffset over the block's remaining samples, both
    // ends mapped into the pattern.
    aim (sampleOffset, sampleOffset, loopStart, sequenceTickAt (t.loopStartTick + (numSamples - sampleOffset) * t.ticksPerSample));
}

void MidiMessageSequencePlayer::jumpToSequenceStart (int sampleOffset, int numSamples)
{
    // The same for a restart of the pattern at tick 0.
    aim (sampleOffset, sampleOffset, 0.0, sequenceTickAt ((numSamples - sampleOffset) * position.timing.ticksPerSample));
}

} // namespace vesk
