#pragma once

#include "KestruneLookAndFeel.h"

namespace kestrune
{

/** Shares one KestruneLookAndFeel among every editor of the process.

    The first holder creates the instance and makes it JUCE's default
    look-and-feel, so every component, popup menu and alert window uses it and
    every font request reaches its typeface; later holders share it. The last
    holder to go resets JUCE's default to none, then deletes the instance.
    Holders are made and destroyed on the message thread. */
class SharedKestruneLookAndFeel
{
public:
    SharedKestruneLookAndFeel();
    ~SharedKestruneLookAndFeel();

    KestruneLookAndFeel& get() const noexcept { return lookAndFeel; }
    KestruneLookAndFeel* operator->() const noexcept { return &lookAndFeel; }

    /** The number of holders alive in the process. */
    static int getNumHolders();

private:
    KestruneLookAndFeel& lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (SharedKestruneLookAndFeel)
};

} // namespace kestrune
