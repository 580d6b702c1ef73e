#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "StandaloneWindow.h"

namespace kestrune
{

/** The standalone application: opens its properties file and its window, and
    saves the plug-in state on every orderly way out, SIGTERM and SIGHUP among
    them (JUCE ends the loop on SIGINT alone). */
class KestruneStandaloneApp : public juce::JUCEApplication
{
public:
    KestruneStandaloneApp();
    ~KestruneStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    virtual StandaloneWindow* createWindow();

    /** The properties the window and the holder keep: the user settings file,
        or properties in memory only when that file was refused and could not be
        moved aside, so it is neither read nor written over. */
    juce::PropertySet* getSettings();

    /** The one audio device type the window offers, or none for the system's:
        the application's own choice; tests run a device of their own. */
    virtual std::unique_ptr<juce::AudioIODeviceType> createOnlyDeviceType();

    /** A quit request that still finds a dialog open after this many tries quits anyway. */
    static constexpr int maximumQuitAttempts = 20;

    /** Repeats a quit request 100 ms later, while the dialogs it closed go away.
        It belongs to the application, so no retry outlives it. */
    struct QuitRetry : juce::Timer
    {
        explicit QuitRetry (KestruneStandaloneApp& owner) : app (owner) {}
        void timerCallback() override;
        KestruneStandaloneApp& app;
    };

    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneWindow> mainWindow;
    QuitRetry quitRetry { *this };

private:
    class EndingSignals;

    int quitAttempts = 0;
    std::unique_ptr<juce::PropertiesFile> settingsInMemory;
    // The settings file's refusal, written again once the product's log exists.
    juce::String settingsRefusal;
    std::unique_ptr<EndingSignals> endingSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneStandaloneApp)
};

/** Makes the application object; the executable's entry point calls it. */
juce::JUCEApplicationBase* createStandaloneApplication();

} // namespace kestrune
