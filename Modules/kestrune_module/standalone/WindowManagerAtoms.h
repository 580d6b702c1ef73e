#pragma once

namespace kestrune
{

/** JUCE's X11 windows take the protocol atoms ("WM_PROTOCOLS", "WM_DELETE_WINDOW",
    "WM_STATE", ...) as a window manager leaves them on the server, and look them up
    once, when JUCE first connects. On an X server without a window manager (a
    kiosk, a virtual display) they are missing: the first window then fails with
    BadAtom, which ends the process, and a close request is never recognised.
    registerMissing() registers them and makes JUCE connect while they are there;
    call it before anything opens a window. Elsewhere it does nothing. */
struct WindowManagerAtoms
{
    static void registerMissing();
};

} // namespace kestrune
