#include "TestDisplay.h"

#include "kestrune_module/standalone/WindowManagerAtoms.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace kestrune::test
{

namespace
{
    // A connection of the test's own, closed again at once: one held open until the
    // process exits makes LeakSanitizer's exit scan crash on a hosted plug-in's
    // thread-local data.
    struct ShortConnection
    {
        ShortConnection() : display (XOpenDisplay (nullptr)) {}
        ~ShortConnection() { if (display != nullptr) XCloseDisplay (display); }

        Display* const display;
    };
}

void prepareTestDisplay()
{
    WindowManagerAtoms::registerMissing();
}

bool warpTestPointer (int x, int y)
{
    // Warping through JUCE's own connection would need a round trip there, which can
    // swallow the motion event into Xlib's queue where JUCE's event loop never looks.
    ShortConnection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return false;

    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, x, y);
    XSync (display, False);
    return true;
}

bool clickTestPointer (int x, int y)
{
    ShortConnection connection;
    auto* display = connection.display;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (display == nullptr || ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        return false;

    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    return true;
}

std::vector<std::uint32_t> readScreenPixels (int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0 || x < 0 || y < 0)
        return {};

    ShortConnection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return {};

    // Outside the screen the server answers with an error that ends the process.
    const auto screen = DefaultScreen (display);

    if (x + width > DisplayWidth (display, screen) || y + height > DisplayHeight (display, screen))
        return {};

    XSync (display, False);
    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height,
                             AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    std::vector<std::uint32_t> pixels;
    pixels.reserve ((size_t) width * (size_t) height);

    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back (0xff000000u | (std::uint32_t) (XGetPixel (image, column, row) & 0xffffffu));

    XDestroyImage (image);
    return pixels;
}

} // namespace kestrune::test
