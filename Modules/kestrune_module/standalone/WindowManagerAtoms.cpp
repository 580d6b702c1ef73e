#include "WindowManagerAtoms.h"

// Only read on Linux and BSD, where it brings in JUCE's X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune
{

void WindowManagerAtoms::registerMissing()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* x11 = juce::X11Symbols::getInstance();

    if (! x11->loadAllSymbols())
        return;

    // An application's first Xlib call; JUCE repeats it when it connects.
    if (juce::JUCEApplicationBase::isStandaloneApp())
        x11->xInitThreads();

    auto* display = x11->xOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                              "WM_STATE", "WM_CHANGE_STATE" })
        x11->xInternAtom (display, name, False);

    x11->xSync (display, False);

    // JUCE reads the atoms when it connects; while this connection is open the
    // server keeps them, even one that resets once its last client leaves.
    juce::Desktop::getInstance();
    x11->xCloseDisplay (display);
   #endif
}

} // namespace kestrune
