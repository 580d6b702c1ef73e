/*
 * Keeps one owned drop shadower per added component, all with the default shadow; clearing deletes
 * them.
 */
#include "DropShadowList.h"

namespace kestrune
{

juce::DropShadow makeDefaultDropShadow()
{
    return { juce::Colour (0x3a000000), 4, { 0, 1 } };
}

void DropShadowList::add (juce::Component& component)
{
    shadowers.add (new juce::DropShadower (makeDefaultDropShadow()))->setOwner (&component);
}

void DropShadowList::clear()
{
    shadowers.clear();
}

} // namespace kestrune
