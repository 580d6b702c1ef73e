/*
 * Editor shell that lays out a top bar, a tooltip strip and the content area between them. It
 * keeps the processor's toast overlay and two modal windows stacked over everything. It listens to
 * the processor's settings and, on each change, reloads them and reapplies scale, OpenGL
 * attachment and theme. The scale handed to JUCE is the stored user scale times the host's, each
 * checked for non-finite or non-positive values and bounded. paintContent and otherChangeReceived
 * are left empty here.
 */
#include "KestruneEditor.h"

#include "kestrune_module/services/SettingsFile.h"

#include <cmath>

namespace kestrune
{

namespace
{
    // A host scale times the largest user scale stays below this; beyond it an
    // editor image would take gigabytes.
    constexpr float minimumTotalScale = 0.1f;
    constexpr float maximumTotalScale = 8.0f;
}

KestruneEditor::KestruneEditor (KestruneProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      kestruneProcessor (owner),
      valueTreeState (owner.parameters),
      savePresetModal (owner.presetManager, &owner.toastManager),
      settingsModal (owner.settings, owner.toastManager),
      toastManager (&owner.toastManager),
      topBar (*this)
{
    // The two windows stay above the toasts, whenever a toast arrives or repaints.
    savePresetModal.setAlwaysOnTop (true);
    settingsModal.setAlwaysOnTop (true);

    // Applied before listening starts, so the stored settings are in force without waiting for a
    // change.
    applySettings();
    kestruneProcessor.settings.addChangeListener (this);

    addAndMakeVisible (topBar);
    addAndMakeVisible (tooltipPanel);

    // The processor owns the toast overlay; the editor adds it hidden and only positions and
    // raises it.
    if (toastManager != nullptr)
        addChildComponent (*toastManager);

    addChildComponent (savePresetModal);
    addChildComponent (settingsModal);

    // A click on anything that takes no keys leaves them with the editor, which
    // uses none, instead of with the control that had them before.
    setWantsKeyboardFocus (true);
}

KestruneEditor::~KestruneEditor()
{
    dropShadows.clear();
    // Removed so the settings never call back into a destroyed editor.
    kestruneProcessor.settings.removeChangeListener (this);
}

//==============================================================================
void KestruneEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (KestruneLookAndFeel::backgroundColourId));
    paintContent (g);
}

void KestruneEditor::paintContent (juce::Graphics&)
{
}

void KestruneEditor::resized()
{
    sendLookAndFeelChange();

    // Both strips keep fixed heights; getContentBounds is the space left between them.
    topBar.setBounds (0, 0, getWidth(), topBarHeight);
    tooltipPanel.setBounds (0, getHeight() - tooltipHeight, getWidth(), tooltipHeight);

    resizeContent();

    const std::initializer_list<juce::Component*> overlays { toastManager, &settingsModal, &savePresetModal };

    for (auto* overlay : overlays)
        if (overlay != nullptr)
            overlay->setBounds (getLocalBounds());

    // Raised after bounding, in list order, so the save window ends frontmost, then settings, then
    // toasts. toFront(false) leaves keyboard focus where it was.
    for (auto* overlay : overlays)
        if (overlay != nullptr)
            overlay->toFront (false);
}

juce::Rectangle<int> KestruneEditor::getContentBounds() const
{
    return { 0, topBarHeight, getWidth(), getHeight() - tooltipHeight - topBarHeight };
}

//==============================================================================
float KestruneEditor::sanitiseUserScale (double storedScale)
{
    // NaN, infinity, zero and negatives fall back to 1; other values are clamped to the settings
    // file's range.
    if (! std::isfinite (storedScale) || storedScale <= 0.0)
        return 1.0f;

    return (float) juce::jlimit (SettingsFile::minimumScale, SettingsFile::maximumScale, storedScale);
}

float KestruneEditor::boundTotalScale (float total)
{
    if (! std::isfinite (total) || total <= 0.0f)
        return 1.0f;

    // A host scale of 2 with a user scale of 5 gives 10, which is bounded to 8.
    return juce::jlimit (minimumTotalScale, maximumTotalScale, total);
}

void KestruneEditor::setScaleFactor (float newScale)
{
    // A negative or non-finite argument keeps the last host scale, which is how refreshScaleFactor
    // recomputes after a settings change. With a host scale of 2 and a user scale of 1.5,
    // totalScale becomes 3.
    if (newScale > 0.0f && std::isfinite (newScale))
        hostScaleFactor = newScale;

    const auto userScale = sanitiseUserScale (kestruneProcessor.settings.getDoubleValue ("scale", 1.0));
    totalScale = boundTotalScale (userScale * hostScaleFactor);
    juce::AudioProcessorEditor::setScaleFactor (totalScale);
}

//==============================================================================
void KestruneEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Any other broadcaster goes to otherChangeReceived, which is empty here.
    if (source == &kestruneProcessor.settings)
        applySettings();
    else
        otherChangeReceived (source);
}

void KestruneEditor::otherChangeReceived (juce::ChangeBroadcaster*)
{
}

void KestruneEditor::applySettings()
{
    // A choice whose save failed stays in memory: re-reading would drop it.
    SettingsModal::reloadUnlessUnsaved (kestruneProcessor.settings);
    // Reloading comes first, so the scale, GPU and theme steps read current values.
    refreshScaleFactor();
    applyHardwareAcceleration();
    applyTheme();
}

void KestruneEditor::refreshScaleFactor()
{
    setScaleFactor (-1.0f);
}

void KestruneEditor::applyHardwareAcceleration()
{
    // Attached to the top-level component rather than the editor alone, and detached when the
    // setting is off or absent.
    if (kestruneProcessor.settings.getBoolValue ("gpu", false))
        openGLContext.attachTo (*getTopLevelComponent());
    else
        openGLContext.detach();
}

void KestruneEditor::applyTheme()
{
    // An unset value means the "Default" theme; sendLookAndFeelChange then lets every child pick
    // up the new colours.
    sharedLookAndFeel->setTheme (kestruneProcessor.settings.getValue ("theme", "Default"));
    sendLookAndFeelChange();
}

} // namespace kestrune
