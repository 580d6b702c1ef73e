#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** A musical scale: a name and, for each pitch class counted from the tonic,
    whether it belongs to the scale. Listeners hear of every switched pitch class. */
class Scale
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        virtual void scaleChanged (Scale& scale) = 0;
    };

    /** "Chromatic": all twelve pitch classes. */
    Scale();
    Scale (const juce::String& name, const juce::Array<bool>& notes);

    const juce::String& getName() const noexcept { return name; }
    juce::Array<bool> getNotes() const { return notes; }

    /** Switches one pitch class and tells the listeners, last added first.
        An index outside the scale is ignored. */
    void toggleNote (int pitchClass);

    /** Ignores a null listener and one already registered. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    juce::String name;
    juce::Array<bool> notes;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scale)
};

} // namespace vesk
