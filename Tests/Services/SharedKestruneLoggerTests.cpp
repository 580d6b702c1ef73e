/*
 * Tests that SharedKestruneLogger holders all reach one logger, which each new holder installs as
 * JUCE's current logger, and which outlives every holder but the last. A static holder count ties
 * them together: the last holder to go clears JUCE's logger only when that logger is still the
 * shared one, and leaves a foreign logger in place. Tests read the shared log file from its size
 * before they write, so each sees only its own lines.
 */
#include <gtest/gtest.h>

#include "kestrune_module/services/SharedKestruneLogger.h"
#include "LogTestHelpers.h"

#include <atomic>
#include <memory>
#include <vector>
#include <thread>

using namespace kestrune;
using kestrune::test::getExpectedLogFile;
using kestrune::test::readAppendedText;

namespace
{
    // A logger that discards every message, standing in for one installed by other code in the
    // process.
    struct OtherLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
}

TEST (SharedKestruneLogger, HoldersShareOneLoggerThatOutlivesAllButTheLast)
{
    // Precondition: no holder from an earlier test may still live in this process, or every count
    // below is off by it.
    ASSERT_EQ (SharedKestruneLogger::getNumHolders(), 0);

    auto first = std::make_unique<SharedKestruneLogger>();
    auto second = std::make_unique<SharedKestruneLogger>();

    EXPECT_EQ (&first->getLogger(), &second->getLogger());
    EXPECT_EQ (juce::Logger::getCurrentLogger(), &first->getLogger());
    EXPECT_EQ (SharedKestruneLogger::getNumHolders(), 2);

    // The first instance goes: the other one still logs to the file.
    first.reset();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), &second->getLogger());

    // Taking the size first makes readAppendedText return only the line this test writes, not what
    // earlier tests appended to the same file.
    const auto before = getExpectedLogFile().getSize();
    juce::Logger::writeToLog ("still logging");
    const auto lines = kestrune::test::splitLogLines (readAppendedText (getExpectedLogFile(), before));
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (kestrune::test::messageOf (lines[0]), "still logging");

    // The last one clears JUCE's logger, so JUCE never points at a deleted one.
    second.reset();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    EXPECT_EQ (SharedKestruneLogger::getNumHolders(), 0);

    // A new holder after that installs a fresh logger.
    SharedKestruneLogger third;
    EXPECT_EQ (juce::Logger::getCurrentLogger(), &third.getLogger());
}

TEST (SharedKestruneLogger, EveryNewHolderPutsTheFileLoggerBack)
{
    OtherLogger other;
    SharedKestruneLogger first;
    // The foreign logger replaces the shared one, so the second holder's constructor must
    // reinstall the shared logger, and its destructor must leave it there because the first holder
    // still lives.
    juce::Logger::setCurrentLogger (&other);

    {
        SharedKestruneLogger second;
        EXPECT_EQ (juce::Logger::getCurrentLogger(), &first.getLogger());
    }

    EXPECT_EQ (juce::Logger::getCurrentLogger(), &first.getLogger());
}

TEST (SharedKestruneLogger, TheLastHolderLeavesAForeignLoggerInstalled)
{
    OtherLogger other;

    {
        SharedKestruneLogger holder;
        juce::Logger::setCurrentLogger (&other);
    }

    EXPECT_EQ (juce::Logger::getCurrentLogger(), &other);
    // The foreign logger is a local, so it is removed here to keep later tests from finding JUCE
    // pointing at a destroyed object.
    juce::Logger::setCurrentLogger (nullptr);
}

TEST (SharedKestruneLogger, HoldersComeAndGoOnThreadsWhileOthersLog)
{
    // With this holder alive for the whole test, the count never drops to zero while the threads
    // create and destroy their holders, so every line below reaches one file: 4 threads times 50
    // gives 200 lines.
    SharedKestruneLogger keeper;
    const auto before = getExpectedLogFile().getSize();
    constexpr int numThreads = 4, perThread = 50;

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([t]
        {
            for (int i = 0; i < perThread; ++i)
            {
                SharedKestruneLogger holder;
                juce::Logger::writeToLog ("holder " + juce::String (t) + "/" + juce::String (i));
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (SharedKestruneLogger::getNumHolders(), 1);
    EXPECT_EQ (juce::Logger::getCurrentLogger(), &keeper.getLogger());
    EXPECT_EQ (kestrune::test::splitLogLines (readAppendedText (getExpectedLogFile(), before)).size(),
               numThreads * perThread);
}
