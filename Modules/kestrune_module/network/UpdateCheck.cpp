#include "UpdateCheck.h"

#include "VersionService.h"

#include <dlfcn.h>

namespace kestrune
{

namespace
{
    std::atomic<int> runningChecks { 0 };

    // Maps this module for good: a host may unload the plug-in while a lookup
    // still runs its code. In an application, which is never unloaded, the call
    // finds no library and does nothing.
    void keepThisModuleLoaded()
    {
        static std::atomic<bool> kept { false };

        if (kept.exchange (true))
            return;

        Dl_info info {};

        if (::dladdr (reinterpret_cast<const void*> (&keepThisModuleLoaded), &info) != 0 && info.dli_fname != nullptr)
            ::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

UpdateCheck::UpdateCheck (Client& clientToTell, BoundedTextRequest::Limits limits)
    : request (limits), client (&clientToTell)
{
}

UpdateCheck::~UpdateCheck() = default;

std::shared_ptr<UpdateCheck> UpdateCheck::start (Client& client, const juce::URL& url, BoundedTextRequest::Limits limits)
{
    std::shared_ptr<UpdateCheck> check (new UpdateCheck (client, limits));

    // The thread holds the check too, and ends by itself; nobody joins it.
    ++runningChecks;

    const auto launched = juce::Thread::launch ([check, url]
    {
        juce::Thread::setCurrentThreadName ("updatechecker");
        check->run (url);
        --runningChecks;
    });

    if (! launched)
    {
        --runningChecks;
        check->finished = true;
        client.updateCheckFinished (false);
    }

    return check;
}

void UpdateCheck::run (const juce::URL& url)
{
    const auto offered = VersionService::answerOffersUpdate (request.get (url));

    {
        const juce::ScopedLock sl (clientLock);

        if (client != nullptr)
            client->updateCheckFinished (offered);

        client = nullptr;
    }

    finished = true;
}

bool UpdateCheck::isAnyRunning() noexcept
{
    return runningChecks.load() > 0;
}

bool UpdateCheck::letGo()
{
    request.cancel();
    bool wasListening = false;

    {
        const juce::ScopedLock sl (clientLock);
        wasListening = client != nullptr;
        client = nullptr;
    }

    if (! finished)
        keepThisModuleLoaded();

    return wasListening;
}

} // namespace kestrune
