#pragma once

#include <cstdint>
#include <vector>

namespace kestrune::test
{

/** Registers the window-manager atoms JUCE asks for, as the application does
    (WindowManagerAtoms): a bare X server without a window manager lacks them.
    Call once JUCE is initialised, before any window opens; JUCE's own connection
    then keeps the atoms on the server. */
void prepareTestDisplay();

/** Moves the X pointer to a screen position through a short connection of the test's own, so
    that JUCE receives the motion the way it receives a user's. False without a display. */
bool warpTestPointer (int x, int y);

/** Clicks the first mouse button at a screen position as a user's hand would, through the
    X server's test extension: the window there, whoever's it is (a hosted plug-in's),
    receives the press and the release. False without a display or the extension. */
bool clickTestPointer (int x, int y);

/** What the X server shows in a screen area, read back from the screen itself (so
    it includes what OpenGL drew): one 0xAARRGGBB value per pixel, row by row, with
    opaque alpha. Empty without a display or outside the screen. */
std::vector<std::uint32_t> readScreenPixels (int x, int y, int width, int height);

} // namespace kestrune::test
