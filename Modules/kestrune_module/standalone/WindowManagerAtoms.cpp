#include "WindowManagerAtoms.h"

// Only read on Linux and BSD, where it brings in JUCE's X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune
{

bool WindowManagerAtoms::registerOn ([[maybe_unused]] _XDisplay* connection)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* x11 = juce::X11Symbols::getInstance();

    if (connection == nullptr || ! x11->loadAllSymbols())
        return false;

    // The names JUCE looks up without creating them; one that is missing reaches
    // the server as atom 0.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                              "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        x11->xInternAtom (connection, name, False);

    x11->xSync (connection, False);
    return true;
   #else
    return false;
   #endif
}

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

    registerOn (display);

    // JUCE reads the atoms when it connects; while this connection is open the
    // server keeps them, even one that resets once its last client leaves.
    juce::Desktop::getInstance();
    x11->xCloseDisplay (display);
   #endif
}

} // namespace kestrune
