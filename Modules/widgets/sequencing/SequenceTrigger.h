#pragma once

namespace vesk
{

/** One entry of a player bank's trigger table: an incoming note that selects a player. */
struct SequenceTrigger
{
    int playerIndex = 0;
    int note = 0;
    bool reportNoteOffs = false;   // a note-off of the note is reported as a trigger event too
};

/** A trigger note found in a block. */
struct TriggerEvent
{
    int playerIndex = 0;
    bool noteOn = true;            // false for a reported note-off
    int samplePosition = 0;
};

} // namespace vesk
