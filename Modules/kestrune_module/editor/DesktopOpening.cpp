#include "DesktopOpening.h"

#include "DesktopOpener.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrune
{

namespace
{
    constexpr int pollIntervalMs = 50;
}

DesktopOpening::DesktopOpening (const juce::String& file, int boundMs, std::function<void (bool)> onFinishedToCall)
    : onFinished (std::move (onFinishedToCall))
{
    int ends[2] {};

    // Close-on-exec: neither the opener nor anything the host starts keeps the pipe.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        if (DesktopOpener::start (file, ends[1], boundMs))
            resultPipe = ends[0];
        else
            ::close (ends[0]);

        ::close (ends[1]);
    }

    // The answer, also a failure known at once, comes through the timer, so the
    // caller always hears of it the same way, after this has returned.
    startTimer (pollIntervalMs);
}

DesktopOpening::~DesktopOpening()
{
    stopTimer();

    if (resultPipe >= 0)
        ::close (resultPipe);
}

void DesktopOpening::timerCallback()
{
    if (resultPipe < 0)
    {
        finish (false);
        return;
    }

    char result = 0;
    const auto count = ::read (resultPipe, &result, 1);

    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;

    // A watcher that died without a word leaves the end of the pipe: no answer is a failure.
    finish (count == 1 && result == '1');
}

void DesktopOpening::finish (bool opened)
{
    stopTimer();

    if (resultPipe >= 0)
    {
        ::close (resultPipe);
        resultPipe = -1;
    }

    if (auto callback = std::exchange (onFinished, nullptr))
        callback (opened);
}

} // namespace kestrune
