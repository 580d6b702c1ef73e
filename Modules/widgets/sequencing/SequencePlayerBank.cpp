/*
 * Runs a small bank of sequence players on the audio thread, playing one at a time and switching
 * between them when a trigger note arrives or a selection is made from another thread. Settings
 * and the trigger table are edited under setupLock in latestSetup and published through setups,
 * which the audio thread picks up with acquire at the start of processBlock or
 * collectTriggerEvents. Player selection crosses threads through the atomic selection:
 * selectPlayer stores an index with a pending flag, and processBlock takes it once per block. On
 * every switch the bank sends all-notes-off for the held notes and tells the left player to forget
 * them, so no note hangs or is cut twice.
 */
#include "SequencePlayerBank.h"
#include "NoteEvents.h"

namespace vesk
{

namespace
{
    constexpr int numDefaultPlayers = 2;
    // Reserved for switchBuffer and passThrough up front, so that filling them on the audio thread
    // need not allocate for blocks that fit.
    constexpr size_t bufferBytes = 64 * 1024;

    // True for a note-off (status 0x8n, or 0x9n with velocity 0) on the same channel and note
    // number as the note-on.
    bool isRawNoteOffOf (const juce::MidiMessageMetadata& event, const juce::MidiMessage& noteOn) noexcept
    {
        const auto status = event.data[0];
        const auto isNoteOff = (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && event.data[2] == 0);

        return isRawNoteEvent (event) && isNoteOff
            && (status & 0x0F) == (noteOn.getRawData()[0] & 0x0F)
            && event.data[1] == noteOn.getRawData()[1];
    }
}

SequencePlayerBank::Setup SequencePlayerBank::makeDefaultSetup()
{
    Setup s;
    // Four entries, player indexes 0 to 3 on notes 24 to 27; with numDefaultPlayers at 2,
    // findTriggerIn skips the entries for players 2 and 3.
    for (int player = 0; player < 4; ++player)
        s.triggers.add ({ player, 24 + player, false });
    return s;
}

SequencePlayerBank::SequencePlayerBank()
    : latestSetup (makeDefaultSetup()),
      setups (latestSetup)
{
    createPlayers();
    // The audio thread reads the setup only through this pointer, re-pointed whenever acquire
    // reports a newer published copy.
    setup = &setups.front();
    switchBuffer.ensureSize (bufferBytes);
    passThrough.ensureSize (bufferBytes);
}

void SequencePlayerBank::createPlayers()
{
    players.clear();

    for (int i = 0; i < numDefaultPlayers; ++i)
        players.add (new MidiMessageSequencePlayer());
}

template <typename Change>
void SequencePlayerBank::changeSetup (Change&& change)
{
    // latestSetup is the editing copy, also read by findTrigger; the published copy reaches the
    // audio thread on its next acquire.
    const juce::ScopedLock lock (setupLock);
    change (latestSetup);
    setups.back() = latestSetup;
    setups.publish();
}

//==============================================================================
void SequencePlayerBank::processBlock (juce::MidiBuffer& midi, int numSamples,
                                       const juce::AudioPlayHead::CurrentPositionInfo& hostPosition,
                                       const juce::Array<TriggerEvent>* triggerEvents)
{
    if (setups.acquire())
        setup = &setups.front();

    const auto numPlayers = players.size();

    // Guards the getUnchecked calls below.
    if (! juce::isPositiveAndBelow (playedPlayer, numPlayers))
        return;

    // The selection is read once a block, so that the player whose restart is reported
    // is the one that plays; one made meanwhile (from a wrap listener, say) waits for the next.
    const auto taken = takeSelection();
    const auto selected = taken.pendingAllNotesOff != 0;
    int wrapOffset = 0;

    // Prepared before leavePlayer, so a pending selection's player is the one whose wrap is
    // reported this block.
    if (players.getUnchecked (selected ? taken.player : playedPlayer)->prepareBlock (numSamples, hostPosition, wrapOffset))
        callListeners ([&] (Listener& l) { l.sequenceWrapped (*this, midi, wrapOffset); });

    if (selected)
    {
        heldNotes.sendAllNotesOff (midi, 0);
        leavePlayer (taken.player);
    }

    // Only the first trigger counts per block, whether a note-on or a reported note-off.
    TriggerEvent first;
    bool triggered = false;

    if (triggerEvents != nullptr)
    {
        for (const auto& event : *triggerEvents)
        {
            if (juce::isPositiveAndBelow (event.playerIndex, numPlayers))
            {
                first = event;
                triggered = true;
                break;
            }
        }
    }
    else
    {
        // Strips the trigger notes from midi, leaving only passed-through events in it, and snaps
        // note-ons to the beat.
        takeTriggerNotes (midi, numSamples, BlockTiming::compute (setup->settings, numSamples, hostPosition),
                          [&] (const TriggerEvent& event)
                          {
                              if (! std::exchange (triggered, true))
                                  first = event;
                          });
    }

    // A trigger for the player already playing changes nothing.
    if (triggered && first.playerIndex != playedPlayer)
    {
        const auto switchSample = first.samplePosition;
        heldNotes.sendAllNotesOff (midi, switchSample);
        leavePlayer (first.playerIndex);

        // A selection from another thread that is still waiting is the later choice.
        auto expected = selection.load();

        // Records the trigger's player, now playedPlayer, as current without a pending flag;
        // compare_exchange_weak reloads expected on failure, and the loop gives up once a pending
        // selection appears, leaving that one for the next block.
        while (expected.pendingAllNotesOff == 0
               && ! selection.compare_exchange_weak (expected, Selection { playedPlayer, 0 }))
        {
        }

        switchBuffer.clear();
        // The new player renders the whole block, but only its events from the switch sample on
        // are kept, after the note-offs sent there.
        players.getUnchecked (playedPlayer)->renderBlock (switchBuffer, numSamples, hostPosition);

        for (const auto event : switchBuffer)
            if (event.samplePosition >= switchSample)
                midi.addEvent (event.data, event.numBytes, event.samplePosition);

        callListeners ([&] (Listener& l) { l.currentPlayerChanged (*this); });
    }
    else
    {
        players.getUnchecked (playedPlayer)->renderBlock (midi, numSamples, hostPosition);
    }

    if (hostPosition.isPlaying)
    {
        // While playing, note-ons and note-offs in the outgoing block update the held-note set for
        // later all-notes-off.
        heldNotes.trackBuffer (midi);
    }
    else
    {
        // Notes the block already ends need no second note-off.
        for (const auto event : midi)
            if (isRawNoteEvent (event) && event.getMessage().isNoteOff())
                heldNotes.trackEvent (event.getMessage());

        heldNotes.sendAllNotesOff (midi, 0);
    }
}

SequencePlayerBank::Selection SequencePlayerBank::takeSelection() noexcept
{
    // Clears the pending flag while keeping the player, and returns the value as read, so the
    // caller sees whether a selection was waiting; a failed exchange reloads taken and retries.
    auto taken = selection.load();

    while (taken.pendingAllNotesOff != 0
           && ! selection.compare_exchange_weak (taken, Selection { taken.player, 0 }))
    {
    }

    return taken;
}

void SequencePlayerBank::leavePlayer (int index)
{
    // The bank has just switched off what the player left sounding: the player must
    // not switch those notes off again later, over a note that passed through.
    auto* left = players.getUnchecked (playedPlayer);
    left->forgetHeldNotes();

    // One that is switched away from starts afresh when it is selected again.
    if (index != playedPlayer)
        left->reset();

    playedPlayer = index;
}

juce::Array<TriggerEvent> SequencePlayerBank::collectTriggerEvents (juce::MidiBuffer& midi, int numSamples, const BlockTiming& timing)
{
    // Same setup refresh as processBlock, for callers that collect triggers before rendering.
    if (setups.acquire())
        setup = &setups.front();

    juce::Array<TriggerEvent> result;
    takeTriggerNotes (midi, numSamples, timing, [&] (const TriggerEvent& event) { result.add (event); });
    return result;
}

template <typename TriggerFound>
void SequencePlayerBank::takeTriggerNotes (juce::MidiBuffer& midi, int numSamples, const BlockTiming& timing, TriggerFound&& found)
{
    // Events are gathered into passThrough and copied back after the walk, as midi cannot be
    // edited while it is iterated.
    passThrough.clear();
    int index = 0;

    for (const auto event : midi)
    {
        // The event's position in buffer order, which snapNoteOn compares with the note-offs'
        // positions.
        const auto eventIndex = index++;

        if (! isRawNoteEvent (event))
        {
            passThrough.addEvent (event.data, event.numBytes, event.samplePosition);
            continue;
        }

        const auto m = event.getMessage();
        auto sample = event.samplePosition;
        SequenceTrigger trigger;
        const auto isTrigger = findTriggerIn (setup->triggers, players.size(), m.getNoteNumber(), trigger);

        if (m.isNoteOn())
        {
            // Every note-on is snapped, trigger or not, so passed-through notes land on the same
            // beat grid.
            sample = snapNoteOn (midi, eventIndex, m, sample, numSamples, timing);

            if (isTrigger)
                found (TriggerEvent { trigger.playerIndex, true, sample });
            else
                passThrough.addEvent (m, sample);
        }
        else if (isTrigger)
        {
            // Trigger note-offs never pass through; they are reported only for entries asking for
            // them.
            if (trigger.reportNoteOffs)
                found (TriggerEvent { trigger.playerIndex, false, sample });
        }
        else
        {
            passThrough.addEvent (m, sample);
        }
    }

    midi.clear();
    midi.addEvents (passThrough, 0, -1, 0);
}

int SequencePlayerBank::snapNoteOn (const juce::MidiBuffer& midi, int eventIndex, const juce::MidiMessage& noteOn,
                                    int sample, int numSamples, const BlockTiming& timing)
{
    const auto snapped = timing.snapSampleToBeat (sample, numSamples);

    // An unsnapped note keeps its place without the scan below.
    if (snapped == sample)
        return sample;

    // Never across a note-off of the same channel and note: a note moved past its own
    // end would hang, one moved before the previous note's end would be cut at once.
    int index = 0;

    for (const auto other : midi)
    {
        const auto otherIndex = index++;

        if (! isRawNoteOffOf (other, noteOn))
            continue;

        // For example, a note-on at sample 100 snapped to 120 with a later note-off of its key at
        // 110 crosses forward, so it stays at 100.
        const auto crossesForward = snapped > sample && otherIndex > eventIndex && other.samplePosition <= snapped;
        const auto crossesBack = snapped < sample && otherIndex < eventIndex && other.samplePosition > snapped;

        if (crossesForward || crossesBack)
            return sample;
    }

    return snapped;
}

bool SequencePlayerBank::findTriggerIn (const juce::Array<SequenceTrigger>& table, int numPlayers, int note, SequenceTrigger& result)
{
    // The first matching entry wins, so a note listed twice triggers only its first player.
    for (const auto& entry : table)
    {
        // An entry for a player the bank does not have is no trigger.
        if (entry.note == note && juce::isPositiveAndBelow (entry.playerIndex, numPlayers))
        {
            result = entry;
            return true;
        }
    }

    return false;
}

bool SequencePlayerBank::findTrigger (int note, SequenceTrigger& result) const
{
    const juce::ScopedLock lock (setupLock);
    return findTriggerIn (latestSetup.triggers, players.size(), note, result);
}

void SequencePlayerBank::setTriggers (juce::Array<SequenceTrigger> newTriggers)
{
    changeSetup ([&] (Setup& s) { s.triggers = std::move (newTriggers); });
}

//==============================================================================
void SequencePlayerBank::selectPlayer (int index)
{
    // An out-of-range index is ignored, so selection always holds a valid player.
    if (! juce::isPositiveAndBelow (index, players.size()))
        return;

    // The pending flag makes the next processBlock send all-notes-off at sample 0 and switch.
    selection.store (Selection { index, 1 });
    callListeners ([&] (Listener& l) { l.currentPlayerChanged (*this); });
}

// Reports the selected player, which may still be waiting for the next block to play.
int SequencePlayerBank::getCurrentPlayerIndex() const noexcept  { return selection.load().player; }
int SequencePlayerBank::getNumPlayers() const noexcept          { return players.size(); }

float SequencePlayerBank::getCurrentTick() const
{
    // OwnedArray's operator[] gives nullptr for an out-of-range index, so a missing player reads
    // as tick 0.
    if (auto* player = players[getCurrentPlayerIndex()])
        return player->getCurrentTick();

    return 0.0f;
}

juce::MidiMessageSequence SequencePlayerBank::getSequence (int index) const
{
    // A negative index means the current player.
    if (auto* player = players[index < 0 ? getCurrentPlayerIndex() : index])
        return player->getSequence();

    return {};
}

void SequencePlayerBank::setSequence (juce::MidiMessageSequence newSequence)
{
    setSequence (getCurrentPlayerIndex(), std::move (newSequence));
}

void SequencePlayerBank::setSequence (int index, juce::MidiMessageSequence newSequence)
{
    if (auto* player = players[index])
        player->setSequence (std::move (newSequence));
}

void SequencePlayerBank::setSampleRate (double newSampleRate)
{
    // Players get the rate directly; the setup copy reaches the audio thread's block timing
    // through publish.
    for (auto* player : players)
        player->setSampleRate (newSampleRate);

    changeSetup ([=] (Setup& s) { s.settings.setSampleRate (newSampleRate); });
}

//==============================================================================
void SequencePlayerBank::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void SequencePlayerBank::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

template <typename Call>
void SequencePlayerBank::callListeners (Call&& call)
{
    // Last added first; a callback that removes listeners shortens the walk.
    for (int i = listeners.size(); --i >= 0;)
    {
        call (*listeners.getUnchecked (i));
        // Clamping keeps i within range when the callback removed listeners, so the next decrement
        // reads a valid index.
        i = juce::jmin (i, listeners.size());
    }
}

} // namespace vesk
