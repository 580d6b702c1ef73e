#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** Hands a file or web address to the desktop's opener, "xdg-open", as one
    argument: no shell reads it, and a file is never run, executable or not.
    The opener is found on PATH before anything starts. A watcher, a small program
    of ours (editor/watcher) that lies beside the binary holding this code (the
    plug-in's library in its bundle, the application, a test program), starts it
    and follows it: nothing of the host is copied, and the watcher runs in a
    session of its own with the default signal handling and nothing blocked, as
    the opener does. The watcher reaps the opener and whatever it leaves running,
    and a thread of ours reaps the watcher: the host is left nothing to reap, even
    a host that adopts orphans. */
struct DesktopOpener
{
    /** False when no opener was found, the watcher is missing (a library copied
        without the rest of its bundle) or nothing could be started. */
    static bool open (const juce::String& fileOrAddress);

    /** Starts the opener as open does and, once it is known whether a program
        took the file, writes one byte to reportFd: '1' when the opener ended with
        status 0 or still runs after boundMs (a viewer it waits for), '0' when it
        ended otherwise or could not run. The watcher waits for it, so the caller
        never does. False, and nothing written, when no opener was found, the
        watcher is missing or nothing could be started: the caller then tells
        that no program took the file. */
    static bool start (const juce::String& fileOrAddress, int reportFd, int boundMs);

    /** The opener's full path from PATH; empty when there is none. */
    static juce::String findOpener();
};

} // namespace kestrune
