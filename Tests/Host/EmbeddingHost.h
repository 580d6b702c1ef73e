#pragma once

#include <functional>

namespace kestrune::test
{

/** A plain top-level X window, on a connection of its own, for a plug-in's editor
    to embed itself in, as a workstation's window holds it. */
class EmbeddingWindow
{
public:
    EmbeddingWindow();
    ~EmbeddingWindow();

    bool isOpen() const noexcept                { return display != nullptr; }
    unsigned long getWindowId() const noexcept  { return window; }

private:
    void* display = nullptr;
    unsigned long window = 0;
};

/** Runs the step on a loader thread while the calling thread, a workstation's UI
    thread, waits for it without serving the plug-in's messages. True when the step
    ended within a bound that only proves that nothing hangs; either way the calling
    thread then serves the messages (serveOnce, again and again) until the step
    ends, so that a test on code that needed them ends too. */
bool runOnALoaderThreadWhileTheUiThreadWaits (const std::function<void()>& step,
                                              const std::function<void()>& serveOnce);

} // namespace kestrune::test
