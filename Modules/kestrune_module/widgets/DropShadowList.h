#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune
{

/** The soft shadow that lifts the editor's controls off the background. */
juce::DropShadow makeDefaultDropShadow();

/** Owns the default drop shadows of a group of components. Each shadow follows
    its component's bounds and visibility inside the component's parent; clearing
    or destroying the list removes every shadow. */
class DropShadowList
{
public:
    DropShadowList() = default;

    /** Gives the component a default shadow. */
    void add (juce::Component& component);

    void clear();

    int size() const noexcept { return shadowers.size(); }

private:
    juce::OwnedArray<juce::DropShadower> shadowers;

    JUCE_DECLARE_NON_COPYABLE (DropShadowList)
};

} // namespace kestrune
