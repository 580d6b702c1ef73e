#include <gtest/gtest.h>

#include "EmbeddingHost.h"
#include "Vst3PluginView.h"

#include <poll.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

using namespace Steinberg;
using kestrune::test::ComPtr;
using kestrune::test::Vst3PluginView;

namespace
{
    /** A workstation's frame for a plug-in view, with the workstation's run loop,
        which serves the descriptors the plug-in registers only when the thread
        that owns the frame turns it. */
    class HostFrame : public IPlugFrame,
                      public Linux::IRunLoop
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            {
                *obj = static_cast<Linux::IRunLoop*> (this);
                return kResultOk;
            }

            if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            {
                *obj = static_cast<IPlugFrame*> (this);
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        // The test owns the frame, and it outlives the view it holds.
        uint32 PLUGIN_API addRef() override  { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
        {
            return view->onSize (newSize);
        }

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            const std::lock_guard<std::mutex> lock (handlersLock);
            handlers.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            const std::lock_guard<std::mutex> lock (handlersLock);
            handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.handler == handler; }),
                            handlers.end());
            return kResultTrue;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override                    { return kNotImplemented; }

        /** One turn of the loop: waits up to timeoutMs for a registered descriptor
            to become readable and calls its handlers. True when one was served. */
        bool serveOnce (int timeoutMs)
        {
            std::vector<pollfd> fds;

            {
                const std::lock_guard<std::mutex> lock (handlersLock);

                for (const auto& h : handlers)
                    fds.push_back ({ h.fd, POLLIN, 0 });
            }

            if (::poll (fds.data(), (nfds_t) fds.size(), timeoutMs) <= 0)
                return false;

            for (const auto& ready : fds)
            {
                if ((ready.revents & POLLIN) == 0)
                    continue;

                std::vector<Linux::IEventHandler*> toCall;

                {
                    const std::lock_guard<std::mutex> lock (handlersLock);

                    for (const auto& h : handlers)
                        if (h.fd == ready.fd)
                            toCall.push_back (h.handler);
                }

                for (auto* handler : toCall)
                    handler->onFDIsSet (ready.fd);
            }

            return true;
        }

    private:
        struct Registered
        {
            Linux::IEventHandler* handler;
            Linux::FileDescriptor fd;
        };

        std::mutex handlersLock;
        std::vector<Registered> handlers;
    };
}

// A workstation keeps an editor open, so the plug-in serves its messages on the
// workstation's UI thread through the run loop it was given. That thread then
// has a loader thread make another instance, and later delete it, and waits for
// the loader without turning its loop. Neither may need the loop.
TEST (Vst3InstanceLifetimeOnScreen, ALoaderThreadMakesAndDeletesAnInstanceWhileTheEditorsThreadWaitsForIt)
{
    bool editorOpen = false, editorServed = false, made = false, madeInTime = false, deletedInTime = false;

    std::thread ui ([&]
    {
        kestrune::test::EmbeddingWindow window;
        HostFrame frame;
        Vst3PluginView plugView;

        if (! window.isOpen() || plugView.view == nullptr)
            return;

        plugView.view->setFrame (&frame);
        editorOpen = plugView.view->attached ((void*) window.getWindowId(), kPlatformTypeX11EmbedWindowID) == kResultTrue;

        if (! editorOpen)
            return;

        // The editor's window brings the first events: this thread now serves the plug-in's messages.
        editorServed = frame.serveOnce (60000);

        const auto serveOnce = [&] { frame.serveOnce (10); };
        ComPtr<Vst::IComponent> another;
        madeInTime = kestrune::test::runOnALoaderThreadWhileTheUiThreadWaits ([&] { another = plugView.makeComponent(); },
                                                                              serveOnce);
        made = another != nullptr;

        deletedInTime = kestrune::test::runOnALoaderThreadWhileTheUiThreadWaits ([&]
        {
            if (another != nullptr)
                another->terminate();

            another.reset();
        }, serveOnce);

        plugView.view->removed();
        plugView.view->setFrame (nullptr);
    });

    ui.join();

    ASSERT_TRUE (editorOpen);
    EXPECT_TRUE (editorServed);
    EXPECT_TRUE (made);
    EXPECT_TRUE (madeInTime);
    EXPECT_TRUE (deletedInTime);
}
