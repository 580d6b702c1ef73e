/*
 * Builds and drives the strip across the top of the editor. The constructor scans the preset
 * folders once, fills the preset box from that scan and connects the buttons and the box to this
 * bar. Clicks and box changes load presets through the processor's preset manager, then refresh
 * the step buttons and the menu. The bar listens to the preset manager, to the save-preset window
 * and to itself, and a flag lets the manager's change message after a load from the bar reuse a
 * cheaper list instead of a full rescan. A two-stage timer first starts the update check and later
 * gives up on it, and the result reaches the update button through the bar's own change message.
 */
#include "TopBar.h"

#include "DesktopOpener.h"
#include "KestruneEditor.h"
#include "kestrune_module/Binary/ResourceIndex.h"
#include "kestrune_module/presets/PresetNameComparator.h"
#include "kestrune_module/services/ProductFolders.h"

namespace kestrune
{

namespace
{
    // Every icon button is 25 by 20 and sits 9 pixels from the top, which is (38 - 20) / 2 when
    // the bar is the editor's topBarHeight tall.
    constexpr int buttonWidth = 25;
    constexpr int buttonHeight = 20;
    constexpr int buttonTop = 9;

    // Reads the colour from the current look-and-feel only when that look-and-feel defines the id,
    // so one without the theme's ids gives the fallback instead of whatever findColour returns for
    // an unset id.
    juce::Colour lookAndFeelColourOr (const juce::Component& component, int colourId, juce::Colour fallback)
    {
        return component.getLookAndFeel().isColourSpecified (colourId) ? component.findColour (colourId) : fallback;
    }

    // Item ids are the preset index plus one, because a ComboBox item id of 0 is not allowed:
    // index 0 becomes id 1, and comboBoxChanged subtracts the one again.
    void addPresetItem (juce::PopupMenu& menu, const PresetInfo& preset)
    {
        menu.addItem (preset.index + 1, preset.name, true, false);
    }
}

TopBar::TopBar (KestruneEditor& editor)
    : kestruneProcessor (editor.kestruneProcessor),
      valueTreeState (editor.valueTreeState),
      toastManager (editor.toastManager),
      savePresetModal (&editor.savePresetModal),
      settingsModal (&editor.settingsModal)
{
    // The background panel is added first and is pushed to the back again in resized, so it stays
    // under the other children.
    addAndMakeVisible (backgroundPanel);
    addAndMakeVisible (nameLabel);
    nameLabel.setText ({}, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredLeft);

    addAndMakeVisible (presetBox);
    // The text shows only until a selection is made: setSelectedId (1) below selects the item for
    // index 0, if the menu has one.
    presetBox.setText ("Initial Patch", juce::dontSendNotification);

    // One scan serves the whole construction: the menu now and the controls below.
    const auto presetList = kestruneProcessor.presetManager.getPresetList (true);
    updatePresetMenu (presetList);
    // Id 1 is index 0; refreshPresetControls further down moves the selection to the manager's
    // current preset.
    presetBox.setSelectedId (1, juce::dontSendNotification);
    presetBox.addListener (this);
    presetBox.setWantsKeyboardFocus (false);
    presetBox.setTooltip ("Select a preset");

    // The six buttons listened to share one setup; bypass is left out because its attachment
    // handles it, not buttonClicked.
    for (auto* button : { &previousButton, &nextButton, &saveButton, &updateButton, &manualButton, &settingsButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);

        // The update button starts disabled and is enabled from changeListenerCallback only once a
        // check has offered an update.
        if (button == &updateButton)
            updateButton.setEnabled (false);
    }

    addAndMakeVisible (bypassButton);
    // The attachment ties the button's toggle state and the "enable" parameter together in both
    // directions.
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, "enable",
                                                                                              bypassButton);

    // The processing's own rule (half to even), which the attachment's does not follow at 0.5.
    if (auto* enable = valueTreeState.getRawParameterValue ("enable"))
        bypassButton.setToggleState (juce::roundToInt (enable->load()) != 0, juce::dontSendNotification);

    // The bar hears the save window (a preset may have been saved), the preset manager (a preset
    // loaded from elsewhere) and itself (the update check's result).
    savePresetModal->addChangeListener (this);
    kestruneProcessor.presetManager.addChangeListener (this);
    // Reuses the constructor's scan to enable the step buttons and to select the manager's current
    // preset.
    refreshPresetControls (presetList);
    addChangeListener (this);

    setWantsKeyboardFocus (false);

    nameLabel.setText (JucePlugin_Name, juce::dontSendNotification);
    nameLabel.setFont (juce::Font (16.0f));

    // First stage of the timer: after the start delay, timerCallback starts the update check.
    startTimer (updateCheckTimes.startDelayMs);

    // The bar's controls get drop shadows from the bar's own list, which the destructor clears.
    for (auto* component : std::initializer_list<juce::Component*> { &nextButton, &previousButton, &presetBox, &saveButton,
                                                                     &settingsButton, &manualButton, &bypassButton,
                                                                     &updateButton })
        dropShadows.add (*component);
}

// Unregisters from every broadcaster and stops the timer before the members go, so no callback
// reaches a bar that is being destroyed.
TopBar::~TopBar()
{
    savePresetModal->removeChangeListener (this);
    kestruneProcessor.presetManager.removeChangeListener (this);
    stopTimer();

    if (updateCheck != nullptr)
        updateCheck->letGo();

    setLookAndFeel (nullptr);
    dropShadows.clear();
    bypassAttachment.reset();
    removeChangeListener (this);
    presetBox.removeListener (this);

    for (auto* button : { &previousButton, &nextButton, &saveButton, &updateButton, &manualButton, &settingsButton })
        button->removeListener (this);
}

//==============================================================================
void TopBar::setButtonIcon (DrawableButton& button, const char* svgData, int svgSize, const juce::String& tooltip,
                            bool clickingTogglesState, juce::Colour overrideColour)
{
    // The colours come from the button's look-and-feel as it is now; lookAndFeelChanged calls this
    // again after a theme change, so the icons follow it.
    auto normal = button.findColour (KestruneLookAndFeel::textColourId);
    const auto on = button.findColour (KestruneLookAndFeel::highlightedTextColourId);
    const auto disabled = button.findColour (KestruneLookAndFeel::disabledTextColourId);

    // A default-constructed Colour is the "no override" marker, so transparent black cannot be
    // asked for as an override.
    if (overrideColour != juce::Colour())
        normal = overrideColour;

    // A negative size is clamped to 0 bytes. If the data does not parse, the images are left as
    // they were, and the rest of the setup below still runs.
    if (const auto source = juce::Drawable::createFromImageData (svgData, (size_t) juce::jmax (0, svgSize)))
    {
        // Each state gets its own copy of the parsed icon with its black parts repainted; parts in
        // any other colour keep that colour.
        const auto recoloured = [&source] (juce::Colour colour)
        {
            auto copy = source->createCopy();
            copy->replaceColour (juce::Colours::black, colour);
            return copy;
        };

        const auto normalImage = recoloured (normal);
        const auto overImage = recoloured (normal);
        const auto onImage = recoloured (on);
        const auto overOnImage = recoloured (on);
        const auto disabledImage = recoloured (disabled);

        // The slots are normal, over, down and disabled, then the same four while toggled on; down
        // reuses the normal image and down-on reuses the on image.
        button.setImages (normalImage.get(), overImage.get(), normalImage.get(), disabledImage.get(),
                          onImage.get(), overOnImage.get(), onImage.get(), disabledImage.get());
    }

    button.setEdgeIndent (5);
    button.setClickingTogglesState (clickingTogglesState);
    button.setTriggeredOnMouseDown (true);

    // An empty tooltip leaves any earlier tooltip in place.
    if (tooltip.isNotEmpty())
        button.setTooltip (tooltip);

    button.setWantsKeyboardFocus (false);
}

void TopBar::lookAndFeelChanged()
{
    // Only the update icon uses the warning colour, red when the look-and-feel defines none, so it
    // stands out against the other icons.
    const auto warning = lookAndFeelColourOr (*this, KestruneLookAndFeel::warningColourId, juce::Colours::red);

    // All seven icons are rebuilt on each look-and-feel change, so switching the theme recolours
    // them.
    setButtonIcon (updateButton, ResourceIndex::syncalt_svg, ResourceIndex::syncalt_svgSize,
                   "Check for updates", false, warning);
    setButtonIcon (manualButton, ResourceIndex::question_svg, ResourceIndex::question_svgSize,
                   "Open the user manual", false);
    setButtonIcon (settingsButton, ResourceIndex::cog_svg, ResourceIndex::cog_svgSize,
                   "Open the plugin settings", false);
    setButtonIcon (bypassButton, ResourceIndex::poweroff_svg, ResourceIndex::poweroff_svgSize,
                   "Bypass the processing", true);
    setButtonIcon (previousButton, ResourceIndex::chevronleft_svg, ResourceIndex::chevronleft_svgSize,
                   "Previous preset", false);
    setButtonIcon (nextButton, ResourceIndex::chevronright_svg, ResourceIndex::chevronright_svgSize,
                   "Next preset", false);
    setButtonIcon (saveButton, ResourceIndex::save_svg, ResourceIndex::save_svgSize,
                   "Save the current state as a preset", false);

    // The product name takes the theme's own name colour, or white when the look-and-feel has
    // none.
    nameLabel.setColour (juce::Label::textColourId,
                         lookAndFeelColourOr (*this, KestruneLookAndFeel::pluginNameColourId, juce::Colours::white));
}

void TopBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    backgroundPanel.setBounds (0, 0, w, h);
    // Pushed to the back here as well as added first, so it stays behind the other children.
    backgroundPanel.toBack();
    nameLabel.setBounds (20, 0, 136, h);

    // The preset group is placed from the middle. With a width of 800, a is 219: the box covers
    // 219 to 402, and the buttons start at 416, 442, 468, 504, 530 and 556, each 25 wide.
    const auto a = w / 2 - 181;
    presetBox.setBounds (a, buttonTop, 183, buttonHeight);

    // Offsets from a: 14 pixels after the 183-wide box, 1 pixel between the step and save buttons,
    // 11 before the manual button, then 1 pixel again.
    const std::pair<juce::Component*, int> buttons[] = {
        { &previousButton, 197 }, { &nextButton, 223 }, { &saveButton, 249 },
        { &manualButton, 285 }, { &updateButton, 311 }, { &settingsButton, 337 },
    };

    for (const auto& [button, offset] : buttons)
        button->setBounds (a + offset, buttonTop, buttonWidth, buttonHeight);

    // The bypass button is pinned 40 pixels from the right edge, whatever the width.
    bypassButton.setBounds (w - 40, buttonTop, buttonWidth, buttonHeight);
}

//==============================================================================
void TopBar::buttonClicked (juce::Button* button)
{
    auto& presets = kestruneProcessor.presetManager;

    // Each button is matched in turn; at most one branch of each of the two chains runs.
    if (button == &saveButton)
    {
        savePresetModal->setVisible (true);
        savePresetModal->toFront (true);
    }
    else if (button == &nextButton)
    {
        // Next and previous move the manager's current index by one; refreshPresetControls
        // disables each of them at its end of the list.
        loadPresetAndRefresh (presets.getCurrentPresetIndex() + 1);
    }
    else if (button == &previousButton)
    {
        loadPresetAndRefresh (presets.getCurrentPresetIndex() - 1);
    }

    // After the save window opens, the controls are refreshed from a fresh scan.
    if (button == &saveButton)
        refreshPresetControls();

    if (button == &settingsButton)
    {
        settingsModal->setVisible (true);
        // The save window takes the keyboard focus when brought to the front; the settings window
        // does not.
        settingsModal->toFront (false);
    }
    else if (button == &manualButton)
    {
        openManual();
    }
    else if (button == &updateButton)
    {
        // Opens the product page, with the running version in it, through the desktop's opener.
        DesktopOpener::open (getProductPageAddress());
    }
}

void TopBar::comboBoxChanged (juce::ComboBox*)
{
    // The selected id minus one is the preset index, as addPresetItem numbers them: id 3 loads
    // index 2. With nothing selected the id is 0, and -1 is passed.
    loadPresetAndRefresh (presetBox.getSelectedId() - 1);
}

// Refreshes from a fresh scan at once, then sets the flag only when the load succeeded. The
// manager's next change message can then reuse a cached list; after a failed load the flag stays
// false and that message rescans.
void TopBar::loadPresetAndRefresh (int index)
{
    auto& presets = kestruneProcessor.presetManager;
    const auto loaded = presets.loadPreset (index);
    refreshPresetControls();
    refreshedForOwnLoad = loaded;
}

void TopBar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // std::exchange reads and clears the flag in one step, so only the first manager message after
    // a load from the bar takes the cheaper path. Any other manager message, or one from the save
    // window, rescans.
    if (source == &kestruneProcessor.presetManager && std::exchange (refreshedForOwnLoad, false))
        refreshPresetControls (kestruneProcessor.presetManager.getPresetList (false));
    else if (source == savePresetModal || source == &kestruneProcessor.presetManager)
        refreshPresetControls();

    // The bar's own change message carries the update result: the button is enabled only once an
    // update has been offered.
    if (source == this)
        updateButton.setEnabled (updateAvailable);
}

//==============================================================================
void TopBar::refreshPresetControls()
{
    refreshPresetControls (kestruneProcessor.presetManager.getPresetList (true));
}

void TopBar::refreshPresetControls (const PresetList& list)
{
    auto& presets = kestruneProcessor.presetManager;

    // Previous is off at index 0 and next at the last index: with 5 presets and index 4, 4 < 4
    // fails and next is disabled.
    previousButton.setEnabled (presets.getCurrentPresetIndex() != 0);
    nextButton.setEnabled (presets.getCurrentPresetIndex() < list.numPresets - 1);
    updatePresetMenu (list);
    // The selection is set without notification, so comboBoxChanged does not run and load the
    // preset a second time.
    presetBox.setSelectedId (presets.getCurrentPresetIndex() + 1, juce::dontSendNotification);
}

void TopBar::updatePresetMenu()
{
    updatePresetMenu (kestruneProcessor.presetManager.getPresetList (true));
}

// The list arrives by value, so the sorting below changes only this copy.
void TopBar::updatePresetMenu (PresetList list)
{
    auto* root = presetBox.getRootMenu();
    // The whole menu is rebuilt each time; the caller's setSelectedId then selects the item again.
    root->clear();

    PresetNameComparator byName;
    list.factoryPresets.sort (byName);
    list.userPresets.sort (byName);

    // Categories come from factory presets only; user presets all go into the one "User" sub-menu.
    juce::StringArray categories;

    for (const auto& preset : list.factoryPresets)
        if (preset.category.isNotEmpty())
            categories.addIfNotAlreadyThere (preset.category);

    // Case-insensitive sort, so the sub-menus appear in alphabetical order regardless of case.
    categories.sort (true);
    std::vector<juce::PopupMenu> categoryMenus ((size_t) categories.size());

    // The initial patch heads the root menu, but only when it has a name and an index other than
    // -1.
    if (list.initialPatch.name.isNotEmpty() && list.initialPatch.index != -1)
        addPresetItem (*root, list.initialPatch);

    for (const auto& preset : list.factoryPresets)
    {
        // Every non-empty category was collected above, so the lookup finds its sub-menu. A preset
        // without a category goes to the root only when it has a name and an index.
        const auto category = categories.indexOf (preset.category);

        if (preset.category.isNotEmpty() && category >= 0)
            addPresetItem (categoryMenus[(size_t) category], preset);
        else if (preset.name.isNotEmpty() && preset.index != -1)
            addPresetItem (*root, preset);
    }

    // The category sub-menus come after the loose factory presets, in sorted order.
    for (int i = 0; i < categories.size(); ++i)
        root->addSubMenu (categories[i], categoryMenus[(size_t) i]);

    juce::PopupMenu userMenu;

    for (const auto& preset : list.userPresets)
        addPresetItem (userMenu, preset);

    // The "User" sub-menu is added even when it is empty.
    root->addSubMenu ("User", userMenu);
}

//==============================================================================
juce::File TopBar::getManualFile()
{
    // For a product named "Alpha Echo" at version 1.0.0, the file is "Alpha Echo Manual 1.0.0.pdf"
    // in the product's folder under the common data root.
    return juce::File (ProductFolders::getProductFolder (ProductFolders::getCommonDataRoot()))
        .getChildFile (juce::String (JucePlugin_Name) + " Manual " + JucePlugin_VersionString + ".pdf");
}

juce::String TopBar::getProductPageAddress()
{
    // Only the first word of the product name, escaped for a URL, names the page, and the whole
    // address is then lowercased: "Alpha Echo" at 1.0.0 gives makerSiteRoot followed by
    // "alpha?pluginversion=1.0.0".
    const auto productWord = juce::String (JucePlugin_Name).upToFirstOccurrenceOf (" ", false, false);
    const auto address = juce::String (makerSiteRoot) + juce::URL::addEscapeChars (productWord, false, false)
                       + "?pluginversion=" + JucePlugin_VersionString;
    return address.toLowerCase();
}

void TopBar::openManual()
{
    const auto manual = getManualFile();

    // A failure shows an error toast and then a notice with the manual's full path, so the user
    // can find the file; without a toast manager nothing is shown.
    const auto reportFailure = [this, path = manual.getFullPathName()] (const juce::String& error)
    {
        if (toastManager != nullptr)
        {
            toastManager->showError (error);
            toastManager->showNotice (path);
        }
    };

    // A missing file is reported at once, and no opening is started.
    if (! manual.existsAsFile())
    {
        reportFailure ("Sorry, we can't find the manual. Please reinstall the plugin.");
        return;
    }

    // No opener, or one that found no program for the file, must not pass for success.
    manualOpening = std::make_unique<DesktopOpening> (manual.getFullPathName(), DesktopOpening::defaultBoundMs,
                                                      [reportFailure] (bool opened)
                                                      {
                                                          // Only a failure is reported; a successful opening
                                                          // stays silent. Each click replaces the opening kept
                                                          // in manualOpening.
                                                          if (! opened)
                                                              reportFailure ("Sorry, we can't open the manual.");
                                                      });
}

//==============================================================================
void TopBar::timerCallback()
{
    // Each firing is one-shot: the timer is stopped first and is armed again only right after the
    // check has been started.
    stopTimer();

    if (updateCheck == nullptr)
    {
        // The check is started on the first firing, and the deadline counts from that moment.
        updateCheck = UpdateCheck::start (*this, VersionService::getUrl(), VersionService::requestLimits);
        startTimer (updateCheckTimes.deadlineMs);
        return;
    }

    // Time is up: the answer, if it still comes, is no longer heard.
    if (updateCheck->letGo())
        sendChangeMessage();
}

// Runs on the update check's thread, which is why the flag is atomic; sendChangeMessage may be
// called from any thread and delivers changeListenerCallback on the message thread.
void TopBar::updateCheckFinished (bool updateOffered)
{
    // The flag is only ever set, so once an update has been offered the button stays enabled for
    // the life of the bar.
    if (updateOffered)
        updateAvailable = true;

    // A message is sent either way; the callback only applies the flag to the button.
    sendChangeMessage();
}

} // namespace kestrune
