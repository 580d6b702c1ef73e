#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** Hands a file or web address to the desktop's opener, "xdg-open", as one
    argument: no shell reads it, and a file is never run, executable or not.
    The opener is found on PATH before anything starts, runs in a session of its
    own and is reaped at once, so it leaves no zombie in the host. */
struct DesktopOpener
{
    /** False when no opener was found or it could not be started. */
    static bool open (const juce::String& fileOrAddress);

    /** The opener's full path from PATH; empty when there is none. */
    static juce::String findOpener();
};

} // namespace kestrune
