#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "LogCapture.h"
#include "ProgramForAnotherUser.h"
#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"
#include "kestrune_module/services/PropertiesFileCheck.h"
#include "kestrune_module/services/SettingsFile.h"

#include "LocklessFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// The settings file shared by instances in other processes and in this one, with
// real processes (Process/SettingsFileProcess.cpp) on real files: saves that run
// while others save and open, a lock that another process holds, a process
// that has no file descriptor left, a lock file that cannot be used and a file
// system without locks (Process/LocklessFileSystem.cpp).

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

// A link in the lock file's place would put the lock where it points: the link
// itself is replaced.
TEST_F (SettingsAcrossProcesses, ALinkInTheLockFilesPlaceIsNeverFollowed)
{
    const auto elsewhere = getTestHome().getChildFile ("elsewhere.lock");
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder.getChildFile (".settings.settings.lock"), false));
    SharedPropertiesFile settings (file, savedWhenAsked());

    settings.setValue ("gpu", 1);
    EXPECT_TRUE (settings.saveChanges());
    EXPECT_FALSE (elsewhere.exists());
    EXPECT_TRUE (keepsTheChoices());
    EXPECT_EQ (juce::PropertiesFile (file, savedWhenAsked()).getIntValue ("gpu"), 1);
}

// A change an instance could not save before it closed is gone: the log says
// which and why, through the instance's own logger.
TEST_F (SettingsAcrossProcesses, ChangesThatCannotBeSavedAsAnInstanceClosesAreLogged)
{
    OtherProcess holding ({ "hold", file.getFullPathName() });
    ASSERT_TRUE (holding.waitFor ("held"));

    returnsWithinAMinute ([]
    {
        VorleAudioProcessor closing;
        closing.settings.setValue ("gpu", 1);
        return true;
    });

    const auto log = folder.getChildFile ("log.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("the changes to gpu are lost: another instance held its lock")) << log;
    EXPECT_TRUE (keepsTheChoices());
    EXPECT_FALSE (juce::PropertiesFile (file, savedWhenAsked()).containsKey ("gpu"));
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

// Instances that find a named pipe in the lock file's place at the same moment
// each replace it, and still take turns: no key is lost, one lock file stays.
TEST_F (SettingsInOneProcess, InstancesReplacingTheLockFileAtOnceLoseNoKey)
{
    constexpr int rounds = 20, instances = 4, triesEach = 20;
    const auto lockFile = folder.getChildFile (".settings.settings.lock");
    int unsaved = 0;

    for (int round = 0; round < rounds; ++round)
    {
        ASSERT_TRUE (lockFile.deleteFile());
        ASSERT_EQ (::mkfifo (lockFile.getFullPathName().toRawUTF8(), 0600), 0);

        std::promise<void> go;
        const auto start = go.get_future().share();
        std::atomic<int> failed { 0 };
        std::vector<std::thread> savers;

        for (int i = 0; i < instances; ++i)
        {
            savers.emplace_back ([&, i]
            {
                start.wait();
                SharedPropertiesFile settings (file, savedWhenAsked());
                settings.setValue ("r" + juce::String (round) + "i" + juce::String (i), i);
                int tries = 0;

                while (! settings.saveChanges() && ++tries < triesEach)
                    std::this_thread::yield();

                if (tries == triesEach)
                    ++failed;
            });
        }

        go.set_value();

        for (auto& saver : savers)
            saver.join();

        unsaved += failed;
    }

    EXPECT_EQ (unsaved, 0);
    EXPECT_TRUE (keepsTheChoices());

    for (int round = 0; round < rounds; ++round)
        EXPECT_EQ (missingKeys (file, "r" + juce::String (round) + "i", instances), juce::StringArray()) << round;

    struct stat status {};
    ASSERT_EQ (::lstat (lockFile.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISREG (status.st_mode));
    EXPECT_EQ (status.st_mode & 07777, 0600u);

    juce::StringArray left;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        left.add (entry.getFile().getFileName());

    left.sort (false);
    EXPECT_EQ (left, juce::StringArray (".settings.settings.lock", "settings.settings"));
}

//==============================================================================
namespace
{
    struct LockRefusal
    {
        const char* name;
        int error;
        friend std::ostream& operator<< (std::ostream& os, const LockRefusal& c) { return os << c.name; }
    };
}

class SettingsWithoutFileLocks : public ::testing::TestWithParam<LockRefusal> {};

// On a file system whose fcntl locks all fail (NFS without its lock service),
// waiting for a lock would not help: the settings are read and saved without
// it, as JUCE's properties file does, which the log says once.
TEST_P (SettingsWithoutFileLocks, AreSavedWithoutTheLockAndTheLogSaysSoOnce)
{
    const LocklessFolder lockless (fileAt (LOCKLESS_FILE_SYSTEM), GetParam().error);

    if (! lockless.isMounted())
        GTEST_SKIP() << "NOT RUN: " << lockless.getProblem();

    const auto file = lockless.getFolder().getChildFile ("Vorle").getChildFile ("settings.settings");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    {
        juce::PropertiesFile chosen (file, savedWhenAsked());
        chosen.setValue ("theme", "Neon");
        ASSERT_TRUE (chosen.save());
    }

    {
        LogCapture log;
        SharedPropertiesFile settings (file, savedWhenAsked());

        settings.setValue ("gpu", 1);
        EXPECT_TRUE (settings.saveChanges());
        settings.setValue ("scale", 2.0);
        EXPECT_TRUE (settings.saveChanges());
        EXPECT_TRUE (settings.reloadKeepingChanges());

        const auto lines = log.getLines();
        ASSERT_EQ (lines.size(), 1) << log.all();
        EXPECT_TRUE (lines[0].contains ("saved without its lock") && lines[0].contains (std::strerror (GetParam().error)))
            << lines[0];

        // What is left to save is saved as the settings close.
        SharedPropertiesFile closing (file, savedWhenAsked());
        closing.setValue ("closed", 1);
    }

    const juce::PropertiesFile onDisk (file, savedWhenAsked());
    EXPECT_EQ (onDisk.getValue ("theme"), "Neon");
    EXPECT_EQ (onDisk.getIntValue ("gpu"), 1);
    EXPECT_EQ (onDisk.getDoubleValue ("scale"), 2.0);
    EXPECT_EQ (onDisk.getIntValue ("closed"), 1);
}

INSTANTIATE_TEST_SUITE_P (Table, SettingsWithoutFileLocks, ::testing::Values (
    LockRefusal { "NoLocksAvailable", ENOLCK },
    LockRefusal { "InvalidArgument", EINVAL },
    LockRefusal { "NotSupported", EOPNOTSUPP }),
    [] (const auto& test) { return std::string (test.param.name); });

//==============================================================================
namespace
{
    constexpr int anotherUser = 64321;

    /** Something in the user's lock file's place, made by root. */
    struct InTheLockFilesPlace
    {
        const char* name;
        std::function<bool (const juce::File& lockFile, const juce::File& home)> make;
        bool replaced;   // else it stays, and the settings are saved without the lock
        friend std::ostream& operator<< (std::ostream& os, const InTheLockFilesPlace& c) { return os << c.name; }
    };

    bool makeSocket (const juce::File& place)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = place.getFullPathName().toStdString();

        if (path.size() >= sizeof (address.sun_path))
            return false;

        std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
        const auto socket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto bound = socket >= 0 && ::bind (socket, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
        ::close (socket);
        return bound;
    }

    /** Every entry below the folder but the given ones, with what a file
        holds, links never followed. */
    juce::StringArray describeAllBut (const juce::File& folder, const juce::Array<juce::File>& leftOut)
    {
        juce::StringArray entries;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                                 juce::File::FollowSymlinks::no))
        {
            const auto f = entry.getFile();

            if (leftOut.contains (f))
                continue;

            struct stat status {};
            ::lstat (f.getFullPathName().toRawUTF8(), &status);
            const auto name = f.getRelativePathFrom (folder);

            if (S_ISREG (status.st_mode))
                entries.add (name + ": " + f.loadFileAsString());
            else
                entries.add (name + " of type " + juce::String ((int) (status.st_mode & S_IFMT)));
        }

        entries.sort (false);
        return entries;
    }
}

/** A user's own settings in a home of their own, with what root left in the
    lock file's place, saved by a process of that user. */
class SettingsOfAUser : public ::testing::TestWithParam<InTheLockFilesPlace>
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "NOT RUN: acting as another user needs root";

        ASSERT_TRUE (file.getParentDirectory().createDirectory());

        {
            juce::PropertiesFile chosen (file, savedWhenAsked());
            chosen.setValue ("theme", "Neon");
            ASSERT_TRUE (chosen.save());
        }

        for (auto f = file; f != top; f = f.getParentDirectory())
            ASSERT_EQ (::chown (f.getFullPathName().toRawUTF8(), anotherUser, anotherUser), 0);

        ASSERT_NE (program.getFile(), juce::File()) << program.getProblem();
    }

    void TearDown() override { top.deleteRecursively(); }

    /** The process's exit code and output. */
    std::pair<int, juce::String> runAsUser (const juce::StringArray& arguments)
    {
        juce::ChildProcess process;

        if (! process.start (program.commandAs (anotherUser, { "HOME=" + home.getFullPathName() }, arguments),
                             juce::ChildProcess::wantStdOut))
            return { -1, "could not start it" };

        const auto output = process.readAllProcessOutput();
        return { process.waitForProcessToFinish (120000) ? (int) process.getExitCode() : -1, output };
    }

    const juce::File top = juce::File::createTempFile ("settings-of-a-user");
    // Where the user can reach it, whatever folder the build lies in.
    const ProgramForAnotherUser program { fileAt (SETTINGS_FILE_PROCESS) };
    const juce::File home = top.getChildFile ("home");
    const juce::File file = home.getChildFile (".config/Kestrune/Vorle/settings.settings");
    const juce::File lockFile = file.getSiblingFile (".settings.settings.lock");
    const juce::File logFile = file.getSiblingFile ("log.log");
};

// Root ran a host with the user's home once ("sudo -E"), or something else took
// the lock file's name: the user's saves still write the settings, never
// following, opening or deleting anything of the user's on the way.
TEST_P (SettingsOfAUser, AreSavedWhateverStandsInTheLockFilesPlace)
{
    const auto& c = GetParam();
    ASSERT_TRUE (c.make (lockFile, home));

    struct stat before {};
    ASSERT_EQ (::lstat (lockFile.getFullPathName().toRawUTF8(), &before), 0);
    const juce::Array<juce::File> changing { file, logFile, lockFile };
    const auto others = describeAllBut (home, changing);

    const auto [exitCode, output] = runAsUser ({ "change", file.getFullPathName(), "2" });
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_EQ (output, "saved: 1\nsaved: 1\n");

    const juce::PropertiesFile onDisk (file, savedWhenAsked());
    EXPECT_EQ (onDisk.getValue ("theme"), "Neon");
    EXPECT_EQ (onDisk.getValue ("changed0"), "0");
    EXPECT_EQ (onDisk.getValue ("changed1"), "1");

    struct stat after {};
    ASSERT_EQ (::lstat (lockFile.getFullPathName().toRawUTF8(), &after), 0);

    if (c.replaced)
    {
        EXPECT_TRUE (S_ISREG (after.st_mode));
        EXPECT_EQ (after.st_uid, (uid_t) anotherUser);
        EXPECT_EQ (after.st_mode & 07777, 0600u);
    }
    else
    {
        EXPECT_TRUE (after.st_dev == before.st_dev && after.st_ino == before.st_ino);
    }

    EXPECT_EQ (describeAllBut (home, changing), others) << "nothing else changed, and nothing was left beside";

    juce::StringArray aboutTheLock;

    for (const auto& line : juce::StringArray::fromLines (logFile.loadFileAsString()))
        if (line.contains (lockFile.getFileName()))
            aboutTheLock.add (line);

    ASSERT_EQ (aboutTheLock.size(), 1) << logFile.loadFileAsString();
    EXPECT_TRUE (aboutTheLock[0].contains (c.replaced ? "Replaced the lock file" : "saved without its lock")) << aboutTheLock[0];
}

INSTANTIATE_TEST_SUITE_P (Table, SettingsOfAUser, ::testing::Values (
    InTheLockFilesPlace { "RootsOwnFile", [] (const juce::File& lockFile, const juce::File&)
    {
        const auto descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return descriptor >= 0 && ::fchmod (descriptor, 0600) == 0 && ::close (descriptor) == 0;
    }, true },
    InTheLockFilesPlace { "NamedPipe", [] (const juce::File& lockFile, const juce::File&)
    {
        return ::mkfifo (lockFile.getFullPathName().toRawUTF8(), 0600) == 0;
    }, true },
    InTheLockFilesPlace { "Socket", [] (const juce::File& lockFile, const juce::File&) { return makeSocket (lockFile); }, true },
    InTheLockFilesPlace { "DanglingLink", [] (const juce::File& lockFile, const juce::File& home)
    {
        return home.getChildFile ("nowhere.lock").createSymbolicLink (lockFile, false);
    }, true },
    InTheLockFilesPlace { "LinkToAnotherFile", [] (const juce::File& lockFile, const juce::File& home)
    {
        const auto precious = home.getChildFile ("precious.txt");
        return precious.replaceWithText ("kept as it is") && precious.createSymbolicLink (lockFile, false);
    }, true },
    InTheLockFilesPlace { "EmptyFolder", [] (const juce::File& lockFile, const juce::File&)
    {
        return lockFile.createDirectory().wasOk();
    }, true },
    InTheLockFilesPlace { "FolderWithAFile", [] (const juce::File& lockFile, const juce::File&)
    {
        return lockFile.createDirectory().wasOk() && lockFile.getChildFile ("kept.txt").replaceWithText ("kept as it is");
    }, false }),
    [] (const auto& test) { return std::string (test.param.name); });
