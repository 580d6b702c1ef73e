#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "StandaloneConstrainer.h"
#include "StandalonePluginHolder.h"

namespace kestrune
{

/** The standalone application's main window: it owns the plug-in holder and
    shows the content strip with the processor's editor below it. Message thread
    only. */
class StandaloneWindow : public juce::DocumentWindow
{
public:
    /** onlyDeviceType, when given, goes to the plug-in holder: the one device type
        offered instead of the system's. */
    StandaloneWindow (const juce::String& title,
                      juce::Colour backgroundColour,
                      juce::PropertySet* settings,
                      bool takeOwnershipOfSettings,
                      const juce::String& preferredDefaultDeviceName,
                      const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                      const juce::Array<ChannelConfig>& channels,
                      std::unique_ptr<juce::AudioIODeviceType> onlyDeviceType = {});

    ~StandaloneWindow() override;

    void resized() override;
    void closeButtonPressed() override;

    virtual StandalonePluginHolder* getPluginHolder();

    /** Replaces the processor and the content with fresh ones; the devices stay. */
    void resetToDefaultState();

    /** A new content component (and with it a new editor) for the holder's processor. */
    void updateContent();

    juce::AudioProcessor* getAudioProcessor() const;

    /** Where the window opens: the stored position, moved into the user area of
        its display, or centred on the main display. */
    juce::Rectangle<int> getInitialWindowBounds() const;

    /** Stored by the window when it goes, read when it opens; -100 means none. */
    static constexpr int noStoredPosition = -100;

private:
    std::unique_ptr<StandalonePluginHolder> pluginHolder;
    StandaloneConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};

/** Closes every modal component (dialogs, menus, message boxes), the last
    opened first, as a quit request does before it lets the application go. */
void dismissModalComponents();

} // namespace kestrune
