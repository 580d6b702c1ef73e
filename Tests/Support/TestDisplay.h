#pragma once

#include <cstdint>
#include <vector>

namespace kestrune::test
{

/** Opens the test process's own connection to the X display, if there is one, and
    makes sure the display knows the window-manager atoms JUCE asks for when it opens
    a window: a bare X server without a window manager lacks them, and JUCE's window
    set-up then fails on the server with BadAtom. Call before JUCE starts. The
    connection stays open until the process ends, so the server keeps the atoms. */
void prepareTestDisplay();

/** Moves the X pointer to a screen position through the test's own connection, so
    that JUCE receives the motion the way it receives a user's. False without a display. */
bool warpTestPointer (int x, int y);

/** What the X server shows in a screen area, read back from the screen itself (so
    it includes what OpenGL drew): one 0xAARRGGBB value per pixel, row by row, with
    opaque alpha. Empty without a display or outside the screen. */
std::vector<std::uint32_t> readScreenPixels (int x, int y, int width, int height);

} // namespace kestrune::test
