#include "EditorTestSupport.h"

#include "LogCapture.h"
#include "NetworkConditions.h"
#include "kestrune_module/network/BoundedTextRequest.h"
#include "kestrune_module/network/UpdateCheck.h"
#include "kestrune_module/network/VersionService.h"

using namespace kestrune;
using namespace kestrune::test;
using namespace editortest;

namespace
{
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

            // A check's thread outlives a closed editor until its request ends, and
            // must not still run while the process exits: ending the server ends it.
            server.stop();

            waitForThreadsNamed ("updatechecker", 15000);
        }

        const juce::String previousService = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_VERSION_SERVICE", {});

        TopBar& startCheck()
        {
            auto& bar = open().topBar;
            bar.addChangeListener (&finished);
            bar.timerCallback();
            return bar;
        }

        bool waitUntilFinished (int timeoutMs = hangBoundMs)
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
    EXPECT_EQ (VersionService::answerOffersUpdate (GetParam().answer), GetParam().update);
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
    AnswerCase { "SingleQuotedTexts", "[{\"name\": 'Vorle', \"version\": '1.6.0'}]", true },
    AnswerCase { "OtherPropertiesAndATrailingComma", "[{\"id\": 3, \"name\": \"Vorle\", \"version\": \"1.6.0\",},]", true },
    AnswerCase { "NoVersionProperty", "[{\"name\": \"Vorle\"}]", false },
    AnswerCase { "NotAnArray", entry ("Vorle", "1.6.0"), false },
    AnswerCase { "Malformed", "[{\"name\": \"Vorle\", \"version\": ", false },
    AnswerCase { "Empty", "", false },
    AnswerCase { "ErrorPage", "<html><body>502 Bad Gateway</body></html>", false },
    AnswerCase { "DeeplyNested", juce::String::repeatedString ("[", 200000), false },
    AnswerCase { "DeepBehindASingleQuote", "['\"'," + juce::String::repeatedString ("[", 60000), false },
    AnswerCase { "NestedInsideAStringIsFine", "[{\"name\": \"Vorle\", \"version\": \"1.6.0\", \"x\": \""
                                              + juce::String::repeatedString ("[", 5000) + "\"}]", true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (VersionServiceAddress, IsTheMakersHttpsServiceUnlessALocalTestServerIsNamed)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_VERSION_SERVICE", {});
    const juce::URL product (VersionService::address);
    EXPECT_TRUE (product.toString (false).startsWith ("https://"));
    EXPECT_EQ (product.getSubPath(), "api/versions");
    static_assert (JUCE_USE_CURL == 1, "https needs JUCE's curl support on Linux");

    const struct { const char* setting; const char* expected; } cases[] = {
        { "http://127.0.0.1:8123", "http://127.0.0.1:8123/api/versions" },
        { "http://127.0.0.1:1", "http://127.0.0.1:1/api/versions" },
        { "https://127.0.0.1:8123", VersionService::address },
        { "http://127.0.0.1:8123/", VersionService::address },
        { "http://127.0.0.1:8123@evil.example", VersionService::address },
        { "http://127.0.0.1.evil.example:80", VersionService::address },
        { "http://127.0.0.1:99999", VersionService::address },
        { "http://127.0.0.1:", VersionService::address },
        { "http://localhost:8123", VersionService::address },
        { "http://versions.test:8123", "http://versions.test:8123/api/versions" },
        { "http://versions.test.evil.example:80", VersionService::address },
        { "http://other.test:8123", VersionService::address },
        { "http://10.0.0.1:8123", VersionService::address },
        { "", VersionService::address },
    };

    for (const auto& c : cases)
    {
        ::setenv ("KESTRUNE_VERSION_SERVICE", c.setting, 1);
        EXPECT_EQ (VersionService::getUrl().toString (false), c.expected) << c.setting;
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

    // The server stalls for a minute: only the request's own limits end it before.
    auto& bar = startCheck();
    ASSERT_TRUE (waitUntilFinished (30000));

    EXPECT_EQ (server.getRequests().size(), 1);
    EXPECT_FALSE (bar.updateButton.isEnabled());
}

TEST_F (UpdateCheckTest, ClosingWhileTheServerStallsKillsNothing)
{
    processor = std::make_unique<VorleAudioProcessor>();   // installs its logger first
    LogCapture log;
    server.serve ("[" + entry ("Vorle", "9.0.0") + "]", 200, true);
    startCheck();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return server.getRequests().size() == 1; }, hangBoundMs));

    editor->topBar.removeChangeListener (&finished);
    editor.reset();

    EXPECT_TRUE (log.getLines().isEmpty()) << log.getLines().joinIntoString ("\n");
}

TEST_F (UpdateCheckTest, WhenTheRequestsTimeIsUpTheTimerCancelsIt)
{
    server.serve ("[" + entry ("Vorle", "9.0.0") + "]", 200, true);
    auto& bar = startCheck();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return server.getRequests().size() == 1; }, hangBoundMs));

    bar.timerCallback();    // the second firing: the time limit
    ASSERT_TRUE (waitUntilFinished());

    EXPECT_FALSE (bar.updateButton.isEnabled());
}

namespace
{
    struct CountingClient : UpdateCheck::Client
    {
        void updateCheckFinished (bool) override { ++calls; }
        std::atomic<int> calls { 0 };
    };
}

// Whoever lets a check go, the bar's deadline or a closing editor, gets back at once:
// the server stalls for a minute and the request's limits wait as long, so a
// letGo that waited for the network would find the check finished.
TEST_F (UpdateCheckTest, LettingGoNeverWaitsForTheNetwork)
{
    server.serve ("[" + entry ("Vorle", "9.0.0") + "]", 200, true);
    CountingClient client;
    const auto check = UpdateCheck::start (client, VersionService::getUrl(), { hangBoundMs, hangBoundMs, 64 * 1024 });
    ASSERT_TRUE (runMessageLoopUntil ([this] { return server.getRequests().size() == 1; }, hangBoundMs));

    EXPECT_TRUE (check->letGo());
    EXPECT_FALSE (check->hasFinished());
    EXPECT_FALSE (check->letGo()) << "the client was let go already";

    server.stop();
    ASSERT_TRUE (runMessageLoopUntil ([&check] { return check->hasFinished(); }, hangBoundMs));
    EXPECT_EQ (client.calls.load(), 0);
}

TEST_F (UpdateCheckTest, ATricklingAnswerIsCutOffAtTheTimeLimit)
{
    server.serve ({}, 200, false, true);
    BoundedTextRequest request ({ 3000, 600, 64 * 1024 });

    const auto before = juce::Time::getMillisecondCounterHiRes();
    const auto answer = request.get (VersionService::getUrl());
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - before;

    // The server trickles for two minutes, well within the size limit: only the time limit ends it sooner.
    EXPECT_TRUE (answer.isEmpty());
    EXPECT_GE (tookMs, 600.0);
    EXPECT_LT (tookMs, (double) hangBoundMs);
}

//==============================================================================
// Real time: the timer, not a direct call, starts the check. The request can come
// later on a loaded machine, never sooner.
TEST_F (UpdateCheckTest, TheCheckRunsOnceAboutFiveSecondsAfterOpeningAndNotForAClosedEditor)
{
    server.serve ("[" + entry ("Vorle", "1.6.0") + "]");

    const auto opened = juce::Time::getMillisecondCounterHiRes();
    auto& e = open();
    EXPECT_EQ (e.topBar.getTimerInterval(), VersionService::startDelayMs);

    // A second editor of another instance, closed before its five seconds are up.
    VorleAudioProcessor otherProcessor;
    auto early = std::make_unique<VorleAudioProcessorEditor> (otherProcessor);
    deliverMessages (200);
    early.reset();

    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! server.getRequests().isEmpty(); }, hangBoundMs));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - opened, 4500.0);

    ASSERT_TRUE (runMessageLoopUntil ([&e] { return e.topBar.updateButton.isEnabled(); }, hangBoundMs));
    deliverMessages (700);
    EXPECT_EQ (server.getRequests().size(), 1);
}

//==============================================================================
// Broken networks and hostile answers, as a user meets them: the editor stays
// responsive while the check waits, across its deadline, and closes at once.
namespace
{
    /** Notes the longest time the message loop went without running a 5 ms timer. */
    struct StallProbe : juce::Timer
    {
        StallProbe() { startTimer (5); }
        ~StallProbe() override { stopTimer(); }

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();

            if (last > 0.0)
                longestMs = juce::jmax (longestMs, now - last);

            last = now;
        }

        double last = 0.0;
        double longestMs = 0.0;
    };


    constexpr int shortStartMs = 200;
    constexpr int shortDeadlineMs = 1500;

    // A user's figures are 200 ms to close and 100 ms of stall at most; the checks
    // leave five times that, for a loaded two-core machine.
    constexpr double closingBoundMs = 5 * 200.0;
    constexpr double stallBoundMs = 5 * 100.0;

    struct UpdateCheckFigures
    {
        double closingMs = 0.0;
        double longestStallMs = 0.0;
        bool updateOffered = false;
        int checkersLeftRunning = 0;
    };

    double timeToClose (EditorTest& test)
    {
        const auto before = juce::Time::getMillisecondCounterHiRes();
        test.editor.reset();
        return juce::Time::getMillisecondCounterHiRes() - before;
    }

    /** One editor kept open across its check's deadline, then another closed 400 ms
        after its check reached the network (requestsSeen counts what arrived), with
        the longest stall of the message loop all along. */
    UpdateCheckFigures followUpdateChecks (EditorTest& test, const std::function<int()>& requestsSeen)
    {
        ::setenv ("KESTRUNE_UPDATE_CHECK_TIMES", (juce::String (shortStartMs) + "," + juce::String (shortDeadlineMs)).toRawUTF8(), 1);
        UpdateCheckFigures figures;

        // Opening an editor is no stall the check causes: each probe starts after it.
        test.open();

        {
            StallProbe probe;
            deliverMessages (shortStartMs + shortDeadlineMs + 500);
            figures.updateOffered = test.editor->topBar.updateButton.isEnabled();
            figures.closingMs = timeToClose (test);
            figures.longestStallMs = probe.longestMs;
        }

        test.open();

        {
            StallProbe probe;
            runMessageLoopUntil ([&requestsSeen] { return requestsSeen() >= 2; }, 5000);
            deliverMessages (400);
            figures.closingMs = juce::jmax (figures.closingMs, timeToClose (test));
            figures.checkersLeftRunning = countThreadsNamed ("updatechecker");
            deliverMessages (300);
            figures.longestStallMs = juce::jmax (figures.longestStallMs, probe.longestMs);
        }

        ::unsetenv ("KESTRUNE_UPDATE_CHECK_TIMES");
        return figures;
    }

    void expectWithinBounds (const char* condition, const UpdateCheckFigures& figures)
    {
        std::cout << "[ figures  ] " << condition << ": closing " << juce::String (figures.closingMs, 1)
                  << " ms, longest message-loop stall " << juce::String (figures.longestStallMs, 1) << " ms" << std::endl;

        EXPECT_LT (figures.closingMs, closingBoundMs) << condition;
        EXPECT_LT (figures.longestStallMs, stallBoundMs) << condition;
        EXPECT_FALSE (figures.updateOffered) << condition;
    }
}

struct NetworkCase
{
    const char* name;
    juce::String body;
    bool stall;
    bool trickle;
    bool cut;
};

// Suites named *Alone run with no other test beside them: another test's load must
// not pass for a stall of the message loop.
struct UpdateCheckOverABadNetworkAlone : UpdateCheckTest, ::testing::WithParamInterface<NetworkCase> {};

TEST_P (UpdateCheckOverABadNetworkAlone, NeitherFreezesNorHoldsTheEditor)
{
    const auto& c = GetParam();
    server.serve (c.body, 200, c.stall, c.trickle, c.cut);

    expectWithinBounds (c.name, followUpdateChecks (*this, [this] { return server.getRequests().size(); }));
    EXPECT_EQ (server.getRequests().size(), 2);
}

INSTANTIATE_TEST_SUITE_P (Conditions, UpdateCheckOverABadNetworkAlone, ::testing::Values (
    NetworkCase { "SilentServer", "[" + entry ("Vorle", "9.0.0") + "]", true, false, false },
    NetworkCase { "TricklingServer", {}, false, true, false },
    NetworkCase { "ServerClosingMidAnswer", "[" + entry ("Vorle", "9.0.0") + "," + entry ("Vorle", "9.0.0") + "]",
                  false, false, true },
    NetworkCase { "DeepBehindASingleQuote", "['\"'," + juce::String::repeatedString ("[", 60000), false, false, false },
    NetworkCase { "DeepBehindAnEscapedQuote", "[\"\\\"\"," + juce::String::repeatedString ("{\"a\":", 12000), false, false, false },
    NetworkCase { "DeeplyNested", juce::String::repeatedString ("[", 65000), false, false, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The lookup of the service's name hangs: a private network namespace whose only
// name server never answers. This test runs itself again inside one.
using UpdateCheckOverASilentNameServerAlone = UpdateCheckTest;

TEST_F (UpdateCheckOverASilentNameServerAlone, NeitherFreezesNorHoldsTheEditor)
{
    const auto asked = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_SILENT_NAME_SERVER", {});

    if (asked.isEmpty())
    {
        if (! canMakeNetworkNamespaces())
            GTEST_SKIP() << "NOT RUN: no private network namespace can be made here (unshare -mn needs root)";

        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        auto command = silentNameServerPrefix();
        command.addArray ({ self.getFullPathName(), "--gtest_filter=UpdateCheckOverASilentNameServerAlone.NeitherFreezesNorHoldsTheEditor" });
        const auto [status, output] = runToEnd (command);
        std::cout << output;

        if (status == namespaceUnavailable)
            GTEST_SKIP() << "NOT RUN: the silent name server could not be set up: " << output;

        EXPECT_EQ (status, 0) << output;
        return;
    }

    ::setenv ("KESTRUNE_VERSION_SERVICE", silentlyResolvedService, 1);
    const auto figures = followUpdateChecks (*this, [&asked] { return juce::File (asked).existsAsFile() ? 2 : 0; });
    expectWithinBounds ("SilentNameServer", figures);

    // The lookup was under way and still was when the editor had closed.
    EXPECT_TRUE (juce::File (asked).existsAsFile());
    EXPECT_GE (figures.checkersLeftRunning, 1);
}
