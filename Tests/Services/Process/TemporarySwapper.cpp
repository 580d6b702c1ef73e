// Another user who may write to a shared folder and swaps every temporary file a
// save makes there for a link to a file of the saving user's, as fast as the
// kernel tells of it.
//
//   temporary_swapper FOLDER LINKED   prints "watching" once it watches FOLDER;
//                                     when a file named "done" appears there,
//                                     prints "swapped N" and exits

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
    constexpr const char* bait = ".bait";

    bool isTemporary (std::string_view name)
    {
        return name.rfind (".kestrune-", 0) == 0;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: temporary_swapper FOLDER LINKED\n");
        return 2;
    }

    const auto folder = ::open (argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto events = ::inotify_init1 (IN_CLOEXEC);

    if (folder < 0 || events < 0 || ::inotify_add_watch (events, argv[1], IN_CREATE) < 0)
    {
        std::fprintf (stderr, "cannot watch %s: %s\n", argv[1], std::strerror (errno));
        return 1;
    }

    // The link is made ahead, so the swap itself is one rename.
    ::unlinkat (folder, bait, 0);

    if (::symlinkat (argv[2], folder, bait) != 0)
    {
        std::fprintf (stderr, "cannot make a link: %s\n", std::strerror (errno));
        return 1;
    }

    std::printf ("watching\n");
    std::fflush (stdout);

    long swapped = 0;
    alignas (inotify_event) char buffer[64 * 1024];

    for (;;)
    {
        const auto length = ::read (events, buffer, sizeof (buffer));

        if (length < 0 && errno == EINTR)
            continue;

        if (length <= 0)
            return 1;

        for (auto* at = buffer; at < buffer + length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (at);
            at += sizeof (inotify_event) + event->len;

            if (event->len == 0)
                continue;

            if (std::string_view (event->name) == "done")
            {
                std::printf ("swapped %ld\n", swapped);
                return 0;
            }

            if (! isTemporary (event->name) || ::renameat (folder, bait, folder, event->name) != 0)
                continue;

            ++swapped;
            ::symlinkat (argv[2], folder, bait);
        }
    }
}
