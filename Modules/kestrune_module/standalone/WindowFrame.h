#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune
{

/** Where the window system shows a top-level window. A decorating window
    manager puts a new window's frame, title bar and all, where the window asks
    to be; the frame's corner is therefore the place to store and ask for again.
    JUCE's own idea of the position may still be the one it asked for, before the
    window manager placed the window, so the X server is asked. */
struct WindowFrame
{
    /** The screen position of the frame around the component's native window,
        or of the window itself without a window manager; the component's own
        position where the window system cannot tell. */
    static juce::Point<int> getTopLeft (const juce::Component& window);
};

} // namespace kestrune
