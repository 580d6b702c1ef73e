#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "LogCapture.h"
#include "ProgramForAnotherUser.h"
#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"
#include "kestrune_module/services/PropertiesFileCheck.h"
#include "kestrune_module/services/SettingsFile.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <sys/stat.h>
#include <thread>

// The settings file shared by instances in other processes and in this one, with
// real processes (Process/SettingsFileProcess.cpp) on real files: saves that run
// while others save and open, a lock that another process holds, and a process
// that has no file descriptor left.

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    /** Waits for a call that may wait for a lock: a bound that only proves it
        returns. A call still waiting then ends the test program, which could
        neither join nor abandon it. */
    template <typename Call>
    auto returnsWithinAMinute (Call&& call)
    {
        auto result = std::async (std::launch::async, std::forward<Call> (call));

        if (result.wait_for (std::chrono::minutes (1)) != std::future_status::ready)
        {
            ADD_FAILURE() << "it waits without a bound";
            std::fflush (stdout);
            std::_Exit (1);
        }

        return result.get();
    }

    /** Another process on the settings file, ended when it goes. */
    class OtherProcess
    {
    public:
        explicit OtherProcess (const juce::StringArray& arguments)
        {
            juce::StringArray command { fileAt (SETTINGS_FILE_PROCESS).getFullPathName() };
            command.addArray (arguments);
            process.start (command, juce::ChildProcess::wantStdOut);
        }

        ~OtherProcess() { end(); }

        bool isRunning() const { return process.isRunning(); }

        /** Waits for it to print this text; false when it ended first. */
        bool waitFor (const juce::String& text)
        {
            // JUCE reads the pipe with fread, which waits until it has all it asked for.
            while (! output.contains (text))
            {
                char character = 0;

                if (process.readProcessOutput (&character, 1) != 1)
                    return false;

                output += juce::String::charToString ((juce::juce_wchar) (unsigned char) character);
            }

            return true;
        }

        /** Waits for it to end by itself; its exit code, or -1 when it did not
            end within the time-out, which only proves nothing hangs. */
        int finish()
        {
            output += process.readAllProcessOutput();
            return process.waitForProcessToFinish (120000) ? (int) process.getExitCode() : -1;
        }

        void end()
        {
            if (process.isRunning())
            {
                process.kill();
                process.waitForProcessToFinish (60000);
            }
        }

        juce::String output;

    private:
        juce::ChildProcess process;
    };

    juce::PropertiesFile::Options savedWhenAsked()
    {
        auto options = SettingsFile::getOptions();
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    juce::String bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.toString();
    }

    /** The keys PREFIX0 .. PREFIX<count-1> that the file does not hold with their values. */
    juce::StringArray missingKeys (const juce::File& file, const juce::String& prefix, int count)
    {
        const juce::PropertiesFile onDisk (file, savedWhenAsked());
        juce::StringArray missing;

        for (int i = 0; i < count; ++i)
            if (onDisk.getValue (prefix + juce::String (i)) != juce::String (i))
                missing.add (prefix + juce::String (i));

        return missing;
    }
}

/** The settings a user chose earlier, written by JUCE's properties file. */
class SettingsOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        getTestHome().deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        juce::PropertiesFile chosen (file, SettingsFile::getOptions());
        chosen.setValue ("theme", "Neon");
        chosen.setValue ("scale", 1.5);
        ASSERT_TRUE (chosen.save());
    }

    /** True when the file still holds the user's choices and was never set aside. */
    ::testing::AssertionResult keepsTheChoices() const
    {
        const juce::PropertiesFile onDisk (file, savedWhenAsked());

        if (onDisk.getValue ("theme") != "Neon" || onDisk.getDoubleValue ("scale") != 1.5)
            return ::testing::AssertionFailure() << "the file holds: " << bytesOf (file);

        if (folder.getChildFile ("settings.settings.refused").exists())
            return ::testing::AssertionFailure() << "it was set aside";

        return ::testing::AssertionSuccess();
    }

    const juce::File file = SettingsFile::getFile();
    const juce::File folder = file.getParentDirectory();
};

//==============================================================================
using SettingsAcrossProcesses = SettingsOnDisk;

// Saves that grow and shrink the file rename a new one over it while processes
// open it; with every save taking the lock, none writes over another's keys.
TEST_F (SettingsAcrossProcesses, NoKeyIsLostWhileThreeProcessesSaveAndOthersOpenTheSettings)
{
    constexpr int keysEach = 100;
    const auto stopFile = getTestHome().getChildFile ("stop-opening");

    OtherProcess opening ({ "open", file.getFullPathName(), stopFile.getFullPathName() });
    OtherProcess savers[] { OtherProcess ({ "save", file.getFullPathName(), "a", juce::String (keysEach), "grow" }),
                            OtherProcess ({ "save", file.getFullPathName(), "b", juce::String (keysEach), "grow" }),
                            OtherProcess ({ "save", file.getFullPathName(), "c", juce::String (keysEach), "grow" }) };

    for (auto& saver : savers)
        EXPECT_EQ (saver.finish(), 0) << saver.output;

    ASSERT_TRUE (stopFile.create().wasOk());
    EXPECT_EQ (opening.finish(), 0) << opening.output;

    EXPECT_TRUE (keepsTheChoices());

    for (const auto* prefix : { "a", "b", "c" })
        EXPECT_EQ (missingKeys (file, prefix, keysEach), juce::StringArray()) << prefix;
}

// An instance that opens while another process saves (holds the lock, the file
// half written meanwhile) leaves the file to the save.
TEST_F (SettingsAcrossProcesses, AnInstanceOpeningWhileAnotherProcessSavesSetsNothingAside)
{
    const auto saved = bytesOf (file);
    OtherProcess saving ({ "hold", file.getFullPathName() });
    ASSERT_TRUE (saving.waitFor ("held"));
    ASSERT_TRUE (file.replaceWithText (saved.substring (0, saved.length() / 2)));

    returnsWithinAMinute ([]
    {
        const VorleAudioProcessor opening;
        EXPECT_EQ (opening.settings.getValue ("theme", "Default"), "Default");
        return true;
    });

    EXPECT_FALSE (folder.getChildFile ("settings.settings.refused").exists());
    const auto log = folder.getChildFile ("log.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("left in place")) << log;

    ASSERT_TRUE (file.replaceWithText (saved));
    saving.end();
    EXPECT_TRUE (keepsTheChoices());
    const VorleAudioProcessor next;
    EXPECT_EQ (next.settings.getValue ("theme"), "Neon");
}

// The lock is the user's own file; another process holding it for long delays a
// save, an opening and a deletion by a bounded time, and the changes are saved later.
TEST_F (SettingsAcrossProcesses, AProcessHoldingTheLockDelaysSavesByABoundAndTheChangesAreSavedLater)
{
    const auto saved = bytesOf (file);
    SharedPropertiesFile settings (file, savedWhenAsked());
    LogCapture log;

    OtherProcess holding ({ "hold", file.getFullPathName() });
    ASSERT_TRUE (holding.waitFor ("held"));

    settings.setValue ("gpu", 1);
    EXPECT_FALSE (returnsWithinAMinute ([&] { return settings.saveChanges(); }));
    EXPECT_FALSE (returnsWithinAMinute ([&] { return settings.saveChanges(); }));
    EXPECT_EQ (bytesOf (file), saved);
    EXPECT_TRUE (settings.needsToBeSaved());

    const auto lines = log.getLines();
    ASSERT_EQ (lines.size(), 1) << log.all() << "\nthe reason is logged once";
    EXPECT_TRUE (lines[0].contains ("not saved") && lines[0].contains ("held its lock")) << lines[0];

    returnsWithinAMinute ([&]
    {
        {
            SharedPropertiesFile opened (file, savedWhenAsked());
            EXPECT_EQ (opened.getValue ("theme"), "Neon");
            opened.setValue ("opened", 1);
        }

        return true;
    });

    // A timed save that failed is tried again by the timer.
    auto options = SettingsFile::getOptions();
    options.millisecondsBeforeSaving = 10;
    SharedPropertiesFile timed (file, options);
    timed.setValue ("timed", 1);
    EXPECT_FALSE (timed.saveChanges());

    holding.end();
    EXPECT_TRUE (settings.saveChanges());
    EXPECT_TRUE (keepsTheChoices());
    EXPECT_EQ (juce::PropertiesFile (file, savedWhenAsked()).getIntValue ("gpu"), 1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return juce::PropertiesFile (file, savedWhenAsked()).containsKey ("timed"); }));

    const auto lockFile = folder.getChildFile (".settings.settings.lock");
    struct stat status {};
    ASSERT_EQ (::lstat (lockFile.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISREG (status.st_mode));
    EXPECT_EQ (status.st_mode & 07777, 0600u);
}

// A link in the lock file's place would put the lock where it points.
TEST_F (SettingsAcrossProcesses, ALinkInTheLockFilesPlaceIsNeverFollowed)
{
    const auto elsewhere = getTestHome().getChildFile ("elsewhere.lock");
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder.getChildFile (".settings.settings.lock"), false));
    const auto saved = bytesOf (file);
    SharedPropertiesFile settings (file, savedWhenAsked());
    LogCapture log;

    settings.setValue ("gpu", 1);
    EXPECT_FALSE (settings.saveChanges());
    EXPECT_FALSE (elsewhere.exists());
    EXPECT_EQ (bytesOf (file), saved);
    EXPECT_TRUE (log.contains ("could not open its lock file")) << log.all();
}

// JUCE's inter-process lock made a file in /var/tmp, which any user can take.
TEST_F (SettingsAcrossProcesses, SavesMakeNoLockFileOutsideTheUsersFolder)
{
    const juce::String script = "mount -t tmpfs tmpfs /var/tmp || exit 9; \"$1\" save \"$2\" key 1 || exit 8; ls -A /var/tmp";
    juce::ChildProcess inNamespace;
    ASSERT_TRUE (inNamespace.start (juce::StringArray { "/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                                                        script, "sh", fileAt (SETTINGS_FILE_PROCESS).getFullPathName(),
                                                        file.getFullPathName() },
                                    juce::ChildProcess::wantStdOut));
    const auto listing = inNamespace.readAllProcessOutput();
    ASSERT_TRUE (inNamespace.waitForProcessToFinish (120000));

    if (inNamespace.getExitCode() != 0 && inNamespace.getExitCode() != 8)
        GTEST_SKIP() << "NOT RUN: no private /var/tmp can be mounted here (it needs root)";

    EXPECT_EQ (inNamespace.getExitCode(), 0u);
    EXPECT_EQ (listing.trim(), "") << "left in /var/tmp";
    EXPECT_EQ (missingKeys (file, "key", 1), juce::StringArray());
}

// Two applications on the application's own settings: JUCE's save renames a new
// file over the one the other checks.
TEST_F (SettingsAcrossProcesses, TheApplicationsCheckNeverReadsAFileRenamedOverItMeanwhileCut)
{
    const auto applicationSettings = folder.getChildFile ("Vorle.settings");
    OtherProcess saving ({ "save-juce", applicationSettings.getFullPathName(), "200" });
    ASSERT_TRUE (saving.waitFor ("saving"));
    juce::StringArray refusals;

    while (saving.isRunning() && refusals.isEmpty())
    {
        juce::String logLine;
        PropertiesFileCheck::checkBeforeOpening (applicationSettings, logLine);

        if (logLine.isNotEmpty())
            refusals.add (logLine);
    }

    EXPECT_EQ (saving.finish(), 0) << saving.output;
    EXPECT_EQ (refusals, juce::StringArray());
}

//==============================================================================
struct ShortOfDescriptors
{
    int leftFree;
    const char* when;          // "open", "save" or "check"
    juce::StringArray output;  // lines the process prints
    bool gpuSaved;
    friend std::ostream& operator<< (std::ostream& os, const ShortOfDescriptors& c)
    {
        return os << c.leftFree << " free while it " << c.when << "s";
    }
};

class SettingsWithoutDescriptors : public SettingsOnDisk,
                                   public ::testing::WithParamInterface<ShortOfDescriptors> {};

// A host at its descriptor limit: a read that fails says nothing about the file,
// which stays as it is, and a later save keeps every key.
TEST_P (SettingsWithoutDescriptors, LeaveTheFileAndALaterSaveKeepsEveryKey)
{
    const auto& c = GetParam();
    OtherProcess process ({ "descriptors", file.getFullPathName(), juce::String (c.leftFree), c.when });
    ASSERT_EQ (process.finish(), 0) << process.output;

    for (const auto& line : c.output)
        EXPECT_TRUE (process.output.contains (line + "\n")) << process.output;

    EXPECT_TRUE (keepsTheChoices());
    EXPECT_EQ (juce::PropertiesFile (file, savedWhenAsked()).containsKey ("gpu"), c.gpuSaved) << bytesOf (file);
}

INSTANTIATE_TEST_SUITE_P (Table, SettingsWithoutDescriptors, ::testing::Values (
    ShortOfDescriptors { 0, "open", { "saved: 1" }, true },
    ShortOfDescriptors { 1, "open", { "saved: 1" }, true },
    ShortOfDescriptors { 0, "save", { "saved while short: 0", "saved: 1" }, true },
    ShortOfDescriptors { 1, "save", { "saved while short: 0", "saved: 1" }, true },
    // The standalone application's own settings, checked before JUCE reads them.
    ShortOfDescriptors { 0, "check", { "kept in memory: 1" }, false }),
    [] (const auto& test)
    {
        return std::string (test.param.when) + "With" + std::to_string (test.param.leftFree) + "Free";
    });

// A settings file its user may not read (EACCES) says nothing about what it holds.
TEST (SettingsOfAnotherUser, AFileTheUserCannotReadIsNeitherSetAsideNorWrittenOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "NOT RUN: acting as another user needs root";

    constexpr int user = 64321;
    const auto top = juce::File::createTempFile ("settings-of-a-user");
    const auto home = top.getChildFile ("home");
    const auto file = home.getChildFile (".config/Kestrune/Vorle/settings.settings");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    {
        juce::PropertiesFile chosen (file, savedWhenAsked());
        chosen.setValue ("theme", "Neon");
        ASSERT_TRUE (chosen.save());
    }

    const auto saved = bytesOf (file);

    for (auto f = file; f != top; f = f.getParentDirectory())
        ASSERT_EQ (::chown (f.getFullPathName().toRawUTF8(), user, user), 0);

    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    const ProgramForAnotherUser program (fileAt (SETTINGS_FILE_PROCESS));
    ASSERT_TRUE (program.getFile().existsAsFile()) << program.getProblem();

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (program.commandAs (user, { "HOME=" + home.getFullPathName() },
                                                   { "descriptors", file.getFullPathName(), "16", "open" }),
                                juce::ChildProcess::wantStdOut));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (120000));
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("saved: 0")) << output;

    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (bytesOf (file), saved);
    EXPECT_FALSE (file.getSiblingFile ("settings.settings.refused").exists());
    top.deleteRecursively();
}

//==============================================================================
using SettingsInOneProcess = SettingsOnDisk;

// Instances of one process (a host's plug-ins) saving on several threads while
// others open: the lock keeps them apart as it keeps processes apart.
TEST_F (SettingsInOneProcess, NoKeyIsLostWhileInstancesOnSeveralThreadsSaveAndOpen)
{
    constexpr int keysEach = 60;
    const juce::StringArray prefixes { "a", "b", "c", "d" };
    std::atomic<bool> saving { true };
    std::atomic<int> openingsWithoutTheme { 0 };

    std::thread opening ([&]
    {
        while (saving)
        {
            if (! SharedPropertiesFile (file, savedWhenAsked()).containsKey ("theme"))
                ++openingsWithoutTheme;
        }
    });

    std::vector<std::thread> savers;

    for (const auto& prefix : prefixes)
    {
        savers.emplace_back ([&, prefix]
        {
            SharedPropertiesFile settings (file, savedWhenAsked());

            for (int i = 0; i < keysEach; ++i)
            {
                settings.setValue (prefix + juce::String (i), i);

                while (! settings.saveChanges())
                    std::this_thread::yield();
            }
        });
    }

    for (auto& saver : savers)
        saver.join();

    saving = false;
    opening.join();

    EXPECT_EQ (openingsWithoutTheme, 0);
    EXPECT_TRUE (keepsTheChoices());

    for (const auto& prefix : prefixes)
        EXPECT_EQ (missingKeys (file, prefix, keysEach), juce::StringArray()) << prefix;
}
