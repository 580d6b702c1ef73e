// Only read on Linux and BSD, where it brings in JUCE's X11 declarations; set
// before anything includes JUCE's header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowFrame.h"

namespace kestrune
{

juce::Point<int> WindowFrame::getTopLeft (const juce::Component& window)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* x11 = juce::X11Symbols::getInstance();
    auto* peer = window.getPeer();

    if (peer == nullptr || ! x11->loadAllSymbols())
        return window.getPosition();

    auto* display = x11->xOpenDisplay (nullptr);

    if (display == nullptr)
        return window.getPosition();

    // Up to the root's child: a reparenting window manager's frame, or the window itself.
    auto outermost = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (x11->xQueryTree (display, outermost, &root, &parent, &children, &count) == 0)
        {
            outermost = 0;
            break;
        }

        if (children != nullptr)
            x11->xFree (children);

        if (parent == 0 || parent == root)
            break;

        outermost = parent;
    }

    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    const auto found = outermost != 0 && x11->xGetGeometry (display, outermost, &root, &x, &y, &width, &height, &border, &depth) != 0;
    x11->xCloseDisplay (display);

    if (found)
        return juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Point<int> (x, y));
   #endif

    return window.getPosition();
}

} // namespace kestrune
