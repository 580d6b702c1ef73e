#include "TestDisplay.h"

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
    auto* display = getConnection();

    if (display == nullptr)
        return;

    // The names JUCE looks up without creating them; one that is missing reaches the
    // server as atom 0.
    const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                            "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN" };

    for (const auto* name : names)
        XInternAtom (display, name, False);

    XSync (display, False);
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
