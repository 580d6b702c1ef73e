#include "EditorTestSupport.h"

#include "kestrune_module/Binary/ResourceIndex.h"
#include "kestrune_module/services/ToastManager.h"

#include <map>
#include <sys/inotify.h>
#include <unistd.h>

using namespace kestrune;
using namespace kestrune::test;
using namespace editortest;

namespace
{
    struct MenuEntry
    {
        juce::String name;
        int id;                          // 0 for a sub-menu
        std::vector<MenuEntry> children;

        bool operator== (const MenuEntry& other) const
        {
            return name == other.name && id == other.id && children == other.children;
        }
    };

    void PrintTo (const MenuEntry& entry, std::ostream* os)
    {
        *os << entry.name << "(" << entry.id << ")";

        if (entry.id == 0)
        {
            *os << "[";
            for (const auto& child : entry.children)
            {
                PrintTo (child, os);
                *os << " ";
            }
            *os << "]";
        }
    }

    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.subMenu != nullptr)
                entries.push_back ({ item.text, 0, entriesOf (*item.subMenu) });
            else
                entries.push_back ({ item.text, item.itemID, {} });
        }

        return entries;
    }

    MenuEntry item (VorleAudioProcessor& p, const juce::String& name)
    {
        return { name, p.presetManager.getPresetByName (name).index + 1, {} };
    }

    void press (juce::Button& button)
    {
        sendMouseDown (button, { 12.0f, 10.0f });
    }

    float enableValue (VorleAudioProcessor& p)
    {
        return p.parameters.getRawParameterValue ("enable")->load();
    }
}

//==============================================================================
TEST_F (EditorTest, PresetMenuListsUncategorisedFactoryPresetsThenCategoriesThenUser)
{
    factoryFolder().deleteRecursively();
    writePreset (factoryFolder().getChildFile ("B.vpre"), 1.0f);
    writePreset (factoryFolder().getChildFile ("bass").getChildFile ("A.vpre"), 2.0f);
    writePreset (factoryFolder().getChildFile ("Keys").getChildFile ("C.vpre"), 3.0f);
    writePreset (userFolder().getChildFile ("U.vpre"), 4.0f);
    auto& e = open();
    auto& p = *processor;

    const std::vector<MenuEntry> expected {
        { "Initial Patch", 1, {} },
        item (p, "B"),
        { "bass", 0, { item (p, "A") } },
        { "Keys", 0, { item (p, "C") } },
        { "User", 0, { item (p, "U") } },
    };

    EXPECT_EQ (entriesOf (*e.topBar.presetBox.getRootMenu()), expected);
}

TEST_F (EditorTest, WithoutUserPresetsTheMenuStillEndsWithAnEmptyUserMenu)
{
    auto& e = open();

    const std::vector<MenuEntry> expected {
        { "Initial Patch", 1, {} },
        item (*processor, "Warm Bass"),
        { "User", 0, {} },
    };

    EXPECT_EQ (entriesOf (*e.topBar.presetBox.getRootMenu()), expected);
}

TEST_F (EditorTest, StepButtonsLoadOnMouseDownAndStopAtBothEnds)
{
    writePreset (userFolder().getChildFile ("Mine.vpre"), -4.0f);
    auto& e = open();
    auto& bar = e.topBar;
    auto& presets = processor->presetManager;

    EXPECT_FALSE (bar.previousButton.isEnabled());
    EXPECT_TRUE (bar.nextButton.isEnabled());

    press (bar.nextButton);
    EXPECT_EQ (presets.getCurrentPresetIndex(), 1);
    EXPECT_EQ (bar.presetBox.getText(), "Warm Bass");
    EXPECT_TRUE (bar.previousButton.isEnabled());

    press (bar.nextButton);
    EXPECT_EQ (presets.getCurrentPreset().name, "Mine");
    EXPECT_FALSE (bar.nextButton.isEnabled());

    press (bar.previousButton);
    press (bar.previousButton);
    EXPECT_EQ (presets.getCurrentPresetIndex(), 0);
    EXPECT_FALSE (bar.previousButton.isEnabled());
}

TEST_F (EditorTest, ChoosingFromTheBoxLoadsAndALoadElsewhereRefreshesTheBar)
{
    auto& e = open();
    auto& bar = e.topBar;

    bar.presetBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (processor->presetManager.getCurrentPreset().name, "Warm Bass");
    EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("tiltgain")->load(), 3.0f);

    processor->presetManager.loadPreset (0);    // as a host's program change does
    deliverMessages();
    EXPECT_EQ (bar.presetBox.getSelectedId(), 1);
    EXPECT_FALSE (bar.previousButton.isEnabled());
}

TEST_F (EditorTest, BypassFollowsEnableBothWays)
{
    auto& e = open();
    auto& bypass = e.topBar.bypassButton;
    EXPECT_TRUE (bypass.getToggleState());

    setParameter (*processor, "enable", 0.0f);
    deliverMessages();
    EXPECT_FALSE (bypass.getToggleState());

    press (bypass);
    EXPECT_TRUE (bypass.getToggleState());
    EXPECT_FLOAT_EQ (enableValue (*processor), 1.0f);

    press (bypass);
    EXPECT_FLOAT_EQ (enableValue (*processor), 0.0f);
}

TEST_F (EditorTest, AnEnableOfExactlyAHalfOpensAsBypassed)
{
    processor = std::make_unique<VorleAudioProcessor>();
    setParameter (*processor, "enable", 0.5f);

    auto& e = open();
    EXPECT_FALSE (e.topBar.bypassButton.getToggleState());
}

TEST_F (EditorTest, SaveAndSettingsButtonsOpenTheirWindows)
{
    auto& e = open();

    press (e.topBar.settingsButton);
    EXPECT_TRUE (e.settingsModal.isVisible());

    press (e.topBar.saveButton);
    EXPECT_TRUE (e.savePresetModal.isVisible());
    EXPECT_GT (e.getIndexOfChildComponent (&e.savePresetModal), e.getIndexOfChildComponent (&e.settingsModal));
}

TEST_F (EditorTest, TopBarLayoutAtTheProductWidth)
{
    auto& e = open();
    auto& bar = e.topBar;

    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &bar.backgroundPanel, { 0, 0, 670, 38 } },
        { &bar.nameLabel,       { 20, 0, 136, 38 } },
        { &bar.presetBox,       { 154, 9, 183, 20 } },
        { &bar.previousButton,  { 351, 9, 25, 20 } },
        { &bar.nextButton,      { 377, 9, 25, 20 } },
        { &bar.saveButton,      { 403, 9, 25, 20 } },
        { &bar.manualButton,    { 439, 9, 25, 20 } },
        { &bar.updateButton,    { 465, 9, 25, 20 } },
        { &bar.settingsButton,  { 491, 9, 25, 20 } },
        { &bar.bypassButton,    { 630, 9, 25, 20 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (bar.nameLabel.getText(), "Vorle");
    EXPECT_EQ (bar.presetBox.getTooltip(), "Select a preset");
    EXPECT_EQ (bar.updateButton.getTooltip(), "Check for updates");
    EXPECT_EQ (bar.bypassButton.getTooltip(), "Bypass the processing");
    EXPECT_FALSE (bar.updateButton.isEnabled());
    EXPECT_TRUE (bar.bypassButton.getClickingTogglesState());
    EXPECT_FALSE (bar.manualButton.getClickingTogglesState());
}

//==============================================================================
TEST_F (EditorTest, AMissingManualShowsTwoToasts)
{
    auto& e = open();
    TopBar::getManualFile().deleteFile();

    press (e.topBar.manualButton);

    auto& toasts = processor->toastManager;
    ASSERT_EQ (toasts.getNumToasts(), 2);
    EXPECT_EQ (toasts.getToast (0)->getText(), "ERROR: Sorry, we can't find the manual. Please reinstall the plugin.");
    EXPECT_EQ (toasts.getToast (1)->getText(), TopBar::getManualFile().getFullPathName());
}

TEST_F (EditorTest, TheManualOpensWithTheDesktopOpenerAndIsNeverRun)
{
    StubOpener opener;
    const auto manual = TopBar::getManualFile();
    const auto ranMarker = getTestHome().getChildFile ("manual-was-run");
    ranMarker.deleteFile();

    // A manual that is also a script must still only be handed to the opener.
    ASSERT_TRUE (manual.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (manual.replaceWithText ("#!/bin/sh\ntouch '" + ranMarker.getFullPathName() + "'\n", false, false, "\n"));
    manual.setExecutePermission (true);

    auto& e = open();
    press (e.topBar.manualButton);

    EXPECT_EQ (opener.waitForOpened(), juce::StringArray (manual.getFullPathName()));
    EXPECT_EQ (processor->toastManager.getNumToasts(), 0);
    juce::Thread::sleep (100);
    EXPECT_FALSE (ranMarker.exists());
}

TEST_F (EditorTest, AManualNoProgramOpensShowsTwoToastsAndNeverPassesForSuccess)
{
    const auto manual = TopBar::getManualFile();
    ASSERT_TRUE (manual.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4\n"));
    auto& e = open();
    auto& toasts = processor->toastManager;

    // No opener installed, and one that finds no program for PDF files.
    for (const auto* opener : { "", "exit 3" })
    {
        OpenerOnPath onPath (opener);
        press (e.topBar.manualButton);

        ASSERT_TRUE (runMessageLoopUntil ([&toasts] { return toasts.getNumToasts() == 2; }, hangBoundMs)) << opener;
        EXPECT_EQ (toasts.getToast (0)->getText(), "ERROR: Sorry, we can't open the manual.") << opener;
        EXPECT_EQ (toasts.getToast (1)->getText(), manual.getFullPathName()) << opener;

        while (toasts.getNumToasts() > 0)
            toasts.removeToast (0);
    }
}

TEST_F (EditorTest, TheUpdateButtonOpensTheProductPage)
{
    StubOpener opener;
    auto& e = open();
    e.topBar.updateButton.setEnabled (true);

    press (e.topBar.updateButton);

    EXPECT_EQ (opener.waitForOpened(), juce::StringArray ("https://kestrune.com/vorle?pluginversion=1.5.1"));
    EXPECT_TRUE (e.topBar.updateButton.isEnabled());
}

//==============================================================================
TEST_F (EditorTest, IconButtonsActOnMouseDownAndTakeNoFocus)
{
    auto& e = open();

    for (auto* button : { &e.topBar.previousButton, &e.topBar.nextButton, &e.topBar.saveButton,
                          &e.topBar.manualButton, &e.topBar.updateButton, &e.topBar.settingsButton,
                          &e.topBar.bypassButton })
    {
        EXPECT_TRUE (button->getTriggeredOnMouseDown()) << button->getName();
        EXPECT_FALSE (button->getWantsKeyboardFocus()) << button->getName();
        EXPECT_EQ (button->getEdgeIndent(), 5) << button->getName();
    }

    EXPECT_FALSE (e.topBar.getWantsKeyboardFocus());
    EXPECT_FALSE (e.topBar.presetBox.getWantsKeyboardFocus());
}

TEST_F (EditorTest, AnIconIsRecolouredAndAnEmptyTooltipSetsNone)
{
    auto& e = open();
    kestrune::DrawableButton button ("icon");
    e.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 40);

    const auto overrideColour = juce::Colour (0xffff00ff);
    TopBar::setButtonIcon (button, ResourceIndex::cog_svg, ResourceIndex::cog_svgSize, {}, true, overrideColour);
    EXPECT_TRUE (button.getTooltip().isEmpty());
    EXPECT_TRUE (button.getClickingTogglesState());

    const auto countNear = [] (const juce::Image& image, juce::Colour colour)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).withAlpha (1.0f) == colour && image.getPixelAt (x, y).getAlpha() == 255)
                    ++n;
        return n;
    };

    const auto highlighted = e.findColour (KestruneLookAndFeel::highlightedTextColourId);
    const auto disabled = e.findColour (KestruneLookAndFeel::disabledTextColourId);

    EXPECT_GT (countNear (renderAndSave (button, "normal"), overrideColour), 20);

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (countNear (renderAndSave (button, "on"), highlighted), 20);

    button.setEnabled (false);
    EXPECT_GT (countNear (renderAndSave (button, "disabled"), disabled), 20);
    e.removeChildComponent (&button);
}

TEST (UserManual, ItsSourceSetsIntoAPdfWithGroff)
{
    const juce::File groff ("/usr/bin/groff");

    if (! groff.existsAsFile())
        GTEST_SKIP() << "groff is not installed";

    const auto source = fileAt (KESTRUNE_SOURCE_DIR).getChildFile ("Plugins/Vorle/Manual/VorleManual.ms");
    juce::ChildProcess setter;
    ASSERT_TRUE (setter.start (juce::StringArray { groff.getFullPathName(), "-ms", "-Tpdf", source.getFullPathName() },
                               juce::ChildProcess::wantStdOut));

    juce::MemoryBlock pdf;
    char buffer[4096];

    for (int n; (n = setter.readProcessOutput (buffer, (int) sizeof (buffer))) > 0;)
        pdf.append (buffer, (size_t) n);

    EXPECT_TRUE (pdf.toString().startsWith ("%PDF"));
    EXPECT_GT (pdf.getSize(), 10000u);
    EXPECT_EQ (setter.getExitCode(), 0u);
}

//==============================================================================
namespace
{
    /** Counts how often files are opened, through the kernel's own notifications,
        so a test sees every read of the preset folder. Closes are watched too: the
        kernel merges two identical events in a row into one. */
    class FileOpenCounter
    {
    public:
        explicit FileOpenCounter (const juce::Array<juce::File>& files) : descriptor (::inotify_init1 (IN_NONBLOCK))
        {
            for (const auto& file : files)
                watches[::inotify_add_watch (descriptor, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE_NOWRITE)]
                    = file.getFileName();
        }

        ~FileOpenCounter() { ::close (descriptor); }

        /** Opens per file name since the last call. */
        std::map<juce::String, int> take()
        {
            std::map<juce::String, int> opens;
            alignas (inotify_event) char buffer[4096];

            for (ssize_t length; (length = ::read (descriptor, buffer, sizeof (buffer))) > 0;)
            {
                for (auto* p = buffer; p < buffer + length; p += sizeof (inotify_event) + reinterpret_cast<inotify_event*> (p)->len)
                {
                    const auto* event = reinterpret_cast<inotify_event*> (p);

                    if ((event->mask & IN_OPEN) != 0)
                        ++opens[watches[event->wd]];
                }
            }

            return opens;
        }

    private:
        const int descriptor;
        std::map<int, juce::String> watches;
    };
}

// The folders are read again at every user action, so changes on disk show at
// once, but only once for all that the action refreshes; the chosen preset is
// read once more, to load it.
TEST_F (EditorTest, EachUserActionReadsThePresetFolderOnce)
{
    for (const auto* name : { "A", "B", "C" })
        writePreset (userFolder().getChildFile (juce::String (name) + ".vpre"), 1.0f);

    processor = std::make_unique<VorleAudioProcessor>();
    FileOpenCounter opened ({ userFolder().getChildFile ("A.vpre"), userFolder().getChildFile ("C.vpre") });

    auto& bar = open().topBar;
    deliverMessages();
    EXPECT_EQ (opened.take(), (std::map<juce::String, int> { { "A.vpre", 1 }, { "C.vpre", 1 } })) << "opening the editor";

    bar.presetBox.setSelectedId (processor->presetManager.getPresetByName ("A").index + 1, juce::sendNotificationSync);
    deliverMessages();
    EXPECT_EQ (opened.take(), (std::map<juce::String, int> { { "A.vpre", 2 }, { "C.vpre", 1 } })) << "choosing A";

    press (bar.nextButton);
    deliverMessages();
    EXPECT_EQ (opened.take(), (std::map<juce::String, int> { { "A.vpre", 1 }, { "C.vpre", 1 } })) << "stepping to B";
}
