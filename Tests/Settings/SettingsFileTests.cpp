/*
 * Tests the settings layer: importing a desktop text file of KEY=value lines into the shared
 * properties file, where the settings file lives and with which options, how the shared properties
 * file behaves when its file vanishes or sits behind a symbolic link, and how PropertiesFileCheck
 * moves refused contents aside before JUCE's PropertiesFile reads them. Each test turns a path
 * from createTempFile into its own folder and deletes that folder at the end. A refused file is
 * renamed to a ".refused" sibling, the log line names that path, and the original path is then
 * opened from the defaults. Checks are judged against what plain JUCE PropertiesFile objects write
 * and read back.
 */
#include <gtest/gtest.h>

#include "kestrune_module/services/PropertiesFileCheck.h"
#include "kestrune_module/services/SafeXml.h"
#include "kestrune_module/services/SettingsFile.h"
#include "HiddenNesting.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include <unistd.h>

using kestrune::PropertiesFileCheck;
using kestrune::SettingsFile;
using kestrune::test::HiddenNesting;
using kestrune::test::LogCapture;

namespace
{
    // One row of the desktop-file table: the text written to the file and what the two keys should
    // then hold.
    struct DesktopCase
    {
        const char* description;
        const char* text;
        juce::var expectedScale;   // void: "scale" stays unset
        juce::var expectedGpu;     // void: "gpu" stays unset
        // Lets gtest print the row's description for a failing case instead of its raw bytes.
        friend std::ostream& operator<< (std::ostream& os, const DesktopCase& c) { return os << c.description; }
    };
}

// Fixture giving each row a fresh folder; neither the settings file nor the desktop file exists
// until the test writes one.
class DesktopFileLines : public ::testing::TestWithParam<DesktopCase>
{
protected:
    // createTempFile only names an unused path; SetUp turns it into a directory.
    juce::File folder = juce::File::createTempFile ("settings");
    juce::File settingsFile = folder.getChildFile ("settings.settings");
    juce::File desktopFile = folder.getChildFile ("kestrune.txt");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_P (DesktopFileLines, AreCopiedIntoTheSettings)
{
    const auto& c = GetParam();
    ASSERT_TRUE (desktopFile.replaceWithText (c.text));

    {
        // The settings object lives only in this block, so it is destroyed before the file on disk
        // is examined below.
        kestrune::SharedPropertiesFile settings (settingsFile, SettingsFile::getOptions());
        SettingsFile::importDesktopFile (settings, desktopFile);

        if (c.expectedScale.isVoid())
            EXPECT_FALSE (settings.containsKey ("scale"));
        else
            EXPECT_EQ (settings.getDoubleValue ("scale"), (double) c.expectedScale);

        if (c.expectedGpu.isVoid())
            EXPECT_FALSE (settings.containsKey ("gpu"));
        else
            EXPECT_EQ (settings.getIntValue ("gpu"), (int) c.expectedGpu);

        // getOptions delays saving by 3000 ms, so nothing pending here means the import saved its
        // change at once.
        EXPECT_FALSE (settings.needsToBeSaved()) << "a change is saved at once";
    }

    // A file is expected on disk exactly when at least one key was imported; an import that
    // changes nothing must not create the file.
    const auto changed = ! c.expectedScale.isVoid() || ! c.expectedGpu.isVoid();
    EXPECT_EQ (settingsFile.existsAsFile(), changed);

    if (changed)
    {
        // A plain JUCE reader shows the keys reached the disk, not just memory.
        juce::PropertiesFile reread (settingsFile, SettingsFile::getOptions());
        EXPECT_EQ (reread.containsKey ("scale"), ! c.expectedScale.isVoid());
        EXPECT_EQ (reread.containsKey ("gpu"), ! c.expectedGpu.isVoid());
    }
}

// Rows fix the parser's rules: upper-case keys with no space before '=', LF or CR LF line ends, a
// later line overriding an earlier one, GPU taking any integer with a missing or non-numeric value
// read as 0, and SCALE_FACTOR kept only for positive values the shown rows accept, for example 2
// stays when a later 500 is refused, and 1.1 is stored at float precision.
INSTANTIATE_TEST_SUITE_P (Table, DesktopFileLines, ::testing::Values (
    DesktopCase { "both with LF", "SCALE_FACTOR=1.5\nGPU=1\n", 1.5, 1 },
    DesktopCase { "both with CR LF", "SCALE_FACTOR=1.5\r\nGPU=1\r\n", 1.5, 1 },
    DesktopCase { "single precision kept", "SCALE_FACTOR=1.1", (double) 1.1f, juce::var() },
    DesktopCase { "lower-case keys", "scale=2\ngpu=1", juce::var(), juce::var() },
    DesktopCase { "space before equals", "SCALE_FACTOR =2\nGPU =1", juce::var(), juce::var() },
    DesktopCase { "bare GPU reads 0", "GPU", juce::var(), 0 },
    DesktopCase { "GPU letters read 0", "GPU=yes", juce::var(), 0 },
    DesktopCase { "GPU 2 kept", "GPU=2", juce::var(), 2 },
    DesktopCase { "later line wins", "GPU=1\nGPU=0", juce::var(), 0 },
    DesktopCase { "bare scale ignored", "SCALE_FACTOR", juce::var(), juce::var() },
    DesktopCase { "zero scale ignored", "SCALE_FACTOR=0", juce::var(), juce::var() },
    DesktopCase { "negative scale ignored", "SCALE_FACTOR=-1.5", juce::var(), juce::var() },
    DesktopCase { "text scale ignored", "SCALE_FACTOR=big", juce::var(), juce::var() },
    DesktopCase { "huge scale ignored", "SCALE_FACTOR=1e30", juce::var(), juce::var() },
    DesktopCase { "bad scale keeps earlier", "SCALE_FACTOR=2\nSCALE_FACTOR=500", 2.0, juce::var() },
    DesktopCase { "range ends accepted", "SCALE_FACTOR=0.25\nGPU=1", 0.25, 1 },
    DesktopCase { "empty file", "", juce::var(), juce::var() }));

// A missing file, a directory and a default-constructed File each leave the settings empty and
// create no settings file.
TEST (DesktopFile, MissingFileOrFolderChangesAndSavesNothing)
{
    auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto settingsFile = folder.getChildFile ("settings.settings");

    kestrune::SharedPropertiesFile settings (settingsFile, SettingsFile::getOptions());
    SettingsFile::importDesktopFile (settings, folder.getChildFile ("kestrune.txt"));
    SettingsFile::importDesktopFile (settings, folder);   // a folder, not a file
    SettingsFile::importDesktopFile (settings, {});

    EXPECT_TRUE (settings.getAllProperties().size() == 0);
    EXPECT_FALSE (settingsFile.exists());
    folder.deleteRecursively();
}

TEST (SettingsFileLocation, LivesInTheProductFolderOfTheUsersData)
{
    // The path is built from the test environment's home, so the check does not depend on the real
    // user's folders.
    const auto expected = kestrune::test::getTestHome().getChildFile (".config/Kestrune/Vorle/settings.settings");
    EXPECT_EQ (SettingsFile::getFile().getFullPathName(), expected.getFullPathName());
    EXPECT_EQ (SettingsFile::getDesktopFile().getFileName(), "kestrune.txt");

    const auto options = SettingsFile::getOptions();
    // Same 3000 ms delay the desktop-import test relies on when it expects an import to save at
    // once.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
}

// Another instance set the file aside, or the user removed it: that removes no key.
TEST (SharedSettingsFile, AFileGoneMeanwhileLosesNoKeyAtTheNextReloadOrSave)
{
    auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto settingsFile = folder.getChildFile ("settings.settings");
    auto options = SettingsFile::getOptions();
    // A negative delay means JUCE never saves on a timer; only the explicit save calls below write
    // the file.
    options.millisecondsBeforeSaving = -1;

    {
        // A plain JUCE file writes the starting contents and is closed at the block's end, before
        // the shared file loads them.
        juce::PropertiesFile chosen (settingsFile, options);
        chosen.setValue ("theme", "Neon");
        chosen.setValue ("scale", 1.5);
        ASSERT_TRUE (chosen.save());
    }

    kestrune::SharedPropertiesFile settings (settingsFile, options);
    // Deleted after the shared file has loaded it, so its keys are only in memory.
    ASSERT_TRUE (settingsFile.deleteFile());

    // Reload reports failure with no file, yet the keys already in memory stay.
    EXPECT_FALSE (settings.reloadKeepingChanges());
    EXPECT_EQ (settings.getValue ("theme"), "Neon");

    settings.setValue ("gpu", 1);
    // The save recreates the file from everything in memory plus the new key, so the reader sees
    // all three, scale as the text "1.5".
    EXPECT_TRUE (settings.saveChanges());

    const juce::PropertiesFile onDisk (settingsFile, options);
    EXPECT_EQ (onDisk.getValue ("theme"), "Neon");
    EXPECT_EQ (onDisk.getValue ("scale"), "1.5");
    EXPECT_EQ (onDisk.getValue ("gpu"), "1");
    folder.deleteRecursively();
}

// Settings kept in a folder of dotfiles and linked into place: a save writes the
// file behind the link, in the XML JUCE's own properties file writes, which JUCE
// reads back as it was set, odd letters and values that parse as XML included.
TEST (SharedSettingsFile, ASaveWritesTheFileBehindALinkAsJuceWritesIt)
{
    // The folder itself is never created; createDirectory on each subfolder also creates its
    // parents.
    auto folder = juce::File::createTempFile ("settings");
    const auto dotfile = folder.getChildFile ("dotfiles/vorle.settings");
    const auto settingsFile = folder.getChildFile ("config/settings.settings");
    const auto savedByJuce = folder.getChildFile ("by-juce.settings");
    ASSERT_TRUE (dotfile.getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    // A relative target, resolved from the config folder, so the link reaches
    // dotfiles/vorle.settings.
    ASSERT_EQ (::symlink ("../dotfiles/vorle.settings", settingsFile.getFullPathName().toRawUTF8()), 0);
    auto options = SettingsFile::getOptions();
    options.millisecondsBeforeSaving = -1;

    {
        juce::PropertiesFile chosen (dotfile, options);
        chosen.setValue ("theme", "Neon");
        ASSERT_TRUE (chosen.save());
    }

    // Values cover characters XML must escape, a tab and a newline inside an attribute, non-ASCII
    // UTF-8 letters, well-formed markup, text starting with '<' that is not markup, an empty
    // value, and a key with odd characters.
    const struct { const char* key; juce::String value; } values[] = {
        { "quoted", "<&>\"' a\ttab and\na second line" },
        { "letters", juce::String::fromUTF8 ("\xc3\xa4 \xe2\x82\xac \xf0\x9d\x84\x9e") },
        { "markup", "<a b=\"1\">text &amp; more<c/></a>" },
        { "almost markup", "<3 bass" },
        { "empty", "" },
        { "key <&> \xc3\xa4", "of odd letters" },
    };

    kestrune::SharedPropertiesFile settings (settingsFile, options);

    for (const auto& c : values)
        settings.setValue (juce::String::fromUTF8 (c.key), c.value);

    ASSERT_TRUE (settings.saveChanges());

    // The link stays a link with its relative target, and the dotfiles folder still holds one
    // entry, so the save wrote the target in place and left no extra file beside it.
    EXPECT_TRUE (settingsFile.isSymbolicLink());
    EXPECT_EQ (settingsFile.getNativeLinkedTarget(), "../dotfiles/vorle.settings");
    EXPECT_EQ (folder.getChildFile ("dotfiles").findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    const juce::PropertiesFile readBack (dotfile, options);
    EXPECT_EQ (readBack.getValue ("theme"), "Neon");

    // The "missing" default tells an absent key apart from the empty value.
    for (const auto& c : values)
        EXPECT_EQ (readBack.getValue (juce::String::fromUTF8 (c.key), "missing"), c.value) << c.key;

    // Copying the same properties into a plain JUCE file and comparing bytes shows the shared file
    // writes exactly JUCE's format.
    juce::PropertiesFile byJuce (savedByJuce, options);
    byJuce.getAllProperties() = settings.getAllProperties();
    ASSERT_TRUE (byJuce.save());
    EXPECT_EQ (dotfile.loadFileAsString(), savedByJuce.loadFileAsString());

    folder.deleteRecursively();
}

//==============================================================================
namespace
{
    // One row of the contents table: raw file bytes and whether checkBeforeOpening must move them
    // aside.
    struct SettingsContentCase
    {
        const char* label;
        std::string content;   // bytes, NULs included
        bool refused;
        friend std::ostream& operator<< (std::ostream& os, const SettingsContentCase& c) { return os << c.label; }
    };

    // The shape JUCE writes: XML header, CR LF line ends and one VALUE under PROPERTIES; the only
    // row accepted.
    const std::string ownSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                    "  <VALUE name=\"scale\" val=\"1.5\"/>\r\n</PROPERTIES>\r\n";

    // Refused rows: entity expansion, any document type even in front of valid settings, JUCE's
    // binary and compressed binary headers, 1000 nested elements, plain text, XML with another
    // root, and an empty file. The length-taking string constructor keeps the embedded NULs.
    const SettingsContentCase settingsContents[] = {
        { "own settings", ownSettings, false },
        { "self-referencing entity", R"(<!DOCTYPE PROPERTIES [<!ENTITY a "X&a;">]><PROPERTIES><VALUE name="theme" val="&a;"/></PROPERTIES>)", true },
        { "document type", "<!DOCTYPE PROPERTIES>" + ownSettings, true },
        { "binary properties", std::string ("PROP\x01\0\0\0\x06scale\0\x031.5\0", 20), true },
        { "compressed binary properties", std::string ("CPRP\x1f\x8b\x08\0\0\0\0\0", 12), true },
        { "nested beyond reason", "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 1000).toStdString(), true },
        { "not XML", "scale=2", true },
        { "another document", R"(<vorle version="1.5.1"><PARAM id="tiltgain" value="2"/></vorle>)", true },
        { "empty", "", true },
    };
}

class SettingsFileContents : public ::testing::TestWithParam<SettingsContentCase>
{
protected:
    juce::File folder = juce::File::createTempFile ("settings");
    juce::File settingsFile = folder.getChildFile ("settings.settings");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // ASSERT_TRUE in a void helper returns only from the helper, so a failed write is recorded but
    // the test body carries on.
    void write (const std::string& bytes)
    {
        // JUCE deletes the file when asked to replace it with nothing.
        ASSERT_TRUE (bytes.empty() ? settingsFile.create().wasOk() : settingsFile.replaceWithData (bytes.data(), bytes.size()));
    }

    // Built from the block's size rather than as a C string, so contents with NULs compare
    // exactly.
    std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }
};

TEST_P (SettingsFileContents, AreCheckedBeforeThePropertiesFileReadsThem)
{
    const auto& c = GetParam();
    write (c.content);

    juce::String logLine;
    // logLine is filled only when the file is refused; the path to open is the settings path
    // either way.
    const auto toOpen = PropertiesFileCheck::checkBeforeOpening (settingsFile, logLine);
    EXPECT_EQ (toOpen, settingsFile);

    const auto refused = folder.getChildFile ("settings.settings.refused");

    if (! c.refused)
    {
        EXPECT_TRUE (logLine.isEmpty());
        EXPECT_EQ (bytesOf (settingsFile), c.content);
        EXPECT_FALSE (refused.exists());
        return;
    }

    // Kept byte for byte beside the settings, which start again from the defaults.
    EXPECT_FALSE (settingsFile.exists());
    EXPECT_EQ (bytesOf (refused), c.content);
    EXPECT_TRUE (logLine.contains ("Settings file refused")) << logLine;
    EXPECT_TRUE (logLine.contains (refused.getFullPathName())) << logLine;

    // A fresh PropertiesFile on the returned path starts empty, and what it then saves must pass
    // the same check.
    juce::PropertiesFile settings (toOpen, SettingsFile::getOptions());
    EXPECT_EQ (settings.getAllProperties().size(), 0);
    settings.setValue ("theme", "Neon");
    EXPECT_TRUE (settings.saveIfNeeded());
    EXPECT_TRUE (PropertiesFileCheck::isReadable (settingsFile)) << "what we write passes our own check";
}

// gtest test names allow only letters, digits and underscores, so spaces and hyphens in the labels
// become underscores.
INSTANTIATE_TEST_SUITE_P (Table, SettingsFileContents, ::testing::ValuesIn (settingsContents),
                          [] (const auto& testInfo)
                          {
                              return juce::String (testInfo.param.label).replaceCharacters (" -", "__").toStdString();
                          });

TEST (SettingsFileCheck, AnEarlierRefusedFileIsKeptToo)
{
    auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto settingsFile = folder.getChildFile ("settings.settings");

    // Neither text is XML, so each pass is refused and the file moved aside.
    for (const auto* text : { "first", "second" })
    {
        ASSERT_TRUE (settingsFile.replaceWithText (text));
        juce::String logLine;
        EXPECT_EQ (PropertiesFileCheck::checkBeforeOpening (settingsFile, logLine), settingsFile);
    }

    // The second refusal goes to ".refused2", leaving the first one's bytes in place.
    EXPECT_EQ (folder.getChildFile ("settings.settings.refused").loadFileAsString(), "first");
    EXPECT_EQ (folder.getChildFile ("settings.settings.refused2").loadFileAsString(), "second");

    // No file, nothing to check.
    juce::String logLine;
    EXPECT_EQ (PropertiesFileCheck::checkBeforeOpening (settingsFile, logLine), settingsFile);
    EXPECT_TRUE (logLine.isEmpty());
    folder.deleteRecursively();
}

//==============================================================================
namespace
{
    // Each family as the whole file, and escaped as a value: JUCE's properties
    // file hands every value to its own parser again whenever it saves.
    std::vector<std::pair<juce::String, juce::String>> hiddenNestingSettings()
    {
        std::vector<std::pair<juce::String, juce::String>> documents;

        // Each family gives two documents: nested to crashingDepth as the whole file under
        // PROPERTIES, and nested under "b" then escaped into a theme value.
        for (const auto& family : HiddenNesting::families())
        {
            documents.emplace_back (family.name, family.make ("PROPERTIES", HiddenNesting::crashingDepth));
            documents.emplace_back (juce::String ("escaped value, ") + family.name,
                                    HiddenNesting::asEscapedValue ("theme", family.make ("b", HiddenNesting::crashingDepth)));
        }

        return documents;
    }
}

// Every document is tried both ways, directly through checkBeforeOpening and through a reload, and
// must be moved aside with the same log line each time.
TEST (SettingsFileCheck, FilesThatHideTheirNestingAreMovedAsideAtOpeningAndReloading)
{
    auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto settingsFile = folder.getChildFile ("settings.settings");
    const auto refused = folder.getChildFile ("settings.settings.refused");

    // Each writes the text where the settings are and gives what it logged.
    using Way = std::function<juce::String (const juce::String& text)>;
    const std::pair<const char*, Way> ways[] {
        { "the application's opening", [&] (const juce::String& text)
          {
              EXPECT_TRUE (settingsFile.replaceWithText (text));
              juce::String logLine;
              EXPECT_EQ (PropertiesFileCheck::checkBeforeOpening (settingsFile, logLine), settingsFile);
              return logLine;
          } },
        { "a reload", [&] (const juce::String& text)
          {
              // Constructed before the text is written, so construction finds no file and the
              // refusal can only come from the reload.
              kestrune::SharedPropertiesFile settings (settingsFile, SettingsFile::getOptions());
              EXPECT_TRUE (settingsFile.replaceWithText (text));

              // A reload has no log-line parameter, so the captured log stands in for it.
              LogCapture log;
              EXPECT_FALSE (settings.reloadKeepingChanges());
              // The refused file contributes no keys, and the object started from no file, so
              // theme is absent.
              EXPECT_FALSE (settings.containsKey ("theme"));
              return log.all();
          } },
    };

    for (const auto& [label, text] : hiddenNestingSettings())
    {
        SCOPED_TRACE (label);

        for (const auto& [way, refuse] : ways)
        {
            SCOPED_TRACE (way);
            // Both files go first so each attempt refuses into ".refused" rather than ".refused2".
            refused.deleteFile();
            settingsFile.deleteFile();

            const auto logLine = refuse (text);
            EXPECT_FALSE (settingsFile.exists());
            EXPECT_EQ (refused.loadFileAsString(), text);
            EXPECT_TRUE (logLine.contains ("Settings file refused")) << logLine;
            EXPECT_TRUE (logLine.contains (refused.getFullPathName())) << logLine;
        }
    }

    folder.deleteRecursively();
}

TEST (SettingsFileCheck, ValuesJuceReadsAsXmlWhenSavingAreChecked)
{
    auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto settingsFile = folder.getChildFile ("settings.settings");

    // JUCE saves a value that parses as XML as an element two levels down in the
    // file, which must still open next time.
    const auto deepestValue = kestrune::SafeXml::maximumNesting - 2;
    const struct { const char* label; juce::String value; bool accepted; } values[] = {
        { "text with markup inside", "a <b> c", true },
        { "element at the deepest nesting a saved file keeps", HiddenNesting::nested (deepestValue), true },
        { "element after white space and a comment", " <!-- x --><b/>", true },
        { "element one level deeper", HiddenNesting::nested (deepestValue + 1), false },
        // JUCE's parser refuses it without going deep, and JUCE keeps it as text.
        { "element left open", " <b><b>", true },
    };

    // Each value is escaped into theme, checked, then opened by JUCE, which saves again; the saved
    // file must pass isReadable whether the value was accepted or refused.
    for (const auto& c : values)
    {
        SCOPED_TRACE (c.label);
        const auto text = HiddenNesting::asEscapedValue ("theme", c.value);
        ASSERT_TRUE (settingsFile.replaceWithText (text));

        juce::String logLine;
        EXPECT_EQ (PropertiesFileCheck::checkBeforeOpening (settingsFile, logLine), settingsFile);
        // The log stays empty exactly when the value is accepted.
        EXPECT_EQ (logLine.isEmpty(), c.accepted) << logLine;

        juce::PropertiesFile settings (settingsFile, SettingsFile::getOptions());
        settings.setValue ("scale", 1.5);
        EXPECT_TRUE (settings.saveIfNeeded());
        EXPECT_TRUE (PropertiesFileCheck::isReadable (settingsFile));
        // Removing the refused copy keeps each row's refusal at ".refused".
        settingsFile.getSiblingFile ("settings.settings.refused").deleteFile();
    }

    folder.deleteRecursively();
}

// Values the program stores, each written twice through JUCE's properties file, must pass the
// check before every open and after the last save.
TEST (SettingsFileCheck, FilesJuceWroteForValuesTheProductStoresAreNeverRefused)
{
    auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto settingsFile = folder.getChildFile ("settings.settings");

    juce::String everyEscapedCharacter;

    // Control characters 1 to 0x1f, then the first and last surrogate and the two noncharacters
    // U+FFFE and U+FFFF.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        everyEscapedCharacter += juce::String::charToString (c);

    for (const juce::juce_wchar c : { 0xd800, 0xdfff, 0xfffe, 0xffff })
        everyEscapedCharacter += juce::String::charToString (c);

    // A device setup turned into single-line XML without header, stored as text, so JUCE parses it
    // as XML whenever it saves.
    juce::XmlElement deviceSetup ("DEVICESETUP");
    deviceSetup.setAttribute ("audioOutputDeviceName", "Card" + everyEscapedCharacter);

    const struct { const char* label; const char* key; juce::String value; } values[] = {
        { "a last-state path holding ESC", "lastStateFile", "/home/user/Saved " + juce::String::charToString (0x1b) + "[1m.state" },
        { "text that starts like markup", "theme", "<3 bass" },
        { "every character JUCE's writer escapes", "theme", everyEscapedCharacter },
        { "a device setup naming a device with them", "audioSetup",
          deviceSetup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) },
    };

    for (const auto& c : values)
    {
        SCOPED_TRACE (c.label);
        // Each row starts with no file, so its first check has nothing to refuse and must log
        // nothing.
        settingsFile.deleteFile();

        // Written, read and written again by JUCE's properties file, as runs of the program do.
        for (int run = 0; run < 2; ++run)
        {
            juce::String logLine;
            ASSERT_EQ (PropertiesFileCheck::checkBeforeOpening (settingsFile, logLine), settingsFile);
            EXPECT_TRUE (logLine.isEmpty()) << logLine;

            juce::PropertiesFile settings (settingsFile, SettingsFile::getOptions());
            // With c.value as default, the first run gets the default and the second reads back
            // what the first run saved, so equality shows the round trip.
            EXPECT_EQ (settings.getValue (c.key, c.value), c.value);
            settings.setValue (c.key, c.value);
            // The run number differs each pass, so the second save writes contents different from
            // the first.
            settings.setValue ("run", run);
            ASSERT_TRUE (settings.save());
        }

        EXPECT_TRUE (PropertiesFileCheck::isReadable (settingsFile));
    }

    folder.deleteRecursively();
}
