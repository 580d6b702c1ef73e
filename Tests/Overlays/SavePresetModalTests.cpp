/*
 * Drives the save-preset window against a real processor and its preset manager working on disk.
 * Each fixture wipes the user and factory preset folders and writes one factory preset before the
 * processor is built. It then puts the window in an editor component, counts the window's change
 * broadcasts, and steers it through helpers that set the name text, click the left or right button
 * and pump the message loop. Tests check the window's message, button labels and visibility, the
 * files left in the user folder, the captured log and the number of broadcasts.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "OverlayTestSupport.h"

#include "VorleAudioProcessor.h"
#include "kestrune_module/overlays/SavePresetModal.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    // The window's message line must match these texts exactly, so any change of wording in the
    // window has to be made here as well.
    const juce::String emptyMessage = "Preset name can't be empty";
    const juce::String factoryMessage = "That preset already exists as a factory preset and can't be overwritten.";
    const juce::String overwriteMessage = "That name already exists. Would you like to overwrite?";

    // The tests rely on these being the folders the processor's preset manager scans, so files
    // written here are what it finds after a rescan.
    juce::File userFolder()    { return juce::File (PresetManager::getDefaultUserPresetFolder()); }
    juce::File factoryFolder() { return juce::File (PresetManager::getDefaultFactoryPresetFolder()); }

    // Creates the parent folder first so that nested paths such as "Old/Bass.vpre" can be written.
    // The file holds only the tiltgain parameter. ASSERT_TRUE inside a void helper returns only
    // from the helper, so the calling test carries on after a failed write.
    void writePreset (const juce::File& file, float tilt)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\""
                                           + juce::String (tilt) + "\"/></vorle>"));
    }

    /** Fresh preset folders with one factory preset, before the processor scans them. */
    struct PresetFolders
    {
        // Runs as the fixture's first member, so the folders are clean and "Warm Bass" exists
        // before the processor declared below scans them.
        PresetFolders()
        {
            userFolder().deleteRecursively();
            factoryFolder().deleteRecursively();
            writePreset (factoryFolder().getChildFile ("Warm Bass.vpre"), 3.0f);
        }
    };

    struct SavePresetTest : ::testing::Test
    {
        // The window is added hidden and given the editor's full bounds, which is why the layout
        // test can compare rectangles in editor coordinates.
        SavePresetTest()
        {
            lookAndFeel->setTheme ("Default");
            editor.addChildComponent (window);
            window.setBounds (editor.getLocalBounds());
            window.addChangeListener (&changes);
        }

        // The counter is declared after the window, so it is destroyed first; removing it here
        // keeps the window from holding a dangling listener during destruction.
        ~SavePresetTest() override
        {
            window.removeChangeListener (&changes);
        }

        // Hiding first makes every call a real hidden-to-visible change, so the window's show-time
        // set-up, such as pre-filling the name, runs again even if it was already open.
        void open()
        {
            window.setVisible (false);
            window.setVisible (true);
            deliverMessages();
        }

        /** The user types a new name: the text changes and its notification arrives. */
        void type (const juce::String& name)
        {
            // Passing true sends the text-changed notification, and the pumped loop delivers it;
            // one test uses false instead to click before the window has heard of an edit.
            window.getNameEditor().setText (name, true);
            deliverMessages();
        }

        // Calls buttonClicked directly instead of simulating a mouse. Left is Cancel or No and
        // right is Save or Yes, depending on whether the window is asking about an overwrite.
        void clickLeft()  { window.buttonClicked (&window.getLeftButton()); deliverMessages(); }
        void clickRight() { window.buttonClicked (&window.getRightButton()); deliverMessages(); }

        // Gives queued asynchronous messages 20 ms to be delivered.
        static void deliverMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

        // Joins both labels, for example "Cancel/Save" normally and "No/Yes" while the window asks
        // about an overwrite.
        juce::String buttons()
        {
            return window.getLeftButton().getButtonText() + "/" + window.getRightButton().getButtonText();
        }

        // Searches the user folder recursively and returns paths relative to it, such as
        // "Old/Bass.vpre". sort(false) sorts case-sensitively, so comparisons with expected arrays
        // are stable.
        juce::StringArray userFiles() const
        {
            juce::StringArray names;

            for (const auto& f : userFolder().findChildFiles (juce::File::findFiles, true, "*.vpre"))
                names.add (f.getRelativePathFrom (userFolder()));

            names.sort (false);
            return names;
        }

        // The tests treat each captured log line starting "Saved preset " as one success toast.
        int savedToasts() const
        {
            int n = 0;

            for (const auto& line : log.getLines())
                if (line.startsWith ("Saved preset "))
                    ++n;

            return n;
        }

        // Declaration order is construction order: folders before processor, and processor before
        // the reference to its preset manager and before the window that uses it.
        PresetFolders folders;
        SharedKestruneLookAndFeel lookAndFeel;
        VorleAudioProcessor processor;
        PresetManager& presets = processor.presetManager;
        LogCapture log;
        EditorStandIn editor;
        // The window receives the processor's preset manager and a pointer to its toast manager.
        SavePresetModal window { processor.presetManager, &processor.toastManager };
        // The tests expect one broadcast for each save that is carried out, including one that
        // fails, and none for refusals or Cancel.
        ChangeCounter changes;
    };
}

TEST_F (SavePresetTest, OpensWithTheNameOfAUserPresetOnly)
{
    // With no preset saved yet, the name starts empty.
    open();
    EXPECT_TRUE (window.getNameEditor().getText().isEmpty());
    EXPECT_EQ (buttons(), "Cancel/Save");
    EXPECT_TRUE (window.getMessage().isEmpty());

    // Opening pre-fills the name only while the current preset is a user preset; after loading the
    // factory "Warm Bass", or the preset at index 0, it is empty again.
    ASSERT_TRUE (presets.savePreset ("Mine"));
    open();
    EXPECT_EQ (window.getNameEditor().getText(), "Mine");

    ASSERT_TRUE (presets.loadPreset (presets.getPresetByName ("Warm Bass").index));
    open();
    EXPECT_TRUE (window.getNameEditor().getText().isEmpty());

    ASSERT_TRUE (presets.loadPreset (0));
    open();
    EXPECT_TRUE (window.getNameEditor().getText().isEmpty());
}

TEST_F (SavePresetTest, RefusesEmptyAndFactoryNamesAndStaysOpen)
{
    // The message member is a reference; it stays valid because it binds to the namespace-scope
    // constants.
    struct Case
    {
        const char* name;
        const juce::String& message;
    };

    // Factory names are matched case-insensitively, and "Initial Patch" is refused like a factory
    // file even though no such file was written.
    const Case cases[] = {
        { "", emptyMessage },
        { "Warm Bass", factoryMessage },
        { "WARM bass", factoryMessage },
        { "Initial Patch", factoryMessage },
        { "initial PATCH", factoryMessage },
    };

    open();

    // Every case runs in the same open window; after each refusal it stays in its Cancel/Save
    // state, ready for the next name.
    for (const auto& c : cases)
    {
        type (c.name);
        clickRight();
        EXPECT_EQ (window.getMessage(), c.message) << c.name;
        EXPECT_EQ (buttons(), "Cancel/Save") << c.name;
        EXPECT_TRUE (window.isVisible()) << c.name;
    }

    // Refusals neither broadcast nor write a file.
    EXPECT_EQ (changes.count, 0);
    EXPECT_TRUE (userFiles().isEmpty());

    // Cancel hides the window without a broadcast.
    clickLeft();
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (changes.count, 0);
}

TEST_F (SavePresetTest, SavesANewNameShowsAToastAndCloses)
{
    // A new name saves at once, without a question.
    open();
    type ("My Tilt");
    clickRight();

    EXPECT_EQ (userFiles(), juce::StringArray ("My Tilt.vpre"));
    EXPECT_EQ (presets.getCurrentPreset().name, "My Tilt");
    EXPECT_TRUE (log.getLines().contains ("Saved preset My Tilt"));
    // The toast arrives asynchronously, so the test waits for it instead of checking straight
    // away.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return processor.toastManager.getNumToasts() == 1; }));
    EXPECT_EQ (changes.count, 1);
    EXPECT_FALSE (window.isVisible());
}

TEST_F (SavePresetTest, ANameOfBlanksIsAName)
{
    open();
    // The name is not trimmed: three blanks are saved as the file "   .vpre".
    type ("   ");
    clickRight();
    EXPECT_EQ (userFiles(), juce::StringArray ("   .vpre"));
    EXPECT_FALSE (window.isVisible());
}

TEST_F (SavePresetTest, AsksBeforeOverwritingAUserPreset)
{
    ASSERT_TRUE (presets.savePreset ("My Tilt"));
    // Changing tiltgain after the first save lets the test tell the overwritten file from the old
    // one by its content; the overwritten file's stored value is expected to begin with 6.
    processor.parameters.getParameter ("tiltgain")->setValueNotifyingHost (0.75f);

    open();
    EXPECT_EQ (window.getNameEditor().getText(), "My Tilt");
    clickRight();
    EXPECT_EQ (window.getMessage(), overwriteMessage);
    EXPECT_EQ (buttons(), "No/Yes");

    // "No" drops the question and keeps the window open with the saved name still in the field.
    clickLeft();
    EXPECT_TRUE (window.getMessage().isEmpty());
    EXPECT_EQ (buttons(), "Cancel/Save");
    EXPECT_TRUE (window.isVisible());

    // The first click asks again and the second answers Yes, leaving one file, one success line
    // and one broadcast.
    clickRight();
    clickRight();
    EXPECT_EQ (userFiles(), juce::StringArray ("My Tilt.vpre"));
    EXPECT_TRUE (userFolder().getChildFile ("My Tilt.vpre").loadFileAsString().contains ("value=\"6"));
    EXPECT_EQ (savedToasts(), 1);
    EXPECT_EQ (changes.count, 1);
    EXPECT_FALSE (window.isVisible());
}

TEST_F (SavePresetTest, ChangingTheNameLeavesTheQuestion)
{
    ASSERT_TRUE (presets.savePreset ("My Tilt"));
    open();
    clickRight();
    ASSERT_EQ (buttons(), "No/Yes");

    // Any change of text drops the pending question.
    type ("Warm Bass");
    EXPECT_EQ (buttons(), "Cancel/Save");
    EXPECT_TRUE (window.getMessage().isEmpty());

    // The factory check applies again to the new name.
    clickRight();
    EXPECT_EQ (window.getMessage(), factoryMessage);
    EXPECT_EQ (userFiles(), juce::StringArray ("My Tilt.vpre"));
    EXPECT_EQ (changes.count, 0);

    // Typing the asked name back is a new name too: it is asked about again.
    clickRight();
    type ("My Tilt");
    clickRight();
    EXPECT_EQ (buttons(), "No/Yes");
}

// If the text no longer equals the asked name when Yes arrives, the window drops the question and
// saves nothing.
TEST_F (SavePresetTest, AYesForATextThatIsNoLongerTheAskedNameSavesNothing)
{
    ASSERT_TRUE (presets.savePreset ("My Tilt"));
    open();
    clickRight();
    ASSERT_EQ (buttons(), "No/Yes");

    // The edit's notification has not arrived when "Yes" is clicked.
    window.getNameEditor().setText ("Initial Patch", false);
    clickRight();

    EXPECT_EQ (buttons(), "Cancel/Save");
    EXPECT_EQ (userFiles(), juce::StringArray ("My Tilt.vpre"));
    EXPECT_EQ (changes.count, 0);
    EXPECT_TRUE (window.isVisible());
}

// The overwrite check ignores case and looks into sub-folders. The existing preset's file is
// replaced by "Bass.vpre" at the top of the user folder, named with the existing preset's spelling
// rather than the typed one.
TEST_F (SavePresetTest, AnOverwriteReplacesTheExistingPresetsOwnFile)
{
    struct Case
    {
        const char* what;
        const char* existing;   // relative to the user folder
        const char* typed;
    };

    const Case cases[] = {
        { "same name", "Bass.vpre", "Bass" },
        { "other case", "Bass.vpre", "bass" },
        { "in a sub-folder, other case", "Old/Bass.vpre", "BASS" },
    };

    for (const auto& c : cases)
    {
        userFolder().deleteRecursively();
        writePreset (userFolder().getChildFile (c.existing), 1.0f);
        // Rescans so that the preset manager knows about the file just written by hand.
        presets.getPresetList (true);
        // Clearing the log makes the "Saved preset Bass" check apply to this case only.
        log.clear();

        open();
        type (c.typed);
        clickRight();
        ASSERT_EQ (buttons(), "No/Yes") << c.what;
        clickRight();

        EXPECT_EQ (userFiles(), juce::StringArray ("Bass.vpre")) << c.what;
        EXPECT_EQ (presets.getPresetList (false).userPresets.size(), 1) << c.what;
        EXPECT_EQ (presets.getCurrentPreset().name, "Bass") << c.what;
        EXPECT_EQ (presets.getCurrentPreset().filePath, userFolder().getChildFile ("Bass.vpre").getFullPathName()) << c.what;
        EXPECT_TRUE (log.getLines().contains ("Saved preset Bass")) << c.what;
        EXPECT_FALSE (window.isVisible()) << c.what;
    }
}

// Another processor saves "Lead" after the window opened. The window still asks, so the existence
// check reads the current state on disk at click time.
TEST_F (SavePresetTest, APresetAnotherInstanceSavedWhileTheWindowWasOpenIsAskedAbout)
{
    // Typed as the other instance named it, and in another case.
    for (const juce::String typed : { "Lead", "lead" })
    {
        SCOPED_TRACE (typed);
        userFolder().deleteRecursively();
        presets.getPresetList (true);
        // The counter is shared by both loop passes, so it is reset here.
        changes.count = 0;

        open();

        {
            // The scope destroys the second processor before the window acts. Its tiltgain of -4
            // differs from the 6 set below, so the file's content shows which instance wrote it.
            VorleAudioProcessor other;
            setPlainValue (other.parameters, "tiltgain", -4.0f);
            ASSERT_TRUE (other.presetManager.savePreset ("Lead"));
        }

        const auto theirs = userFolder().getChildFile ("Lead.vpre").loadFileAsString();
        setPlainValue (processor.parameters, "tiltgain", 6.0f);
        type (typed);
        clickRight();

        EXPECT_EQ (window.getMessage(), overwriteMessage);
        EXPECT_EQ (buttons(), "No/Yes");
        EXPECT_EQ (userFolder().getChildFile ("Lead.vpre").loadFileAsString(), theirs) << "nothing is written before the answer";

        clickRight();
        EXPECT_EQ (userFiles(), juce::StringArray ("Lead.vpre")) << "one preset of that name";
        EXPECT_TRUE (userFolder().getChildFile ("Lead.vpre").loadFileAsString().contains ("value=\"6"));
        EXPECT_EQ (changes.count, 1);
        EXPECT_FALSE (window.isVisible());
    }
}

TEST_F (SavePresetTest, AFailedSaveClosesWithoutASuccessToast)
{
    // Putting a regular file where the user folder belongs makes the save fail.
    userFolder().deleteRecursively();
    userFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (userFolder().replaceWithText ("a file where the preset folder belongs"));

    open();
    type ("New");
    clickRight();

    EXPECT_EQ (savedToasts(), 0);
    EXPECT_TRUE (log.contains ("ERROR: Unable to save preset New: ")) << "the preset manager says why: " << log.all();
    // A failed save still broadcasts once and closes the window, but logs an error instead of a
    // success line.
    EXPECT_EQ (changes.count, 1);
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (userFolder().existsAsFile());
    // Removes the blocking file so that later tests can create the folder again.
    userFolder().deleteFile();
}

TEST_F (SavePresetTest, TheNameTakesFortyAllowedCharactersAtMost)
{
    open();
    auto& name = window.getNameEditor();

    // Dots, hyphens, slashes, backslashes and colons are dropped, while letters, digits,
    // parentheses, underscores and spaces are kept: "a.b-c/d\\e(f)_g h:1" becomes "abcde(f)_g h1".
    name.insertTextAtCaret ("a.b-c/d\\e(f)_g h:1");
    EXPECT_EQ (name.getText(), "abcde(f)_g h1");

    name.clear();
    // Fifty characters are cut to the forty allowed.
    name.insertTextAtCaret (juce::String::repeatedString ("x", 50));
    EXPECT_EQ (name.getText().length(), 40);
    EXPECT_FALSE (name.isMultiLine());
}

TEST_F (SavePresetTest, LaysOutItsRowsAndShowsTheQuestion)
{
    ASSERT_TRUE (presets.savePreset ("My Tilt"));
    // Opening with a saved user name and clicking Save brings up the question, so the layout is
    // checked in that state.
    open();
    clickRight();

    EXPECT_EQ (window.getTitle(), "Save Preset");
    EXPECT_EQ (window.getNameEditor().getBounds(), juce::Rectangle<int> (185, 170, 340, 20));
    EXPECT_EQ (window.getLeftButton().getBounds(), juce::Rectangle<int> (185, 200, 150, 20));
    EXPECT_EQ (window.getRightButton().getBounds(), juce::Rectangle<int> (375, 200, 150, 20));

    // Both buttons are the last children and so are painted on top, with the left button topmost.
    const auto count = window.getNumChildComponents();
    EXPECT_EQ (window.getChildComponent (count - 1), &window.getLeftButton());
    EXPECT_EQ (window.getChildComponent (count - 2), &window.getRightButton());

    // Samples of the panel, the left button and the area just left of the name field, compared
    // against the theme's colours.
    const auto image = renderAndSave (editor);
    EXPECT_EQ (image.getPixelAt (530, 160), juce::Colour (0xff32363a));   // the panel's body
    EXPECT_EQ (image.getPixelAt (190, 210), juce::Colour (0xff2f3337));   // the left button's element
    EXPECT_EQ (image.getPixelAt (184, 180), juce::Colour (0xff32363a));   // left of the name field
}
