#include "TestDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

std::vector<std::uint32_t> readScreenPixels (int x, int y, int width, int height)
{
    auto* display = getConnection();

    if (display == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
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
