/*
 * Holds a scale's name and one on/off flag per pitch class; toggleNote flips a flag and notifies
 * the registered listeners, and the default constructor delegates with twelve flags all on.
 */
#include "Scale.h"

namespace vesk
{

namespace
{
    juce::Array<bool> allPitchClasses()
    {
        juce::Array<bool> notes;
        notes.insertMultiple (0, true, 12);
        return notes;
    }
}

Scale::Scale() : Scale ("Chromatic", allPitchClasses())
{
}

Scale::Scale (const juce::String& scaleName, const juce::Array<bool>& scaleNotes)
    : name (scaleName), notes (scaleNotes)
{
}

void Scale::toggleNote (int pitchClass)
{
    // The valid range is the flag array's own size, so a scale built with fewer flags cannot
    // toggle the missing ones.
    if (! juce::isPositiveAndBelow (pitchClass, notes.size()))
        return;

    notes.set (pitchClass, ! notes[pitchClass]);
    listeners.call (&Listener::scaleChanged, *this);
}

void Scale::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void Scale::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

} // namespace vesk
