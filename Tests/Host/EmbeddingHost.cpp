/*
 * Gives host tests an X11 window for plug-in editors to embed in, and runs a loading step on its
 * own thread while the caller acts as a blocked UI thread.
 */
#include "EmbeddingHost.h"

#include <X11/Xlib.h>

#include <chrono>
#include <future>
#include <thread>

namespace kestrune::test
{

EmbeddingWindow::EmbeddingWindow()
{
    auto* connection = XOpenDisplay (nullptr);

    // With no reachable display the object stays closed, isOpen() is false and the destructor does
    // nothing.
    if (connection == nullptr)
        return;

    display = connection;
    window = XCreateSimpleWindow (connection, DefaultRootWindow (connection), 0, 0, 800, 500, 0, 0, 0);
    XMapWindow (connection, window);
    XSync (connection, False);
}

EmbeddingWindow::~EmbeddingWindow()
{
    if (display == nullptr)
        return;

    auto* connection = static_cast<Display*> (display);
    XDestroyWindow (connection, window);
    XCloseDisplay (connection);
}

bool runOnALoaderThreadWhileTheUiThreadWaits (const std::function<void()>& step,
                                              const std::function<void()>& serveOnce)
{
    // Making or deleting an instance takes well under a second.
    constexpr auto longerThanAnyStepTakes = std::chrono::seconds (60);

    std::packaged_task<void()> task (step);
    auto ended = task.get_future();
    std::thread loader (std::move (task));

    // This first wait serves nothing, so a step that needs UI messages runs out the 60 s bound and
    // yields false.
    const auto inTime = ended.wait_for (longerThanAnyStepTakes) == std::future_status::ready;

    while (ended.wait_for (std::chrono::milliseconds (10)) != std::future_status::ready)
        serveOnce();

    loader.join();
    return inTime;
}

} // namespace kestrune::test
