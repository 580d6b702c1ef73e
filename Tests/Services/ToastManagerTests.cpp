/*
 * Tests ToastManager, an overlay that dims its editor while it holds toasts and stacks them from
 * the top. Each show method logs the text at once, on the calling thread. On the message thread it
 * adds a Toast; from any other thread it hands the toast to the message thread, and the toast
 * arrives when that thread next runs. A click near a dismissible toast's right edge makes the
 * toast broadcast a change, and the manager's listener callback then removes it. Further tests pin
 * the level and colour-ID values and check painting per level and at tiny sizes.
 */
#include <gtest/gtest.h>

#include "kestrune_module/services/SharedKestruneLogger.h"
#include "kestrune_module/services/ToastManager.h"
#include "LogTestHelpers.h"
#include "kestrune_module/Binary/ResourceIndex.h"

#include <atomic>
#include <thread>

using namespace kestrune;
using kestrune::test::getExpectedLogFile;
using kestrune::test::readAppendedText;

namespace
{
    /** Stands in for the editor: a white component that adopts the overlay. */
    struct Editor : juce::Component
    {
        // The 400 by 300 size gives the layout numbers below: toasts are 400 minus two 10-pixel
        // margins, 380 wide.
        Editor() { setSize (400, 300); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }

        void adopt (ToastManager& manager)
        {
            addAndMakeVisible (manager);
            manager.setBounds (getLocalBounds());
        }
    };

    // Runs the dispatch loop for 30 ms, so change messages from clicked toasts and toasts handed
    // over from other threads are delivered before the test counts.
    void runMessageLoop()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    void click (Toast& toast, float x)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto position = juce::Point<float> (x, 25.0f);
        const auto now = juce::Time::getCurrentTime();
        // The event is built in the toast's own coordinates and passed straight to mouseDown, so
        // no window or hit-testing is needed; y = 25 is half the height of a 50-pixel toast.
        const juce::MouseEvent e (source, position, juce::ModifierKeys::leftButtonModifier,
                                  juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY,
                                  &toast, &toast, now, position, now, 1, false);
        toast.mouseDown (e);
    }

    // Collects the message part of each log line appended after byte offset before.
    juce::StringArray loggedMessagesSince (juce::int64 before)
    {
        juce::StringArray messages;

        for (auto& line : kestrune::test::splitLogLines (readAppendedText (getExpectedLogFile(), before)))
            messages.add (kestrune::test::messageOf (line));

        return messages;
    }

    class ToastManagerTest : public ::testing::Test
    {
    protected:
        SharedKestruneLogger logger;
        // Members are initialised in declaration order, so the size is read after the logger above
        // exists.
        juce::int64 logSizeBefore = getExpectedLogFile().getSize();
    };
}

//==============================================================================
struct LevelCase
{
    // A pointer to a member function, so one test body calls whichever show method the case names.
    void (ToastManager::*show) (const juce::String&);
    Toast::Level level;
    const char* shownText;
    bool dismissible;
};

class ToastLevels : public ToastManagerTest,
                    public ::testing::WithParamInterface<LevelCase> {};

TEST_P (ToastLevels, LogsAtOnceAndShowsTheSameText)
{
    const auto& c = GetParam();
    ToastManager manager;

    (manager.*c.show) ("Disk full");

    // Exactly one line is logged, and it is the shown text: both error levels prefix "ERROR: ",
    // the other levels log the text unchanged.
    EXPECT_EQ (loggedMessagesSince (logSizeBefore), juce::StringArray (c.shownText));
    ASSERT_EQ (manager.getNumToasts(), 1);
    EXPECT_EQ (manager.getToast (0)->getText(), c.shownText);
    EXPECT_EQ (manager.getToast (0)->getLevel(), c.level);
    EXPECT_EQ (manager.getToast (0)->isDismissible(), c.dismissible);
}

INSTANTIATE_TEST_SUITE_P (AllLevels, ToastLevels, ::testing::Values (
    LevelCase { &ToastManager::showError,           Toast::error,           "ERROR: Disk full", true },
    LevelCase { &ToastManager::showSuccess,         Toast::success,         "Disk full",        true },
    LevelCase { &ToastManager::showNotice,          Toast::notice,          "Disk full",        true },
    LevelCase { &ToastManager::showPersistentError, Toast::persistentError, "ERROR: Disk full", false }));

TEST (ToastLevelValues, AreFixed)
{
    // Pins each enum's number, so any renumbering of the levels or colour IDs fails here.
    EXPECT_EQ ((int) Toast::error, 0);
    EXPECT_EQ ((int) Toast::success, 1);
    EXPECT_EQ ((int) Toast::notice, 2);
    EXPECT_EQ ((int) Toast::persistentError, 3);
    EXPECT_EQ ((int) Toast::errorColourId, 0x2000020);
    EXPECT_EQ ((int) Toast::successColourId, 0x2000021);
    EXPECT_EQ ((int) Toast::noticeColourId, 0x2000022);
    EXPECT_EQ ((int) Toast::textColourId, 0x2000023);
}

//==============================================================================
TEST_F (ToastManagerTest, ToastsStackAndCloseUpWhenOneIsRemoved)
{
    Editor editor;
    ToastManager manager;
    editor.adopt (manager);
    // An overlay without toasts stays hidden, so it does not dim the editor.
    EXPECT_FALSE (manager.isVisible());

    manager.showError ("a");
    manager.showNotice ("b");
    manager.showSuccess ("c");

    ASSERT_EQ (manager.getNumToasts(), 3);
    EXPECT_TRUE (manager.isVisible());

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (manager.getToast (i)->getParentComponent(), &manager);
        EXPECT_TRUE (manager.getToast (i)->isVisible());
        // Worked layout: toast i sits at x 10, y 20 + 60 i, 380 wide and 50 high; for i = 2 that
        // is y 140.
        EXPECT_EQ (manager.getToast (i)->getBounds(), juce::Rectangle<int> (10, 20 + 60 * i, 380, 50));
    }

    // Removing the first toast moves "b" up from 80 to 20, and "c" from 140 to 80.
    manager.removeToast (0);
    ASSERT_EQ (manager.getNumToasts(), 2);
    EXPECT_EQ (manager.getToast (0)->getText(), "b");
    EXPECT_EQ (manager.getToast (0)->getY(), 20);
    EXPECT_EQ (manager.getToast (1)->getY(), 80);

    // Indices outside the array remove nothing.
    manager.removeToast (-1);
    manager.removeToast (2);
    EXPECT_EQ (manager.getNumToasts(), 2);

    manager.removeToast (1);
    manager.removeToast (0);
    EXPECT_EQ (manager.getNumToasts(), 0);
    EXPECT_FALSE (manager.isVisible());
}

TEST_F (ToastManagerTest, ResizingTheOverlayResizesTheToasts)
{
    Editor editor;
    ToastManager manager;
    editor.adopt (manager);
    manager.showNotice ("x");

    manager.setBounds (0, 0, 250, 300);
    // A width of 250 leaves 250 - 20 = 230 for the toast.
    EXPECT_EQ (manager.getToast (0)->getBounds(), juce::Rectangle<int> (10, 20, 230, 50));
}

TEST_F (ToastManagerTest, TheOverlayComesToTheFrontOfTheEditor)
{
    Editor editor;
    ToastManager manager;
    editor.adopt (manager);

    juce::Component control;
    editor.addAndMakeVisible (control);
    // The control added later sits above the overlay; showing a toast must bring the overlay back
    // to the top, index 1.
    ASSERT_EQ (editor.getIndexOfChildComponent (&manager), 0);

    manager.showNotice ("x");
    EXPECT_EQ (editor.getIndexOfChildComponent (&manager), 1);
}

TEST_F (ToastManagerTest, ClicksDismissOnlyRightOfTheBoundary)
{
    Editor editor;
    ToastManager manager;
    editor.adopt (manager);
    manager.showError ("a");
    manager.showNotice ("b");

    auto* first = manager.getToast (0);
    const auto w = first->getWidth();

    // The dismiss area lies right of w - 70: a click at w - 70 or at 5 leaves both toasts.
    click (*first, (float) (w - 70));
    click (*first, 5.0f);
    // Removal comes as a change message, so the loop must run before the count means anything.
    runMessageLoop();
    ASSERT_EQ (manager.getNumToasts(), 2);

    // 69.6 from the right edge rounds to w - 70 as well.
    click (*first, (float) w - 69.6f);
    runMessageLoop();
    ASSERT_EQ (manager.getNumToasts(), 2);

    click (*first, (float) (w - 69));
    runMessageLoop();
    ASSERT_EQ (manager.getNumToasts(), 1);
    EXPECT_EQ (manager.getToast (0)->getText(), "b");
    EXPECT_EQ (manager.getToast (0)->getY(), 20);
    // One child left shows the dismissed toast was also taken off the overlay, not only out of the
    // list.
    EXPECT_EQ (manager.getNumChildComponents(), 1);

    // After the last toast goes, the overlay hides and stops dimming the editor.
    click (*manager.getToast (0), (float) (w - 1));
    runMessageLoop();
    EXPECT_EQ (manager.getNumToasts(), 0);
    EXPECT_FALSE (manager.isVisible());
    EXPECT_EQ (manager.getNumChildComponents(), 0);
}

TEST_F (ToastManagerTest, DismissingDeliveredSynchronouslyDoesNotDeleteTheToastUnderItsOwnBroadcast)
{
    Editor editor;
    ToastManager manager;
    editor.adopt (manager);
    manager.showNotice ("a");

    auto* toast = manager.getToast (0);
    click (*toast, (float) (toast->getWidth() - 10));

    // Delivers the change message inside the toast's own broadcast.
    toast->dispatchPendingMessages();
    EXPECT_EQ (manager.getNumToasts(), 0);
    EXPECT_FALSE (manager.isVisible());

    runMessageLoop();
    EXPECT_EQ (manager.getNumToasts(), 0);
}

TEST_F (ToastManagerTest, APersistentErrorCannotBeDismissed)
{
    Editor editor;
    ToastManager manager;
    editor.adopt (manager);
    manager.showPersistentError ("fatal");

    auto* toast = manager.getToast (0);

    // The left edge, the first pixel that dismisses an ordinary toast, and the last pixel all
    // leave a persistent error in place.
    for (auto x : { 0, toast->getWidth() - 69, toast->getWidth() - 1 })
        click (*toast, (float) x);

    runMessageLoop();
    EXPECT_EQ (manager.getNumToasts(), 1);
    EXPECT_TRUE (manager.isVisible());
}

TEST_F (ToastManagerTest, ASourceThatIsNoToastOfThisManagerChangesNothing)
{
    Editor editor;
    ToastManager manager;
    editor.adopt (manager);
    manager.showNotice ("a");

    // The stranger is a Toast this manager does not hold, the broadcaster is no Toast, and nullptr
    // is no source: each must leave the one toast alone.
    Toast stranger ("other", Toast::notice, true);
    juce::ChangeBroadcaster broadcaster;
    manager.changeListenerCallback (&stranger);
    manager.changeListenerCallback (&broadcaster);
    manager.changeListenerCallback (nullptr);

    EXPECT_EQ (manager.getNumToasts(), 1);
}

//==============================================================================
TEST_F (ToastManagerTest, ToastsRaisedWithNoEditorWaitAndShowWhenAnEditorAdoptsTheOverlay)
{
    ToastManager manager;
    // With no parent yet, the toast is kept but not added as a child, and the overlay stays hidden
    // until an editor adopts it.
    manager.showError ("No factory presets found! Please reinstall the plugin.");

    ASSERT_EQ (manager.getNumToasts(), 1);
    EXPECT_EQ (manager.getToast (0)->getParentComponent(), nullptr);
    EXPECT_FALSE (manager.isVisible());

    Editor editor;
    editor.adopt (manager);

    EXPECT_TRUE (manager.isVisible());
    EXPECT_EQ (manager.getToast (0)->getParentComponent(), &manager);
    EXPECT_EQ (manager.getToast (0)->getBounds(), juce::Rectangle<int> (10, 20, 380, 50));
}

TEST_F (ToastManagerTest, AnOverlayOfUnchangedSizeStillLaysOutWhenAdopted)
{
    ToastManager manager;
    // These bounds match the editor's, so the setBounds inside adopt changes no size and calls no
    // resized(); layout must come from being adopted.
    manager.setBounds (0, 0, 400, 300);

    // No toast: adopting it must not leave an empty, dimming overlay.
    {
        Editor editor;
        editor.adopt (manager);
        EXPECT_FALSE (manager.isVisible());
    }

    manager.showNotice ("raised while closed");

    Editor editor;
    editor.adopt (manager);    // same size: no resized()
    EXPECT_TRUE (manager.isVisible());
    EXPECT_EQ (manager.getToast (0)->getBounds(), juce::Rectangle<int> (10, 20, 380, 50));
}

TEST_F (ToastManagerTest, TheOverlayDimsTheEditorExactlyWhileToastsAreShown)
{
    Editor editor;
    ToastManager manager;
    editor.adopt (manager);

    const auto pixelOutsideToasts = [&editor]
    {
        // Pixel (200, 290) lies below the first toast row (20 to 70), so it shows only the editor
        // and any dimming over it.
        return editor.createComponentSnapshot (editor.getLocalBounds()).getPixelAt (200, 290);
    };

    EXPECT_EQ (pixelOutsideToasts(), juce::Colours::white);

    manager.showNotice ("x");
    const auto dimmed = pixelOutsideToasts();
    // White dimmed to about 51, a fifth of 255; the tolerance of 2 allows for rounding when
    // blending.
    EXPECT_NEAR (dimmed.getRed(), 51, 2);
    EXPECT_NEAR (dimmed.getGreen(), 51, 2);
    EXPECT_NEAR (dimmed.getBlue(), 51, 2);

    manager.removeToast (0);
    EXPECT_EQ (pixelOutsideToasts(), juce::Colours::white);
}

//==============================================================================
TEST_F (ToastManagerTest, AToastFromAnotherThreadIsLoggedAtOnceAndShownOnTheMessageThread)
{
    Editor editor;
    ToastManager manager;
    editor.adopt (manager);

    // Called off the message thread: the text is logged at once, and the toast waits for the
    // message thread.
    std::thread worker ([&manager] { manager.showError ("from a worker"); });
    worker.join();

    // Logged on the calling thread, before the message thread has run.
    EXPECT_EQ (loggedMessagesSince (logSizeBefore), juce::StringArray ("ERROR: from a worker"));
    // Nothing is shown yet, because the message thread has not run since the handover.
    EXPECT_EQ (manager.getNumToasts(), 0);

    // A toast raised on the message thread meanwhile keeps its place after it.
    manager.showNotice ("on the message thread");
    // Two toasts without running the loop: showing on the message thread first takes in the toast
    // handed over earlier, so arrival order is kept.
    ASSERT_EQ (manager.getNumToasts(), 2);
    EXPECT_EQ (manager.getToast (0)->getText(), "ERROR: from a worker");
    EXPECT_EQ (manager.getToast (1)->getText(), "on the message thread");

    std::thread second ([&manager] { manager.showSuccess ("later"); });
    second.join();
    runMessageLoop();

    ASSERT_EQ (manager.getNumToasts(), 3);
    EXPECT_EQ (manager.getToast (2)->getText(), "later");
    // Third row: 20 + 60 × 2 = 140.
    EXPECT_EQ (manager.getToast (2)->getY(), 140);
    EXPECT_TRUE (manager.getToast (2)->isVisible());
}

TEST_F (ToastManagerTest, ManyThreadsRaisingToastsLoseNone)
{
    ToastManager manager;
    constexpr int numThreads = 4, perThread = 25;
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&manager]
        {
            for (int i = 0; i < perThread; ++i)
                manager.showNotice ("n");
        });

    for (auto& thread : threads)
        thread.join();

    runMessageLoop();
    // 4 threads of 25 give 100 toasts and 100 log lines, none dropped by the handover.
    EXPECT_EQ (manager.getNumToasts(), numThreads * perThread);
    EXPECT_EQ (loggedMessagesSince (logSizeBefore).size(), numThreads * perThread);
}

TEST_F (ToastManagerTest, ManagersDestroyedOnAHostThreadWhileTheirToastsAreDeliveredAreSafe)
{
    // As in an LV2 host: the host's thread creates, uses and destroys the manager
    // while JUCE's message thread delivers what it handed over.
    std::atomic<bool> done { false };

    // Passes by finishing: the message thread is pumped in 1 ms slices while managers die with
    // deliveries still pending.
    std::thread host ([&]
    {
        for (int i = 0; i < 500; ++i)
        {
            auto manager = std::make_unique<ToastManager>();
            manager->showError ("from the host thread");

            // Yielding on every other pass varies how creation and destruction interleave with
            // deliveries.
            if (i % 2 == 0)
                juce::Thread::yield();

            manager.reset();
        }

        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    host.join();
    runMessageLoop();
}

TEST_F (ToastManagerTest, AManagerDeletedBeforeAHandedOverToastArrivesIsSafe)
{
    auto manager = std::make_unique<ToastManager>();
    std::thread worker ([&manager] { manager->showError ("late"); });
    worker.join();

    // The manager is gone before the handed-over toast is delivered; the delivery must find
    // nothing to add to.
    manager.reset();
    runMessageLoop();
    SUCCEED();
}

//==============================================================================
struct PaintCase
{
    Toast::Level level;
    int colourId;
};

class ToastPainting : public ::testing::TestWithParam<PaintCase> {};

TEST_P (ToastPainting, BackgroundFollowsTheLevelsColourId)
{
    const auto& c = GetParam();

    juce::LookAndFeel_V4 lookAndFeel;
    // Pure red, green and blue backgrounds with white text keep the text easy to tell from any
    // background.
    lookAndFeel.setColour (Toast::errorColourId, juce::Colour (0xffff0000));
    lookAndFeel.setColour (Toast::successColourId, juce::Colour (0xff00ff00));
    lookAndFeel.setColour (Toast::noticeColourId, juce::Colour (0xff0000ff));
    lookAndFeel.setColour (Toast::textColourId, juce::Colour (0xffffffff));

    // The embedded typeface keeps the text check independent of the machine's fonts.
    lookAndFeel.setDefaultSansSerifTypeface (juce::Typeface::createSystemTypefaceFor (
        kestrune::ResourceIndex::NunitoSemiBold_ttf, (size_t) kestrune::ResourceIndex::NunitoSemiBold_ttfSize));

    Toast toast ("A message", c.level, true);
    toast.setLookAndFeel (&lookAndFeel);
    toast.setBounds (0, 0, 380, 50);

    const auto image = toast.createComponentSnapshot (toast.getLocalBounds());
    // (190, 46) is near the bottom middle, below the text, so it shows the background alone; a
    // persistent error uses the error colour.
    EXPECT_EQ (image.getPixelAt (190, 46), lookAndFeel.findColour (c.colourId));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);    // rounded corner

    // Text is drawn in the text colour somewhere in the message and in "DISMISS".
    const auto hasTextPixels = [&image] (juce::Rectangle<int> area)
    {
        // Text pixels are found as bright and unsaturated, which only the white text colour is
        // against these saturated backgrounds.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.9f && image.getPixelAt (x, y).getSaturation() < 0.1f)
                    return true;
        return false;
    };

    EXPECT_TRUE (hasTextPixels ({ 5, 5, 100, 20 }));
    // The rightmost 70 of 380 pixels, from 310, hold "DISMISS", matching the clickable area
    // checked above.
    EXPECT_TRUE (hasTextPixels ({ 310, 0, 60, 50 }));
    toast.setLookAndFeel (nullptr);
}

INSTANTIATE_TEST_SUITE_P (AllLevels, ToastPainting, ::testing::Values (
    PaintCase { Toast::error,           Toast::errorColourId },
    PaintCase { Toast::persistentError, Toast::errorColourId },
    PaintCase { Toast::success,         Toast::successColourId },
    PaintCase { Toast::notice,          Toast::noticeColourId }));

TEST (ToastPaintingBounds, TinyToastsPaintWithoutFailing)
{
    Toast toast ("A long message that cannot fit", Toast::notice, true);

    // Sizes down to 1 by 1, smaller than the dismiss area and the text, must still give a valid
    // snapshot.
    for (auto size : { juce::Rectangle<int> (0, 0, 1, 1), juce::Rectangle<int> (0, 0, 8, 8), juce::Rectangle<int> (0, 0, 60, 50) })
    {
        toast.setBounds (size);
        EXPECT_TRUE (toast.createComponentSnapshot (toast.getLocalBounds()).isValid());
    }
}
