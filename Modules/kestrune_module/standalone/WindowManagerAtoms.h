#pragma once

// Xlib's connection type (its Display).
struct _XDisplay;

namespace kestrune
{

/** JUCE's X11 windows take the protocol atoms ("WM_PROTOCOLS", "WM_DELETE_WINDOW",
    "WM_STATE", ...) as a window manager leaves them on the server, and look them up
    once, when JUCE first connects. On an X server without a window manager (a
    kiosk, a virtual display) they are missing: the first window then fails with
    BadAtom, which ends the process, and a close request is never recognised.
    Both functions register them; call one before anything opens a window.
    Elsewhere they do nothing. */
struct WindowManagerAtoms
{
    /** Registers them through a connection of its own and makes JUCE connect
        while they are there, so they last as long as JUCE's connection. */
    static void registerMissing();

    /** Registers them through a connection the caller holds open; the server
        keeps them while it stays open. False without X11 or a connection. */
    static bool registerOn (_XDisplay* connection);
};

} // namespace kestrune
