#include "EditorTestSupport.h"

#include "LogCapture.h"
#include "kestrune_module/editor/BoundedTextRequest.h"

using namespace kestrune;
using namespace kestrune::test;
using namespace editortest;

namespace
{
    /** The test's own version service: a Python script on 127.0.0.1 that serves a
        canned answer, counts requests and can stall. It is killed when the test
        ends, and stops by itself should the test die first. */
    class VersionServer
    {
    public:
        VersionServer()
        {
            control = getTestHome().getChildFile ("version-service").getNonexistentChildFile ("run", {}, false);
            control.createDirectory();
            serve ("[]");

            const auto script = fileAt (KESTRUNE_SOURCE_DIR).getChildFile ("Tests/Editor/version_server.py");
            started = process.start (juce::StringArray { "/usr/bin/python3", script.getFullPathName(),
                                                         control.getFullPathName() }, 0);

            const auto portFile = control.getChildFile ("port");

            for (int i = 0; started && i < 500 && ! portFile.existsAsFile(); ++i)
                juce::Thread::sleep (10);

            port = portFile.loadFileAsString().getIntValue();
        }

        ~VersionServer()
        {
            process.kill();
        }

        bool isRunning() const { return started && port > 0; }

        juce::String getAddress() const { return "http://127.0.0.1:" + juce::String (port); }

        void serve (const juce::String& body, int status = 200, bool stall = false, bool trickle = false)
        {
            auto* settings = new juce::DynamicObject();
            settings->setProperty ("body", body);
            settings->setProperty ("status", status);
            settings->setProperty ("stall", stall);
            settings->setProperty ("trickle", trickle);
            control.getChildFile ("answer.json").replaceWithText (juce::JSON::toString (juce::var (settings)));
        }

        juce::StringArray getRequests() const
        {
            juce::StringArray lines;
            lines.addLines (control.getChildFile ("requests.log").loadFileAsString().trimEnd());
            lines.removeEmptyStrings();
            return lines;
        }

        int getPort() const { return port; }

    private:
        juce::File control;
        juce::ChildProcess process;
        bool started = false;
        int port = 0;
    };

    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    /** The editor's top bar pointed at the test's server; the check starts at once
        instead of five seconds later. */
    struct UpdateCheckTest : EditorTest
    {
        UpdateCheckTest()
        {
            EXPECT_TRUE (server.isRunning());
            ::setenv ("KESTRUNE_VERSION_SERVICE", server.getAddress().toRawUTF8(), 1);
        }

        ~UpdateCheckTest() override
        {
            if (editor != nullptr)
                editor->topBar.removeChangeListener (&finished);

            ::setenv ("KESTRUNE_VERSION_SERVICE", previousService.toRawUTF8(), 1);
        }

        const juce::String previousService = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_VERSION_SERVICE", {});

        TopBar& startCheck()
        {
            auto& bar = open().topBar;
            bar.addChangeListener (&finished);
            bar.timerCallback();
            return bar;
        }

        bool waitUntilFinished (int timeoutMs = 8000)
        {
            return runMessageLoopUntil ([this] { return finished.count > 0; }, timeoutMs);
        }

        VersionServer server;
        ChangeCounter finished;
    };

    juce::String entry (const juce::String& name, const juce::String& version)
    {
        return "{\"name\": \"" + name + "\", \"version\": \"" + version + "\", \"url\": \"https://example.invalid\"}";
    }
}

//==============================================================================
struct AnswerCase
{
    const char* name;
    juce::String answer;
    bool update;
};

struct VersionAnswers : ::testing::TestWithParam<AnswerCase> {};

TEST_P (VersionAnswers, DecideWhetherAnUpdateIsOffered)
{
    EXPECT_EQ (TopBar::answerOffersUpdate (GetParam().answer), GetParam().update);
}

INSTANTIATE_TEST_SUITE_P (Table, VersionAnswers, ::testing::Values (
    AnswerCase { "Newer", "[" + entry ("Vorle", "1.6.0") + "]", true },
    AnswerCase { "NewMajor", "[" + entry ("Vorle", "2.0.0") + "]", true },
    AnswerCase { "NewPatch", "[" + entry ("Vorle", "1.5.2") + "]", true },
    AnswerCase { "Same", "[" + entry ("Vorle", "1.5.1") + "]", false },
    AnswerCase { "Older", "[" + entry ("Vorle", "1.5.0") + "]", false },
    AnswerCase { "MuchOlder", "[" + entry ("Vorle", "1.4.9") + "]", false },
    AnswerCase { "EmptyVersion", "[" + entry ("Vorle", "") + "]", false },
    AnswerCase { "TwoParts", "[" + entry ("Vorle", "1.6") + "]", true },
    AnswerCase { "FourParts", "[" + entry ("Vorle", "1.6.0.1") + "]", true },
    AnswerCase { "Word", "[" + entry ("Vorle", "latest") + "]", true },
    AnswerCase { "LeadingZero", "[" + entry ("Vorle", "01.5.1") + "]", true },
    AnswerCase { "AnyQualifyingEntry", "[" + entry ("Vorle", "1.5.0") + ", " + entry ("Vorle", "1.7.0") + "]", true },
    AnswerCase { "OtherProduct", "[" + entry ("Brisk", "9.0.0") + "]", false },
    AnswerCase { "NameInOtherCase", "[" + entry ("vorle", "9.0.0") + "]", false },
    AnswerCase { "EntriesThatAreNoObjects", "[1, \"Vorle\", null, [], " + entry ("Vorle", "1.6.0") + "]", true },
    AnswerCase { "NumberVersion", "[{\"name\": \"Vorle\", \"version\": 2}]", true },
    AnswerCase { "NoVersionProperty", "[{\"name\": \"Vorle\"}]", false },
    AnswerCase { "NotAnArray", entry ("Vorle", "1.6.0"), false },
    AnswerCase { "Malformed", "[{\"name\": \"Vorle\", \"version\": ", false },
    AnswerCase { "Empty", "", false },
    AnswerCase { "ErrorPage", "<html><body>502 Bad Gateway</body></html>", false },
    AnswerCase { "DeeplyNested", juce::String::repeatedString ("[", 200000), false },
    AnswerCase { "NestedInsideAStringIsFine", "[{\"name\": \"Vorle\", \"version\": \"1.6.0\", \"x\": \""
                                              + juce::String::repeatedString ("[", 5000) + "\"}]", true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (VersionServiceAddress, IsTheMakersHttpsServiceUnlessALocalTestServerIsNamed)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_VERSION_SERVICE", {});
    const juce::URL product (TopBar::versionServiceAddress);
    EXPECT_TRUE (product.toString (false).startsWith ("https://"));
    EXPECT_EQ (product.getSubPath(), "api/versions");
    static_assert (JUCE_USE_CURL == 1, "https needs JUCE's curl support on Linux");

    const struct { const char* setting; const char* expected; } cases[] = {
        { "http://127.0.0.1:8123", "http://127.0.0.1:8123/api/versions" },
        { "http://127.0.0.1:1", "http://127.0.0.1:1/api/versions" },
        { "https://127.0.0.1:8123", TopBar::versionServiceAddress },
        { "http://127.0.0.1:8123/", TopBar::versionServiceAddress },
        { "http://127.0.0.1:8123@evil.example", TopBar::versionServiceAddress },
        { "http://127.0.0.1.evil.example:80", TopBar::versionServiceAddress },
        { "http://127.0.0.1:99999", TopBar::versionServiceAddress },
        { "http://127.0.0.1:", TopBar::versionServiceAddress },
        { "http://localhost:8123", TopBar::versionServiceAddress },
        { "http://10.0.0.1:8123", TopBar::versionServiceAddress },
        { "", TopBar::versionServiceAddress },
    };

    for (const auto& c : cases)
    {
        ::setenv ("KESTRUNE_VERSION_SERVICE", c.setting, 1);
        EXPECT_EQ (TopBar::getVersionServiceUrl().toString (false), c.expected) << c.setting;
    }

    ::setenv ("KESTRUNE_VERSION_SERVICE", previous.toRawUTF8(), 1);
}

TEST (VersionServiceAddress, HttpsGoesOutAsATlsHandshake)
{
    VersionServer server;
    ASSERT_TRUE (server.isRunning());

    // The test server speaks no TLS, so the request fails; what matters is that it left as TLS.
    BoundedTextRequest request;
    const auto answer = request.get (juce::URL ("https://127.0.0.1:" + juce::String (server.getPort()) + "/api/versions"));

    EXPECT_TRUE (answer.isEmpty());
    EXPECT_EQ (server.getRequests(), juce::StringArray ("TLS"));
}

//==============================================================================
struct ServedCase
{
    const char* name;
    juce::String body;
    int status;
    bool update;
};

struct UpdateCheckAgainstServer : UpdateCheckTest, ::testing::WithParamInterface<ServedCase> {};

TEST_P (UpdateCheckAgainstServer, OneGetDecidesTheButton)
{
    const auto& c = GetParam();
    server.serve (c.body, c.status);

    auto& bar = startCheck();
    EXPECT_FALSE (bar.updateButton.isEnabled());
    ASSERT_TRUE (waitUntilFinished());

    EXPECT_EQ (server.getRequests(), juce::StringArray ("GET /api/versions HTTP/1.1"));
    EXPECT_EQ (bar.isUpdateAvailable(), c.update);
    EXPECT_EQ (bar.updateButton.isEnabled(), c.update);
}

INSTANTIATE_TEST_SUITE_P (Answers, UpdateCheckAgainstServer, ::testing::Values (
    ServedCase { "Newer", "[" + entry ("Vorle", "1.6.0") + "]", 200, true },
    ServedCase { "Same", "[" + entry ("Vorle", "1.5.1") + "]", 200, false },
    ServedCase { "Older", "[" + entry ("Vorle", "1.4.9") + "]", 200, false },
    ServedCase { "OtherName", "[" + entry ("Brisk", "2.0.0") + "]", 200, false },
    ServedCase { "NameInOtherCase", "[" + entry ("VORLE", "2.0.0") + "]", 200, false },
    ServedCase { "TwoEntries", "[" + entry ("Vorle", "1.5.0") + "," + entry ("Vorle", "1.7.0") + "]", 200, true },
    ServedCase { "Malformed", "[{\"name\": \"Vorle\"", 200, false },
    ServedCase { "Empty", "", 200, false },
    ServedCase { "ErrorStatus", "<html>Internal Server Error</html>", 500, false },
    ServedCase { "ErrorStatusIsNotExamined", "[" + entry ("Vorle", "1.6.0") + "]", 500, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (UpdateCheckTest, AnOversizedAnswerIsIgnored)
{
    server.serve ("[" + entry ("Vorle", "1.6.0") + "," + juce::String::repeatedString ("0,", 100000) + "0]");

    auto& bar = startCheck();
    ASSERT_TRUE (waitUntilFinished());
    EXPECT_FALSE (bar.updateButton.isEnabled());
}

TEST_F (UpdateCheckTest, NoServiceListeningLeavesTheButtonDisabledQuietly)
{
    processor = std::make_unique<VorleAudioProcessor>();   // installs its logger first
    LogCapture log;
    ::setenv ("KESTRUNE_VERSION_SERVICE", "http://127.0.0.1:1", 1);

    auto& bar = startCheck();
    ASSERT_TRUE (waitUntilFinished());

    EXPECT_FALSE (bar.updateButton.isEnabled());
    EXPECT_EQ (processor->toastManager.getNumToasts(), 0);
    EXPECT_TRUE (log.getLines().isEmpty()) << log.getLines().joinIntoString ("\n");
}

TEST_F (UpdateCheckTest, AServerThatNeverAnswersLeavesTheButtonDisabled)
{
    server.serve ("[" + entry ("Vorle", "9.0.0") + "]", 200, true);

    auto& bar = startCheck();
    ASSERT_TRUE (waitUntilFinished (TopBar::connectionTimeoutMs + 5000));

    EXPECT_EQ (server.getRequests().size(), 1);
    EXPECT_FALSE (bar.updateButton.isEnabled());
}

TEST_F (UpdateCheckTest, ClosingWhileTheServerStallsWaitsBrieflyAndKillsNothing)
{
    processor = std::make_unique<VorleAudioProcessor>();   // installs its logger first
    LogCapture log;
    server.serve ("[" + entry ("Vorle", "9.0.0") + "]", 200, true);
    startCheck();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return server.getRequests().size() == 1; }));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    editor->topBar.removeChangeListener (&finished);
    editor.reset();
    const auto closingMs = juce::Time::getMillisecondCounterHiRes() - before;

    EXPECT_LT (closingMs, 2500.0);
    EXPECT_TRUE (log.getLines().isEmpty()) << log.getLines().joinIntoString ("\n");
}

TEST_F (UpdateCheckTest, WhenTheRequestsTimeIsUpTheTimerCancelsIt)
{
    server.serve ("[" + entry ("Vorle", "9.0.0") + "]", 200, true);
    auto& bar = startCheck();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return server.getRequests().size() == 1; }));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    bar.timerCallback();    // the second firing: the time limit
    ASSERT_TRUE (waitUntilFinished (2000));

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1500.0);
    EXPECT_FALSE (bar.updateButton.isEnabled());
}

TEST_F (UpdateCheckTest, ATricklingAnswerIsCutOffAtTheTimeLimit)
{
    server.serve ({}, 200, false, true);
    BoundedTextRequest request ({ 3000, 600, 64 * 1024 });

    const auto before = juce::Time::getMillisecondCounterHiRes();
    const auto answer = request.get (TopBar::getVersionServiceUrl());
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - before;

    EXPECT_TRUE (answer.isEmpty());
    EXPECT_GE (tookMs, 600.0);
    EXPECT_LT (tookMs, 2000.0);
}

//==============================================================================
// Real time: the timer, not a direct call, starts the check.
TEST_F (UpdateCheckTest, TheCheckRunsOnceAboutFiveSecondsAfterOpeningAndNotForAClosedEditor)
{
    server.serve ("[" + entry ("Vorle", "1.6.0") + "]");

    const auto opened = juce::Time::getMillisecondCounterHiRes();
    auto& e = open();

    // A second editor of another instance, closed before its five seconds are up.
    VorleAudioProcessor otherProcessor;
    auto early = std::make_unique<VorleAudioProcessorEditor> (otherProcessor);
    deliverMessages (2000);
    early.reset();

    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! server.getRequests().isEmpty(); }, 7000));
    const auto requestedAfter = juce::Time::getMillisecondCounterHiRes() - opened;
    EXPECT_GE (requestedAfter, 4500.0);
    EXPECT_LE (requestedAfter, 7000.0);

    ASSERT_TRUE (runMessageLoopUntil ([&e] { return e.topBar.updateButton.isEnabled(); }, 3000));
    deliverMessages (700);
    EXPECT_EQ (server.getRequests().size(), 1);
}
