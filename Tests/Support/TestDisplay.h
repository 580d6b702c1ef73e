#pragma once

namespace kestrune::test
{

/** Opens the test process's own connection to the X display, if there is one, and
    registers the window-manager atoms JUCE asks for through it, as the application
    does (WindowManagerAtoms): a bare X server without a window manager lacks them.
    Call before JUCE starts. The connection stays open until the process ends, so
    the server keeps the atoms. */
void prepareTestDisplay();

/** Moves the X pointer to a screen position through the test's own connection, so
    that JUCE receives the motion the way it receives a user's. False without a display. */
bool warpTestPointer (int x, int y);

} // namespace kestrune::test
