#include "TestDisplay.h"

#include "kestrune_module/standalone/WindowManagerAtoms.h"

#include <X11/Xlib.h>

namespace kestrune::test
{

void prepareTestDisplay()
{
    WindowManagerAtoms::registerMissing();
}

bool warpTestPointer (int x, int y)
{
    // Warping through JUCE's own connection would need a round trip there, which can
    // swallow the motion event into Xlib's queue where JUCE's event loop never looks.
    // The connection is closed again at once: one held open until the process exits
    // makes LeakSanitizer's exit scan crash on a hosted plug-in's thread-local data.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, x, y);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

} // namespace kestrune::test
