#pragma once

#include "BoundedTextRequest.h"

#include <memory>

namespace kestrune
{

/** One ask of the version service, on its own "updatechecker" thread, that its
    owner can walk away from at any moment without waiting for the network.

    A name lookup cannot be interrupted: curl joins its resolver, which waits for
    getaddrinfo, whenever a request ends. So nobody ever ends the request from
    outside. The thread ends it itself, within the request's own limits plus
    whatever the lookup takes, and holds its state (this object) jointly with
    its owner. An owner that goes first only cuts the thread off from itself.
    The thread may then still run this code while a host unloads the plug-in,
    so the plug-in's modules are linked never to be unloaded. */
class UpdateCheck
{
public:
    /** Told the outcome, once, on the "updatechecker" thread, unless it let go first. */
    struct Client
    {
        virtual ~Client() = default;
        virtual void updateCheckFinished (bool updateOffered) = 0;
    };

    /** Starts the thread, which asks the url and tells the client whether its
        answer offers an update. */
    static std::shared_ptr<UpdateCheck> start (Client& client, const juce::URL& url, BoundedTextRequest::Limits limits);

    ~UpdateCheck();

    /** Any thread: the client is no longer told anything. Returns at once, or once
        a client call under way has returned; never waits for the network. True
        when the client had not been told yet. */
    bool letGo();

    /** True while any check's thread is still in the network, in this process. */
    static bool isAnyRunning() noexcept;

    /** True once the thread is done with the network and its client. */
    bool hasFinished() const noexcept { return finished.load(); }

private:
    UpdateCheck (Client& client, BoundedTextRequest::Limits limits);
    void run (const juce::URL& url);

    BoundedTextRequest request;
    juce::CriticalSection clientLock;
    Client* client = nullptr;
    std::atomic<bool> finished { false };

    JUCE_DECLARE_NON_COPYABLE (UpdateCheck)
};

} // namespace kestrune
