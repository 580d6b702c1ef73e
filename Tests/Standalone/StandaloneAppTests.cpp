/*
 * Tests the standalone application class with its only device type replaced by a fake one. The
 * tests cover its identity and where it keeps settings, window creation, what shutdown saves, and
 * how a system quit request copes with modal components through the quitRetry timer. They also
 * check that unreadable settings files are set aside while the application starts with empty
 * settings. The settings folder is removed before each test. Afterwards, modal components are
 * dismissed and the process-wide wrapper type, which the application sets, is reset. A
 * parameterized suite feeds handwritten broken files and HiddenNesting documents as the settings
 * file.
 */
#include <gtest/gtest.h>

#include "HiddenNesting.h"
#include "LogCapture.h"
#include "StandaloneWindowSupport.h"
#include "kestrune_module/standalone/KestruneStandaloneApp.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    // As a string, which compares empty contents too.
    std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        // Building the string from the byte range keeps zero bytes, so the binary case is compared
        // in full rather than up to its first zero.
        return { block.begin(), block.end() };
    }

    bool quitWasRequested()
    {
        // This becomes true once the message loop has been told to stop, which is how a quit shows
        // up in a test.
        return juce::MessageManager::getInstance()->hasStopMessageBeenSent();
    }

    // The application as it is, on a fake device instead of the system's drivers.
    struct AppOnFakeDevice : KestruneStandaloneApp
    {
        // Returning only the fake type keeps the application off the system's drivers; the
        // identity test checks the window picked it.
        std::unique_ptr<juce::AudioIODeviceType> createOnlyDeviceType() override
        {
            return std::make_unique<FakeAudioDeviceType>();
        }
    };
}

class StandaloneAppOnScreen : public ::testing::Test
{
protected:
    void SetUp() override { applicationSettingsFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override
    {
        dismissModalComponents();

        // The application marks the whole process as a standalone one; later tests
        // of this process make their processors as a host would.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }
};

TEST_F (StandaloneAppOnScreen, NamesItselfAndKeepsItsSettingsInTheHomeFolder)
{
    // Construction alone, before initialise, already sets the wrapper type and the settings file.
    AppOnFakeDevice app;

    EXPECT_EQ (app.getApplicationName(), "Vorle");
    EXPECT_EQ (app.getApplicationVersion(), "1.5.1");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
    EXPECT_EQ (juce::PluginHostType::getPluginLoadedAs(), juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (app.appProperties.getUserSettings()->getFile(), applicationSettingsFile());

    app.initialise ({});
    ASSERT_NE (app.mainWindow, nullptr);
    EXPECT_TRUE (app.mainWindow->isVisible());
    EXPECT_EQ (app.mainWindow->getName(), "Vorle");
    EXPECT_EQ (app.mainWindow->getPluginHolder()->deviceManager.getCurrentAudioDeviceType(), "Fake")
        << "the window offers the device type the application chooses";

    // shutdown must leave the settings file on disk.
    app.shutdown();
    EXPECT_TRUE (applicationSettingsFile().existsAsFile());
}

// Ctrl+C reaches shutdown without a quit request: the state of the run must still be saved.
TEST_F (StandaloneAppOnScreen, ShutdownSavesThePluginState)
{
    AppOnFakeDevice app;
    app.initialise ({});
    // A distinct value of 8 is set before shutdown. It is read back from disk, decoded from base64
    // and loaded into a fresh holder, so the test shows the value went through the saved state
    // rather than live memory.
    setParameter (*app.mainWindow->getPluginHolder(), "tiltgain", 8.0f);

    app.shutdown();

    juce::PropertiesFile reread (applicationSettingsFile(), {});
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (reread.getValue ("filterState")));

    auto holder = makeHolder (nullptr);
    holder->processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (getParameter (*holder, "tiltgain"), 8.0f);
    EXPECT_TRUE (reread.containsKey ("windowX"));
    EXPECT_TRUE (reread.containsKey ("audioSetup"));
}

TEST_F (StandaloneAppOnScreen, AQuitRequestClosesTheSettingsDialogSavesAndQuitsOnTheNextTry)
{
    // Outside a process of its own, the test returns early and counts as passed.
    if (! runsInAProcessOfItsOwn())
        return;

    AppOnFakeDevice app;
    app.initialise ({});
    // The menu handler opens the audio settings dialog as a modal component, which the quit
    // request must deal with.
    contentOf (*app.mainWindow).handleMenuResult (StandaloneContentComponent::audioSettingsItem);
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // While a dialog is open, the request saves the state at once but does not quit. Instead it
    // starts the retry timer at 100 ms.
    app.systemRequestedQuit();

    EXPECT_TRUE (app.appProperties.getUserSettings()->containsKey ("filterState"));
    EXPECT_FALSE (quitWasRequested()) << "not while the dialog is open";
    EXPECT_TRUE (app.quitRetry.isTimerRunning());
    EXPECT_EQ (app.quitRetry.getTimerInterval(), 100);

    // The dialog goes when its dismissal is dispatched; then the retry quits.
    ASSERT_TRUE (runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    // The timer callback is called directly, so the retry happens at a known point instead of
    // after a real timer tick.
    app.quitRetry.timerCallback();
    EXPECT_TRUE (quitWasRequested());

    app.shutdown();
}

TEST_F (StandaloneAppOnScreen, AQuitRequestGivesUpOnADialogThatNeverCloses)
{
    if (! runsInAProcessOfItsOwn())
        return;

    AppOnFakeDevice app;
    app.initialise ({});

    juce::Component stubborn;
    stubborn.setSize (20, 20);
    stubborn.addToDesktop (0);
    stubborn.setVisible (true);

    // Modal state is re-entered before every attempt, so each attempt finds a modal component
    // whatever the previous attempt did to it.
    stubborn.enterModalState (false);
    app.systemRequestedQuit();

    // The request and the first maximumQuitAttempts - 1 timer callbacks all leave the application
    // running. Each iteration checks the state left by the step before it.
    for (int retry = 1; retry < KestruneStandaloneApp::maximumQuitAttempts; ++retry)
    {
        ASSERT_FALSE (quitWasRequested()) << "retry " << retry;
        stubborn.enterModalState (false);
        app.quitRetry.timerCallback();
    }

    ASSERT_FALSE (quitWasRequested());
    stubborn.enterModalState (false);
    // This is callback number maximumQuitAttempts, which must quit even though a modal component
    // remains.
    app.quitRetry.timerCallback();
    EXPECT_TRUE (quitWasRequested()) << "after " << KestruneStandaloneApp::maximumQuitAttempts << " tries it quits anyway";

    // The component leaves modal state before shutdown, so nothing modal remains while the
    // application shuts down.
    stubborn.exitModalState (0);
    app.shutdown();
}

namespace
{
    struct RefusedFileCase
    {
        std::string description;
        std::function<void (const juce::File&)> write;
        // gtest prints the description, so a failing case names its file.
        friend std::ostream& operator<< (std::ostream& os, const RefusedFileCase& c) { return os << c.description; }
    };
}

class UnreadableSettingsFileOnScreen : public StandaloneAppOnScreen,
                               public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P (UnreadableSettingsFileOnScreen, IsKeptAsideAndTheApplicationStartsAfresh)
{
    // SetUp removed the folder, so it is recreated before the broken file is written. The bytes
    // are read now to compare against what is set aside.
    applicationSettingsFile().getParentDirectory().createDirectory();
    GetParam().write (applicationSettingsFile());
    const auto original = bytesOf (applicationSettingsFile());

    LogCapture log;
    // The refusal already happens during construction, which is why every check comes before
    // initialise.
    AppOnFakeDevice app;

    const auto refused = applicationSettingsFile().getSiblingFile ("Vorle.settings.refused");
    ASSERT_TRUE (refused.existsAsFile()) << "kept, not deleted";
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("Settings file refused")) << log.getLines().joinIntoString ("\n");
    EXPECT_EQ (bytesOf (refused), original);
    // The rejected content is not loaded; the application starts with no properties at all.
    EXPECT_TRUE (app.appProperties.getUserSettings()->getAllProperties().size() == 0);

    app.initialise ({});
    app.shutdown();
}

INSTANTIATE_TEST_SUITE_P (Files, UnreadableSettingsFileOnScreen, ::testing::Values (
    RefusedFileCase { "nested without end", [] (const juce::File& f)
    {
        // The root is opened, then 300000 VALUE elements that are never closed.
        f.replaceWithText ("<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 300000));
    } },
    RefusedFileCase { "not XML", [] (const juce::File& f) { f.replaceWithText ("windowX=10\nwindowY=20\n"); } },
    RefusedFileCase { "empty", [] (const juce::File& f) { f.create(); } },
    RefusedFileCase { "another document", [] (const juce::File& f) { f.replaceWithText ("<vorle version=\"1.5.1\"/>"); } },
    RefusedFileCase { "JUCE's binary form", [] (const juce::File& f)
    {
        // A PropertiesFile in its binary storage form, with one value, which must be refused like
        // the malformed XML cases.
        juce::FileOutputStream out (f);
        out.write ("PROP", 4);
        out.writeInt (1);
        out.writeString ("windowX");
        out.writeString ("10");
    } }));

namespace
{
    // Each family as the whole settings file, and escaped as the device setup it keeps.
    // The documents are made when a case runs: every test of this program registers
    // the table, and making them all costs seconds under a sanitizer.
    std::vector<RefusedFileCase> hiddenNestingCases()
    {
        std::vector<RefusedFileCase> cases;

        for (const auto& family : HiddenNesting::families())
        {
            // Each family gives two cases: once as the whole file under PROPERTIES, and once
            // escaped inside an audioSetup value under DEVICESETUP. The lambdas capture the family
            // by value, so they stay valid after the loop ends.
            cases.push_back ({ family.name, [family] (const juce::File& f)
            {
                f.replaceWithText (family.make ("PROPERTIES", HiddenNesting::crashingDepth));
            } });
            cases.push_back ({ std::string ("escaped device setup, ") + family.name, [family] (const juce::File& f)
            {
                f.replaceWithText (HiddenNesting::asEscapedValue ("audioSetup", family.make ("DEVICESETUP", HiddenNesting::crashingDepth)));
            } });
        }

        return cases;
    }
}

// Registration builds only the small case objects; each document is generated when its case writes
// the file.
INSTANTIATE_TEST_SUITE_P (HiddenNesting, UnreadableSettingsFileOnScreen, ::testing::ValuesIn (hiddenNestingCases()));

TEST_F (StandaloneAppOnScreen, AReadableSettingsFileIsUsed)
{
    applicationSettingsFile().getParentDirectory().createDirectory();
    // A well-formed file whose windowX of 120 and windowY of 80 must place the main window there,
    // with nothing set aside.
    ASSERT_TRUE (applicationSettingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                                                 "<VALUE name=\"windowX\" val=\"120\"/><VALUE name=\"windowY\" val=\"80\"/>"
                                                 "</PROPERTIES>"));
    AppOnFakeDevice app;
    app.initialise ({});

    EXPECT_FALSE (applicationSettingsFile().getSiblingFile ("Vorle.settings.refused").existsAsFile());
    EXPECT_EQ (app.mainWindow->getPosition(), juce::Point<int> (120, 80));

    app.shutdown();
}
