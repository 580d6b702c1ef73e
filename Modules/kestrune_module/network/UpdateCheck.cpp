/*
 * Runs one version check on a detached thread that shares ownership of the UpdateCheck with the
 * caller, so either side may drop it first. clientLock guards the client pointer: run reports and
 * clears it, while letGo only clears it. Whichever takes the lock first decides whether the client
 * is told. A process-wide counter tracks threads still running.
 */
#include "UpdateCheck.h"

#include "VersionService.h"

namespace kestrune
{

namespace
{
    std::atomic<int> runningChecks { 0 };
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
        // With no thread the counter is restored and the client is told "no update" at once, on
        // the calling thread.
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
        // Holding the lock across the client call makes letGo wait for a call already under way.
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
    // Cancelling first makes a running request give up at its next read.
    request.cancel();
    bool wasListening = false;

    {
        const juce::ScopedLock sl (clientLock);
        wasListening = client != nullptr;
        client = nullptr;
    }

    return wasListening;
}

} // namespace kestrune
