#include "DesktopOpener.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrune
{

juce::String DesktopOpener::findOpener()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        // Relative PATH entries would depend on the host's working folder.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile ("xdg-open");

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }

    return {};
}

bool DesktopOpener::open (const juce::String& fileOrAddress)
{
    const auto opener = findOpener();

    if (opener.isEmpty() || fileOrAddress.isEmpty())
        return false;

    // Everything the children use is prepared here: after fork only exec and
    // exit are safe in a process with other threads.
    const std::string openerPath = opener.toStdString();
    const std::string argument = fileOrAddress.toStdString();
    char* const argv[] = { const_cast<char*> (openerPath.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // The middle process leaves at once, so the opener belongs to init and
        // the host never has to reap it.
        ::setsid();

        const auto grandchild = ::fork();

        if (grandchild == 0)
        {
            ::execve (argv[0], argv, environ);
            ::_exit (127);
        }

        ::_exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

} // namespace kestrune
