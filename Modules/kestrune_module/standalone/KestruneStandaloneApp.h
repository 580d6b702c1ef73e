#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "StandalonePluginHolder.h"

namespace kestrune
{

/** The standalone application: opens its properties file and runs the product
    processor on the machine's audio devices. */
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

    juce::ApplicationProperties appProperties;

private:
    std::unique_ptr<StandalonePluginHolder> pluginHolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneStandaloneApp)
};

/** Makes the application object; the executable's entry point calls it. */
juce::JUCEApplicationBase* createStandaloneApplication();

} // namespace kestrune
