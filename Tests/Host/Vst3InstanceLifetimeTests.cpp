#include <gtest/gtest.h>

#include "EmbeddingHost.h"
#include "ThreadProbe.h"
#include "Vst3PluginView.h"
#include "kestrune_module/services/SettingsFile.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace Steinberg;
using kestrune::test::ComPtr;
using kestrune::test::ThreadProbe;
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

    /** A workstation's frame with no run loop, so the plug-in's own message thread
        serves its messages. Once armed, the next resize the editor asks for, which
        it asks from inside a message, stays in the host until the test lets it go. */
    class HoldingFrame : public IPlugFrame
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (queried, IPlugFrame::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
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

        tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override
        {
            std::unique_lock<std::mutex> lock (stateLock);

            if (state == State::armed)
            {
                state = State::holding;
                stateChanged.notify_all();
                stateChanged.wait (lock, [this] { return state != State::holding; });
            }

            return kResultTrue;
        }

        void arm()
        {
            const std::lock_guard<std::mutex> lock (stateLock);
            state = State::armed;
        }

        /** True once a resize is being held; the bound only proves that nothing hangs. */
        bool waitUntilHolding()
        {
            std::unique_lock<std::mutex> lock (stateLock);
            return stateChanged.wait_for (lock, std::chrono::seconds (60), [this] { return state == State::holding; });
        }

        void letGo()
        {
            const std::lock_guard<std::mutex> lock (stateLock);
            state = State::idle;
            stateChanged.notify_all();
        }

    private:
        enum class State { idle, armed, holding };

        std::mutex stateLock;
        std::condition_variable stateChanged;
        State state = State::idle;
    };

    struct Instance
    {
        ComPtr<Vst::IComponent> component;
        ComPtr<Vst::IEditController> controller;
    };

    enum class Step { terminateComponent, releaseComponent, terminateController, releaseController };

    void take (Instance& instance, Step step)
    {
        switch (step)
        {
            case Step::terminateComponent:  instance.component->terminate();  break;
            case Step::releaseComponent:    instance.component.reset();       break;
            case Step::terminateController: instance.controller->terminate(); break;
            case Step::releaseController:   instance.controller.reset();      break;
        }
    }

    void disconnect (Instance& instance)
    {
        const auto componentPoint = kestrune::test::queryFrom<Vst::IConnectionPoint> (instance.component.get());
        const auto controllerPoint = kestrune::test::queryFrom<Vst::IConnectionPoint> (instance.controller.get());
        componentPoint->disconnect (controllerPoint.get());
        controllerPoint->disconnect (componentPoint.get());
    }

    void writeScale (double scale)
    {
        const auto file = kestrune::SettingsFile::getFile();
        file.deleteFile();
        juce::PropertiesFile settings (file, kestrune::SettingsFile::getOptions());
        settings.setValue ("scale", scale);
        settings.save();
    }

    /** How a host ends an instance: the steps until one of the two sides alone holds
        the processor, then the rest, in which that side lets go of it. */
    struct EndingOrder
    {
        const char* name;
        std::vector<Step> untilOneSideIsLeft, rest;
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

// The component and the edit controller share the processor, and the host ends
// them in any order it likes: whichever side lets go of the processor last deletes
// it, and that deletion must wait for a message the plug-in's message thread is
// delivering (the processor's timers run there). A message holds the thread in the
// host here (the editor of another instance asks for a resize) while the host ends
// the rest of an instance; that rest must then wait on the very lock that deleting
// a bare component waits on, and not end before the message does.
TEST (Vst3InstanceLifetime, TheProcessorWaitsForTheMessageBeingDeliveredInEveryEndingOrder)
{
    using S = Step;
    const EndingOrder orders[] = {
        { "component first",                             { S::terminateComponent, S::releaseComponent },    { S::terminateController, S::releaseController } },
        { "controller first",                            { S::terminateController, S::releaseController },  { S::terminateComponent, S::releaseComponent } },
        { "both terminated, then released",              { S::terminateComponent, S::terminateController }, { S::releaseComponent, S::releaseController } },
        { "component first, controller never terminated", { S::terminateComponent, S::releaseComponent },    { S::releaseController } },
    };

    kestrune::SettingsFile::getFile().deleteFile();
    Vst3PluginView editorInstance;
    ASSERT_NE (editorInstance.view, nullptr);
    HoldingFrame frame;
    editorInstance.view->setFrame (&frame);
    auto scale = 1.0;

    for (const auto& order : orders)
    {
        SCOPED_TRACE (order.name);

        Instance ending { editorInstance.makeComponent(), {} };
        ASSERT_NE (ending.component, nullptr);
        ending.controller = editorInstance.makeControllerFor (*ending.component);
        ASSERT_NE (ending.controller, nullptr);
        auto bareComponent = editorInstance.makeComponent();
        ASSERT_NE (bareComponent, nullptr);

        disconnect (ending);

        for (const auto step : order.untilOneSideIsLeft)
            take (ending, step);

        frame.arm();
        scale = scale == 1.0 ? 1.25 : 1.0;
        writeScale (scale);
        const auto held = frame.waitUntilHolding();

        std::atomic<bool> bareComponentDeleted { false }, restEnded { false };
        std::promise<ThreadProbe> deleterMade, enderMade;

        std::thread deleter ([&]
        {
            deleterMade.set_value (ThreadProbe::ofCallingThread());
            bareComponent.reset();
            bareComponentDeleted = true;
        });

        std::thread ender ([&]
        {
            enderMade.set_value (ThreadProbe::ofCallingThread());

            for (const auto step : order.rest)
                take (ending, step);

            restEnded = true;
        });

        const auto deleterProbe = deleterMade.get_future().get();
        const auto enderProbe = enderMade.get_future().get();

        const auto restWaitedOnTheSameLock = held && enderProbe.waitForFutexWord ([&] (std::uintptr_t word)
        {
            return word != 0 && word == deleterProbe.futexWord();
        }, [&] { return restEnded || bareComponentDeleted; });

        const auto restEndedFirst = restEnded.load();
        const auto bareComponentDeletedFirst = bareComponentDeleted.load();
        frame.letGo();
        deleter.join();
        ender.join();

        ASSERT_TRUE (held) << "the editor asked for no resize";
        EXPECT_FALSE (bareComponentDeletedFirst) << "a component was deleted while a message was being delivered";
        EXPECT_FALSE (restEndedFirst) << "the ending did not wait for the message being delivered";
        EXPECT_TRUE (restWaitedOnTheSameLock);
    }

    editorInstance.view->setFrame (nullptr);
}

// Hosts delete instances on several threads at once (a project closing its tracks
// in parallel). Every instance counts itself in and out of the plug-in's JUCE,
// whose last holder shuts it down; under ThreadSanitizer a count kept unlocked is
// reported.
TEST (Vst3InstanceLifetime, InstancesAreDeletedOnTwoHostThreadsAtOnce)
{
    Vst3PluginView plugin;
    ASSERT_NE (plugin.component, nullptr);

    std::vector<ComPtr<Vst::IComponent>> firstHalf, secondHalf;

    for (auto* half : { &firstHalf, &secondHalf })
    {
        for (int i = 0; i < 6; ++i)
        {
            half->push_back (plugin.makeComponent());
            ASSERT_NE (half->back(), nullptr);
            half->back()->terminate();
        }
    }

    std::promise<void> startTogether;
    const auto start = startTogether.get_future().share();

    const auto deleteAll = [&start] (std::vector<ComPtr<Vst::IComponent>>& half)
    {
        start.wait();
        half.clear();
    };

    std::thread first (deleteAll, std::ref (firstHalf)), second (deleteAll, std::ref (secondHalf));
    startTogether.set_value();
    first.join();
    second.join();
}
