/*
 * Tests FileListener, a ChangeBroadcaster whose timer polls one file every 1000 ms and sends a
 * change message when the file differs from its last reading. Most tests call poll, which runs
 * timerCallback and dispatchPendingMessages directly, so each result is exactly the callbacks
 * caused by one poll. Modification times are set explicitly in whole seconds, so that a change in
 * time, in size or in content alone can be made and checked separately.
 */
#include <gtest/gtest.h>

#include "kestrune_module/services/FileListener.h"
#include "TestEnvironment.h"

using namespace kestrune;

namespace
{
    // Counts callbacks and keeps the last source, so tests can check that the message came from
    // the listener itself.
    struct CountingListener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            ++count;
            lastSource = source;
        }

        int count = 0;
        juce::ChangeBroadcaster* lastSource = nullptr;
    };

    // A time well in the past, in whole seconds as the file system keeps it.
    const juce::Time pastTime (2021, 4, 10, 12, 0, 0);

    class FileListenerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The folder is emptied for each test, so a file left by an earlier test cannot become
            // the initial reading.
            folder = kestrune::test::getTestHome().getChildFile ("watched");
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory());
            // Only the path is set here. Tests that want the file present create it with write.
            file = folder.getChildFile ("settings.xml");
        }

        void write (const juce::String& text, juce::Time time)
        {
            ASSERT_TRUE (file.replaceWithText (text));
            // The time is set after writing, because writing itself stamps the current time.
            ASSERT_TRUE (file.setLastModificationTime (time));
        }

        /** One poll, then delivery of whatever change message it sent. */
        int poll (FileListener& listener)
        {
            const auto before = counter.count;
            // The change message is asynchronous. Dispatching it here delivers it at once, so the
            // difference is 0 or 1.
            listener.timerCallback();
            listener.dispatchPendingMessages();
            return counter.count - before;
        }

        juce::File folder, file;
        CountingListener counter;
    };
}

TEST_F (FileListenerTest, ConstructionAloneNeverSendsAChange)
{
    write ("a", pastTime);
    FileListener listener (file);
    listener.addChangeListener (&counter);

    EXPECT_TRUE (listener.isTimerRunning());
    EXPECT_EQ (listener.getTimerInterval(), 1000);
    // The constructor takes the first reading without reporting it, so an unchanged file gives
    // nothing.
    EXPECT_EQ (poll (listener), 0);
    EXPECT_EQ (poll (listener), 0);
}

TEST_F (FileListenerTest, EachChangeGivesExactlyOneCallback)
{
    write ("a", pastTime);
    FileListener listener (file);
    listener.addChangeListener (&counter);

    write ("b", pastTime + juce::RelativeTime::seconds (5));
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (counter.lastSource, &listener);
    // The reading is updated when a change is seen, so the same state does not report twice.
    EXPECT_EQ (poll (listener), 0);

    write ("c", pastTime + juce::RelativeTime::seconds (10));
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (poll (listener), 0);
}

TEST_F (FileListenerTest, TwoWritesBetweenPollsGiveOneCallback)
{
    write ("a", pastTime);
    FileListener listener (file);
    listener.addChangeListener (&counter);

    write ("b", pastTime + juce::RelativeTime::seconds (5));
    // Both writes fall before one poll, so only the final state (size 2, time +6 s) is compared.
    write ("cc", pastTime + juce::RelativeTime::seconds (6));
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (poll (listener), 0);
}

TEST_F (FileListenerTest, ChangesNotYetDeliveredArriveAsOneCallback)
{
    write ("a", pastTime);
    FileListener listener (file);
    listener.addChangeListener (&counter);

    write ("b", pastTime + juce::RelativeTime::seconds (5));
    // Each poll sees a change, but the ChangeBroadcaster keeps only one pending message until
    // dispatch.
    listener.timerCallback();
    write ("c", pastTime + juce::RelativeTime::seconds (9));
    listener.timerCallback();
    listener.dispatchPendingMessages();

    EXPECT_EQ (counter.count, 1);
}

TEST_F (FileListenerTest, CreatingAndDeletingTheFileEachCount)
{
    // The file does not exist yet. Absence is a reading too, so creation and deletion both differ
    // from it.
    FileListener listener (file);
    listener.addChangeListener (&counter);
    EXPECT_EQ (poll (listener), 0);

    write ("created", pastTime);
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (poll (listener), 0);

    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (poll (listener), 0);
}

TEST_F (FileListenerTest, ATimeMovedBackwardsCounts)
{
    write ("a", pastTime);
    FileListener listener (file);
    listener.addChangeListener (&counter);

    // A time three days earlier still counts: any difference matters, not only a newer time.
    ASSERT_TRUE (file.setLastModificationTime (pastTime - juce::RelativeTime::days (3)));
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (poll (listener), 0);
}

TEST_F (FileListenerTest, ASizeChangeUnderAnUnchangedTimeCounts)
{
    write ("short", pastTime);
    FileListener listener (file);
    listener.addChangeListener (&counter);

    // The time is the same, but the size goes from 5 to 13 bytes.
    write ("rather longer", pastTime);
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (poll (listener), 0);
}

TEST_F (FileListenerTest, AWriteInTheSameSecondAsTheLastReadingIsNotMissed)
{
    // Time stamps have whole seconds: a second write within the second of the
    // previous reading leaves time and size unchanged.
    const auto thisSecond = juce::Time ((juce::Time::currentTimeMillis() / 1000) * 1000);
    // Truncating to the second, e.g. 12345678 ms to 12345000 ms, gives both writes the same stamp.
    // Both texts are 7 bytes, so the listener must notice something besides time and size.
    write ("value=1", thisSecond);

    FileListener listener (file);
    listener.addChangeListener (&counter);

    write ("value=2", thisSecond);
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (poll (listener), 0);

    // Detected in the same second again after a change was seen.
    write ("value=3", thisSecond);
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (poll (listener), 0);
}

TEST_F (FileListenerTest, AWriteRightAfterADetectedChangeInTheSameSecondIsNotMissed)
{
    write ("value=1", pastTime);
    FileListener listener (file);
    listener.addChangeListener (&counter);

    const auto thisSecond = juce::Time ((juce::Time::currentTimeMillis() / 1000) * 1000);
    // This write is found by its new time. The next one keeps that time and the 7-byte size.
    write ("value=2", thisSecond);
    EXPECT_EQ (poll (listener), 1);

    write ("value=3", thisSecond);
    EXPECT_EQ (poll (listener), 1);
    EXPECT_EQ (poll (listener), 0);
}

TEST_F (FileListenerTest, NoChangeMessageArrivesAfterTheListenerIsDestroyed)
{
    write ("a", pastTime);
    auto listener = std::make_unique<FileListener> (file);
    listener->addChangeListener (&counter);

    write ("b", pastTime + juce::RelativeTime::seconds (5));
    listener->timerCallback();
    // The change is detected but not yet delivered. Destroying the listener must cancel its
    // pending message.
    listener.reset();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (counter.count, 0);
}

TEST_F (FileListenerTest, TheTimerNoticesAChangeByItself)
{
    write ("a", pastTime);
    FileListener listener (file);
    listener.addChangeListener (&counter);

    write ("b", pastTime + juce::RelativeTime::seconds (5));

    // Waits for the result, not for a speed: the poll runs once a second.
    for (int i = 0; i < 50 && counter.count == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    EXPECT_EQ (counter.count, 1);

    // 1300 ms covers at least one more timer poll, which must find nothing new.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1300);
    EXPECT_EQ (counter.count, 1);
}
