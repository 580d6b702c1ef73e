#include "TestDisplay.h"

#include "kestrune_module/standalone/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <memory>

namespace kestrune::test
{

namespace
{
    Display* getConnection()
    {
        struct Closer
        {
            void operator() (Display* d) const { XCloseDisplay (d); }
        };

        static const std::unique_ptr<Display, Closer> connection (XOpenDisplay (nullptr));
        return connection.get();
    }
}

void prepareTestDisplay()
{
    WindowManagerAtoms::registerOn (getConnection());
}

bool warpTestPointer (int x, int y)
{
    auto* display = getConnection();

    if (display == nullptr)
        return false;

    // Warping through JUCE's own connection would need a round trip there, which can
    // swallow the motion event into Xlib's queue where JUCE's event loop never looks.
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, x, y);
    XSync (display, False);
    return true;
}

} // namespace kestrune::test
