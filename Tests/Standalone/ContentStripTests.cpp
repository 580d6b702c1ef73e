/*
 * Builds the standalone window and checks its content: the strip with the Options button and
 * transport read-out above the editor, the options menu, the audio settings dialog with its mute
 * toggle, reset from the menu, closing with the dialog open, and the strip's painting in the
 * theme's colour. Each fixture test gets its own PropertySet and window. TearDown dismisses any
 * modal component and runs pending messages, so a menu or dialog left open by one test does not
 * reach the next. Snapshots are written out with saveTestImage.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "StandaloneWindowSupport.h"
#include "kestrune_module/editor/KestruneEditor.h"
#include "kestrune_module/lookandfeel/SharedKestruneLookAndFeel.h"
#include "kestrune_module/services/SettingsFile.h"
#include "kestrune_module/standalone/StandaloneSettingsComponent.h"

using namespace kestrune;
using namespace kestrune::test;

class ContentStripOnScreen : public ::testing::Test
{
protected:
    void TearDown() override
    {
        dismissModalComponents();
        dispatchPendingMessages();
    }

    juce::PropertySet settings;
    // Members start in declaration order: settings exists before the window is given its address,
    // and content is bound after the window exists; the window is destroyed before the settings.
    std::unique_ptr<StandaloneWindow> window = makeWindow (&settings);
    StandaloneContentComponent& content = contentOf (*window);
};

TEST_F (ContentStripOnScreen, LaysOutTheButtonAndTheReadOutAboveTheEditor)
{
    // Button from 0 to 60, a 10-pixel gap, then time signature 70 to 100 and tempo 100 to 140, all
    // 20 high; "x" texts are the read-out before any timer tick.
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "Options", { 0, 0, 60, 20 } },
        { "x/x", { 70, 0, 30, 20 } },
        { "x BPM", { 100, 0, 40, 20 } },
    };

    for (const auto& [text, bounds] : expected)
    {
        bool found = false;

        // Matches on text among buttons and labels only; other children give an empty string.
        // Every child with that text must have the bounds.
        for (auto* child : content.getChildren())
        {
            const auto* button = dynamic_cast<juce::Button*> (child);
            const auto* label = dynamic_cast<juce::Label*> (child);
            const auto childText = button != nullptr ? button->getButtonText() : label != nullptr ? label->getText() : juce::String();

            if (childText == text)
            {
                found = true;
                EXPECT_EQ (child->getBounds(), bounds) << text;
            }
        }

        EXPECT_TRUE (found) << text;
    }

    std::vector<juce::Rectangle<int>> rightAligned;

    // Bar, beat and tick labels share the text "x." before a tick, so they are told apart by order
    // and must all be right-justified.
    for (auto* child : content.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getText() == "x.")
            {
                EXPECT_EQ (label->getJustificationType(), juce::Justification::right);
                rightAligned.push_back (label->getBounds());
            }

    EXPECT_EQ (rightAligned, (std::vector<juce::Rectangle<int>> { { 160, 0, 30, 20 }, { 175, 0, 30, 20 }, { 200, 0, 30, 20 } }))
        << "bar, beat and tick, ending at 190, 205 and 230";

    auto* editor = content.getEditor();
    ASSERT_NE (editor, nullptr);
    // The editor sits at y 100, so the strip is 100 pixels high and the content is exactly that
    // much taller than the editor.
    EXPECT_EQ (editor->getBounds().getTopLeft(), juce::Point<int> (0, 100));
    EXPECT_EQ (content.getHeight(), editor->getHeight() + 100);
    EXPECT_EQ (content.getWidth(), editor->getWidth());
    EXPECT_EQ (window->getName(), "Vorle");
}

TEST_F (ContentStripOnScreen, TheReadOutFollowsThePlayhead)
{
    const auto labelTexts = [this]
    {
        juce::StringArray texts;

        for (auto* child : content.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.add (label->getText());

        return texts;
    };

    EXPECT_EQ (labelTexts(), (juce::StringArray { "x/x", "x BPM", "x.", "x.", "x." }));

    // One timer tick replaces the placeholders with the play head's values.
    content.timerCallback();
    EXPECT_EQ (labelTexts(), (juce::StringArray { "4/4", "93 BPM", "1.", "1.", "000" }))
        << "without a loop file the play head stays at its start";
}

TEST_F (ContentStripOnScreen, TheOptionsMenuOffersSettingsStateFilesAndReset)
{
    const auto menu = StandaloneContentComponent::createOptionsMenu();
    juce::StringArray items;

    // Separators are written as "--" and other items as id and text, so ids and order are checked
    // together.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator ? juce::String ("--") : juce::String (item.itemID) + " " + item.text);
    }

    EXPECT_EQ (items, (juce::StringArray { "1 Audio/MIDI Settings...", "--", "2 Save current state...",
                                           "3 Load a saved state...", "--", "4 Reset to default state" }));
}

TEST_F (ContentStripOnScreen, PressingOptionsOpensTheMenu)
{
    window->setTopLeftPosition (100, 100);
    juce::Button* options = nullptr;

    for (auto* child : content.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Options")
            options = button;

    ASSERT_NE (options, nullptr);
    EXPECT_TRUE (options->getTriggeredOnMouseDown());

    options->triggerClick();
    // The menu is not expected at once; the message loop runs until a modal component appears.
    ASSERT_TRUE (runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }))
        << "the menu is open";

    auto* menu = juce::Component::getCurrentlyModalComponent();
    saveTestImage (menu->createComponentSnapshot (menu->getLocalBounds()), "options-menu");
}

namespace
{
    // Returns the first ToggleButton among the direct children only, or nullptr when there is
    // none.
    juce::ToggleButton* findToggle (juce::Component& component)
    {
        for (auto* child : component.getChildren())
            if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                return toggle;

        return nullptr;
    }
}

TEST_F (ContentStripOnScreen, TheSettingsDialogOffersTheDevicesAndTheMuteToggle)
{
    // Choosing the item directly skips the popup; the dialog is looked for only after pending
    // messages have run.
    content.handleMenuResult (StandaloneContentComponent::audioSettingsItem);
    dispatchPendingMessages();

    auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Audio/MIDI Settings");
    EXPECT_FALSE (dialog->isResizable());
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());

    auto* settingsComponent = dynamic_cast<StandaloneSettingsComponent*> (dialog->getContentComponent());
    ASSERT_NE (settingsComponent, nullptr);
    EXPECT_NEAR (settingsComponent->getWidth(), 500, 2) << "the window's frame may take a pixel on each side";

    auto* toggle = findToggle (*settingsComponent);
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getButtonText(), "Mute audio input");
    EXPECT_TRUE (toggle->isVisible());
    // With the fixture's empty settings, the mute toggle starts on.
    EXPECT_TRUE (toggle->getToggleState());

    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds());
    saveTestImage (image, "settings-dialog");
    // A point 4 pixels in from the settings component's lower-left corner, turned into dialog
    // coordinates because the snapshot covers the whole dialog.
    const auto corner = dialog->getLocalPoint (settingsComponent, juce::Point<int> (4, settingsComponent->getHeight() - 4));
    EXPECT_EQ (image.getPixelAt (corner.x, corner.y), juce::Colour (0xff171b1f)) << "the theme's background, below the selector";

    toggle->triggerClick();
    // The setting is checked after the message loop runs rather than right after the click.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! (bool) window->getPluginHolder()->muteInputValue.getValue(); }))
        << "the toggle and the setting are one value";
}

TEST (SettingsComponent, FiveHundredPixelsWidePutsTheToggleAboveTheSelector)
{
    StandalonePluginHolder holder (nullptr, false, {}, nullptr, {}, std::make_unique<FakeAudioDeviceType>());
    // A possible feedback loop is the condition for the toggle; the last test in this file checks
    // the case without one.
    ASSERT_TRUE (holder.isFeedbackLoopPossible());

    StandaloneSettingsComponent component (holder, holder.deviceManager, 2, 2);
    component.setSize (500, 550);
    component.setToRecommendedSize();

    auto* toggle = findToggle (component);
    ASSERT_NE (toggle, nullptr);
    // Toggle from x 175 to 475 and y 12 to 36, so the selector directly below it starts at 36.
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (175, 12, 300, 24));

    juce::Component* selector = nullptr;

    for (auto* child : component.getChildren())
        if (dynamic_cast<juce::AudioDeviceSelectorComponent*> (child) != nullptr)
            selector = child;

    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getY(), 36);
    EXPECT_EQ (component.getWidth(), 500);
    EXPECT_EQ (component.getHeight(), selector->getHeight() + 36);
}

TEST_F (ContentStripOnScreen, ResettingFromTheMenuReplacesTheStripAndTheEditor)
{
    // A stale filter state, a window position and a changed parameter let the reset be checked:
    // the first goes, the second stays, the third returns to its default of 0.
    settings.setValue ("filterState", "stale");
    settings.setValue ("windowX", 10);
    setParameter (*window->getPluginHolder(), "tiltgain", 9.0f);
    // SafePointer turns null once the old content is deleted, which shows the strip was replaced.
    juce::Component::SafePointer<StandaloneContentComponent> old (&content);

    content.handleMenuResult (StandaloneContentComponent::resetItem);

    EXPECT_EQ (old.getComponent(), nullptr) << "the old strip is gone";
    // Looked up again because the fixture's content reference points at the deleted strip.
    auto& fresh = contentOf (*window);
    EXPECT_NE (fresh.getEditor(), nullptr);
    EXPECT_EQ (getParameter (*window->getPluginHolder(), "tiltgain"), 0.0f) << "a new processor with its defaults";
    EXPECT_FALSE (settings.containsKey ("filterState"));
    EXPECT_TRUE (settings.containsKey ("windowX"));
}

TEST_F (ContentStripOnScreen, ClosingTheWindowWhileTheSettingsDialogIsOpenLeavesNothingBehind)
{
    content.handleMenuResult (StandaloneContentComponent::audioSettingsItem);
    dispatchPendingMessages();
    juce::Component::SafePointer<juce::Component> dialog (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog.getComponent(), nullptr);

    // Destroying the window with the dialog still open must delete the dialog and leave no modal
    // component registered.
    window = nullptr;
    dispatchPendingMessages();

    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

namespace
{
    /** The strip's background on both sides of the caption, and the caption in white. */
    void expectStripPainted (const juce::Image& image, juce::Colour background)
    {
        // (300, 30) lies in the strip and (width minus 3, 95) near its lower right; the caption is
        // looked for in rows 40 to 89.
        EXPECT_EQ (image.getPixelAt (300, 30), background);
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 3, 95), background);

        int white = 0;

        for (int y = 40; y < 90; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                white += image.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;

        EXPECT_GT (white, 20) << "the caption is drawn in white";
    }
}

TEST_F (ContentStripOnScreen, PaintsTheStripInTheThemesBackgroundWithAWhiteCaption)
{
    // A colour set on the component itself, so the check does not depend on which theme is active.
    const auto background = juce::Colour (0xff203040);
    content.setColour (KestruneLookAndFeel::backgroundColourId, background);

    const auto image = content.createComponentSnapshot (content.getLocalBounds());
    saveTestImage (image, "window-content");

    expectStripPainted (image, background);
}

// As the product shows it: the framework look-and-feel in its Default theme.
TEST (ThemedContentStripOnScreen, IsFilledWithTheDefaultThemesBackground)
{
    // The look-and-feel is held for the whole test, with the Default theme and factory presets in
    // place before the window is made.
    SharedKestruneLookAndFeel lookAndFeel;
    lookAndFeel->setTheme ("Default");
    installFactoryPresets();
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    auto& content = contentOf (*window);
    content.timerCallback();

    const auto image = renderAndSave (content);
    const juce::Colour background { 0xff171b1f };

    expectStripPainted (image, background);
    // The left edge of the strip must also be filled.
    EXPECT_EQ (image.getPixelAt (2, 38), background);
}

namespace
{
    /** Paints as usual and notes every area of its component that is marked for repainting. */
    struct RepaintRecorder : public juce::CachedComponentImage
    {
        // After setCachedComponentImage the content owns this object and deletes it, so the raw
        // new below has no other owner.
        explicit RepaintRecorder (juce::Component& c) : component (c) {}

        // Paints as usual, so rendering still works while repaints are being noted.
        void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
        bool invalidateAll() override { marked.add (component.getLocalBounds()); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { marked.add (area); return true; }
        void releaseResources() override {}

        juce::Component& component;
        juce::RectangleList<int> marked;
    };
}

TEST (ThemedContentStripOnScreen, FollowsAThemeChosenInTheEditor)
{
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    auto& content = contentOf (*window);
    auto* editor = dynamic_cast<KestruneEditor*> (content.getEditor());
    ASSERT_NE (editor, nullptr);

    auto* recorder = new RepaintRecorder (content);
    content.setCachedComponentImage (recorder);
    content.timerCallback();
    // A first tick, then clearing, keeps repaints from the starting state out of the check.
    recorder->marked.clear();

    // The theme is changed through the processor's settings; pending messages run and the strip
    // then gets a tick.
    editor->kestruneProcessor.getSettings().setValue ("theme", "Light");
    dispatchPendingMessages();
    content.timerCallback();

    // The marked areas must cover the whole strip, 100 high, from edge to edge.
    EXPECT_TRUE (recorder->marked.containsRectangle ({ 0, 0, content.getWidth(), 100 })) << "the whole strip is painted again";
    EXPECT_NE (renderComponent (content).getPixelAt (300, 30), juce::Colour (0xff171b1f)) << "no longer the Default theme's";

    window = nullptr;
    // The window goes first, then the settings file is deleted so the Light theme is not left for
    // other tests.
    SettingsFile::getFile().deleteFile();
}

TEST (SettingsComponent, AProcessorWithoutInputsOffersNoMuteToggle)
{
    juce::Array<ChannelConfig> outputsOnly;
    // One configuration with no inputs and two outputs, so no feedback loop is possible.
    outputsOnly.add ({ 0, 2 });
    StandalonePluginHolder holder (nullptr, false, {}, nullptr, outputsOnly, std::make_unique<FakeAudioDeviceType>());
    ASSERT_FALSE (holder.isFeedbackLoopPossible());

    StandaloneSettingsComponent component (holder, holder.deviceManager, 0, 2);
    component.setSize (500, 550);
    component.setToRecommendedSize();

    for (auto* child : component.getChildren())
    {
        EXPECT_EQ (dynamic_cast<juce::ToggleButton*> (child), nullptr);
        EXPECT_EQ (dynamic_cast<juce::Label*> (child), nullptr) << "no \"Feedback Loop:\" caption";
    }

    // Only the device selector remains, from the top and at the component's full height.
    ASSERT_EQ (component.getNumChildComponents(), 1);
    EXPECT_EQ (component.getChildComponent (0)->getBounds().getY(), 0);
    EXPECT_EQ (component.getChildComponent (0)->getHeight(), component.getHeight());
}
