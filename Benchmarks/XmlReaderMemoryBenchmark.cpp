// Resident memory of a process in which eight threads (a host's, say) each read
// one large document through the reader of outside XML: before they read, while
// they hold what they read, and after they let it go while they live on, first
// as the C allocator leaves it (it keeps freed memory for later use), then once
// it gave its free memory back; and the bytes still allocated then. The
// document is mostly a comment, so its tree is small and what stays is the
// reader's own. Printed, never judged.

#include "kestrune_module/services/SafeXml.h"

#include <condition_variable>
#include <malloc.h>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
    constexpr int threadCount = 8;

    double residentMegabytes()
    {
        long pages = 0, resident = 0;

        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;

            std::fclose (statm);
        }

        return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
    }

    // Just below the largest document the reader accepts.
    juce::String largeDocument()
    {
        juce::MemoryOutputStream text;
        text << "<vorle version=\"1.5.1\">";

        while (text.getDataSize() < (size_t) kestrune::SafeXml::maximumSize - 1024)
            text << "<!-- a comment the tree never holds -->";

        text << "</vorle>";
        return text.toUTF8();
    }

    /** Lets the main thread measure between the steps the reading threads take together. */
    class Steps
    {
    public:
        void arrive()
        {
            std::lock_guard<std::mutex> lock (mutex);
            ++arrived;
            changed.notify_all();
        }

        void waitForAll (int count)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [&] { return arrived >= count; });
        }

        void next()
        {
            std::lock_guard<std::mutex> lock (mutex);
            ++step;
            changed.notify_all();
        }

        void waitForStep (int wanted)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [&] { return step >= wanted; });
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        int arrived = 0, step = 0;
    };
}

int main()
{
    const auto document = largeDocument();
    Steps steps;
    std::vector<std::thread> readers;

    for (int i = 0; i < threadCount; ++i)
    {
        readers.emplace_back ([&]
        {
            steps.arrive();
            steps.waitForStep (1);
            auto tree = kestrune::SafeXml::parse (document);

            if (tree == nullptr)
                std::printf ("the document was refused\n");

            steps.arrive();
            steps.waitForStep (2);
            tree.reset();
            steps.arrive();
            steps.waitForStep (3);
        });
    }

    steps.waitForAll (threadCount);
    const auto before = residentMegabytes();
    steps.next();
    steps.waitForAll (2 * threadCount);
    const auto during = residentMegabytes();
    steps.next();
    steps.waitForAll (3 * threadCount);
    const auto after = residentMegabytes();
    malloc_trim (0);
    const auto held = residentMegabytes();
    const auto allocated = (double) mallinfo2().uordblks / (1024.0 * 1024.0);
    steps.next();

    for (auto& reader : readers)
        reader.join();

    std::printf ("%d threads, each reading a document of %.1f MiB, resident memory:\n",
                 threadCount, (double) document.getNumBytesAsUTF8() / (1024.0 * 1024.0));
    std::printf ("  before reading:                                             %8.1f MB\n", before);
    std::printf ("  while the threads hold what they read:                      %8.1f MB\n", during);
    std::printf ("  after they let it go, still running:                        %8.1f MB\n", after);
    std::printf ("  then, the allocator's free memory given back (malloc_trim): %8.1f MB\n", held);
    std::printf ("  memory still allocated then:                                %8.1f MB\n", allocated);
    return 0;
}
