/*
 * Tests KestruneLogger, a juce::Logger that appends to log.log in the user's application data
 * folder. Construction creates missing folders and an empty file. Each message becomes one line: a
 * local "dd/mm/yyyy hh:mm:ss " stamp, the message, then CR LF. Messages to a path that cannot be
 * written are dropped without error, and concurrent writers give whole lines. Most tests measure
 * the file size first and read only what was appended after it.
 */
#include <gtest/gtest.h>

#include "kestrune_module/services/KestruneLogger.h"
#include "LogTestHelpers.h"

#include <regex>
#include <thread>
#include <vector>
#include <string>

using namespace kestrune;
using kestrune::test::getExpectedLogFile;
using kestrune::test::readAppendedText;

namespace
{
    const std::regex lineWithMessage (const std::string& message)
    {
        // The message goes into the pattern unescaped, so callers pass text without regex
        // metacharacters. Groups 1 to 3 capture day, month and year.
        return std::regex ("(\\d{2})/(\\d{2})/(\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) " + message + "\r\n");
    }
}

TEST (KestruneLogger, CreatesMissingFoldersAndAnEmptyFileAtConstruction)
{
    // Two levels above the file is the "Kestrune" folder. Removing it proves that both folder
    // levels get created.
    const auto folder = getExpectedLogFile().getParentDirectory().getParentDirectory();
    folder.deleteRecursively();
    ASSERT_FALSE (folder.exists());

    KestruneLogger logger;

    EXPECT_EQ (logger.getLogFile(), getExpectedLogFile());
    EXPECT_TRUE (getExpectedLogFile().existsAsFile());
    EXPECT_EQ (getExpectedLogFile().getSize(), 0);
}

TEST (KestruneLogger, WritesOneTimeStampedLineEndingInCrLf)
{
    KestruneLogger logger;
    const auto before = logger.getLogFile().getSize();
    const auto timeBefore = juce::Time::getCurrentTime();

    logger.logMessage ("abc");

    const auto timeAfter = juce::Time::getCurrentTime();
    const auto text = readAppendedText (logger.getLogFile(), before).toStdString();
    std::smatch match;
    ASSERT_TRUE (std::regex_match (text, match, lineWithMessage ("abc"))) << text;

    // The stamp is the local time of writing, day first.
    const auto stamp = juce::String (text.substr (0, 20));
    // The first 20 characters are the 19-character stamp and its space. A write may cross a second
    // boundary, so either time is accepted.
    EXPECT_TRUE (stamp == timeBefore.formatted ("%d/%m/%Y %H:%M:%S ")
                 || stamp == timeAfter.formatted ("%d/%m/%Y %H:%M:%S ")) << stamp;
    EXPECT_EQ (std::stoi (match[1]), timeAfter.getDayOfMonth());
    // JUCE's getMonth counts from 0, so the stamp's month is one more.
    EXPECT_EQ (std::stoi (match[2]), timeAfter.getMonth() + 1);
    EXPECT_EQ (std::stoi (match[3]), timeAfter.getYear());
}

TEST (KestruneLogger, EmptyAndMultiLineMessagesAreWrittenAsTheyAre)
{
    KestruneLogger logger;
    const auto before = logger.getLogFile().getSize();

    // An empty message still gives a stamped line.
    logger.logMessage ({});
    // The inner line feed is kept as it is and not turned into CR LF, so only CR LF ends a record.
    logger.logMessage ("first\nsecond");
    // The UTF-8 bytes must reach the file unchanged.
    logger.logMessage (juce::String::fromUTF8 ("gr\xc3\xbc\xc3\x9f"));

    const auto text = readAppendedText (logger.getLogFile(), before).toStdString();
    const std::string stamp = "\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2} ";
    EXPECT_TRUE (std::regex_match (text, std::regex (stamp + "\r\n"
                                                     + stamp + "first\nsecond\r\n"
                                                     + stamp + "gr\xc3\xbc\xc3\x9f\r\n"))) << text;
}

TEST (KestruneLogger, AppendsAfterExistingContentInOrder)
{
    const auto file = getExpectedLogFile();
    file.getParentDirectory().createDirectory();
    // Content already present must survive, with new lines appended after it.
    ASSERT_TRUE (file.replaceWithText ("earlier content\r\n"));

    KestruneLogger logger;
    logger.logMessage ("one");
    logger.logMessage ("two");

    const auto lines = kestrune::test::splitLogLines (file.loadFileAsString());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "earlier content");
    EXPECT_EQ (kestrune::test::messageOf (lines[1]), "one");
    EXPECT_EQ (kestrune::test::messageOf (lines[2]), "two");
}

TEST (KestruneLogger, ReachesTheFileThroughJuceCurrentLogger)
{
    KestruneLogger logger;
    const auto before = logger.getLogFile().getSize();

    // The logger is unregistered before it goes out of scope, so JUCE holds no pointer to a
    // destroyed logger.
    juce::Logger::setCurrentLogger (&logger);
    juce::Logger::writeToLog ("through juce");
    juce::Logger::setCurrentLogger (nullptr);

    EXPECT_TRUE (std::regex_match (readAppendedText (logger.getLogFile(), before).toStdString(),
                                   lineWithMessage ("through juce")));
}

TEST (KestruneLogger, AnUnwritableLogLosesMessagesSilently)
{
    // As root every file is writable: make the path impossible instead.
    const auto file = getExpectedLogFile();
    file.deleteRecursively();
    // A directory at the file's path makes opening it fail whatever the user's permissions.
    ASSERT_TRUE (file.createDirectory());

    {
        KestruneLogger logger;
        logger.logMessage ("lost");
        // The logger leaves the directory in place rather than replacing it.
        EXPECT_TRUE (file.isDirectory());
    }

    ASSERT_TRUE (file.deleteRecursively());

    // Once the directory is gone, a new logger creates the file, and it holds only "kept".
    KestruneLogger logger;
    logger.logMessage ("kept");
    EXPECT_TRUE (std::regex_match (file.loadFileAsString().toStdString(), lineWithMessage ("kept")));
}

TEST (KestruneLogger, ConcurrentWritersNeverInterleaveLines)
{
    KestruneLogger logger;
    const auto before = logger.getLogFile().getSize();
    constexpr int numThreads = 4, perThread = 50;

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&logger, t]
        {
            for (int i = 0; i < perThread; ++i)
                logger.logMessage ("thread " + juce::String (t) + " message " + juce::String (i));
        });

    for (auto& thread : threads)
        thread.join();

    const auto text = readAppendedText (logger.getLogFile(), before);
    const auto lines = kestrune::test::splitLogLines (text);
    // 4 threads × 50 messages give 200 lines. Lines merged or broken by interleaving would change
    // this count or fail the pattern below.
    ASSERT_EQ (lines.size(), numThreads * perThread);
    // A trailing CR LF means splitLogLines dropped no partial last line.
    EXPECT_TRUE (text.endsWith ("\r\n"));

    // One digit matches the thread index, since t runs from 0 to 3.
    const std::regex form ("\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2} thread \\d message \\d+");

    for (auto& line : lines)
        EXPECT_TRUE (std::regex_match (line.toStdString(), form)) << line;
}
