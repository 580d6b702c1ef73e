#include "KestruneStandaloneApp.h"

#include "WindowManagerAtoms.h"
#include "kestrune_module/services/PropertiesFileCheck.h"
#include "kestrune_module/services/SettingsFile.h"

namespace kestrune
{

namespace
{
    // Stored as the plug-in's settings file is, under the application's own name.
    juce::PropertiesFile::Options getPropertiesOptions()
    {
        auto options = SettingsFile::getOptions();
        options.applicationName = "Vorle";
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        return options;
    }
}

KestruneStandaloneApp::KestruneStandaloneApp()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    const auto options = getPropertiesOptions();

    // A refused file that could not be moved aside is neither read nor written over.
    if (PropertiesFileCheck::checkBeforeOpening (options.getDefaultFile(), settingsRefusal) == juce::File())
        settingsInMemory = std::make_unique<juce::PropertiesFile> (juce::File(), options);

    // Written again once the window made the processor, whose logger keeps the product's log.
    if (settingsRefusal.isNotEmpty())
        juce::Logger::writeToLog (settingsRefusal);

    appProperties.setStorageParameters (options);
}

KestruneStandaloneApp::~KestruneStandaloneApp()
{
    quitRetry.stopTimer();
    mainWindow = nullptr;
}

const juce::String KestruneStandaloneApp::getApplicationName()    { return "Vorle"; }
const juce::String KestruneStandaloneApp::getApplicationVersion() { return "1.5.1"; }
bool KestruneStandaloneApp::moreThanOneInstanceAllowed()          { return true; }
void KestruneStandaloneApp::anotherInstanceStarted (const juce::String&) {}

void KestruneStandaloneApp::initialise (const juce::String&)
{
    WindowManagerAtoms::registerMissing();
    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);

    if (settingsRefusal.isNotEmpty())
        juce::Logger::writeToLog (std::exchange (settingsRefusal, {}));
}

StandaloneWindow* KestruneStandaloneApp::createWindow()
{
    return new StandaloneWindow (getApplicationName(),
                                 juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                 getSettings(), false, {}, nullptr, {}, createOnlyDeviceType());
}

juce::PropertySet* KestruneStandaloneApp::getSettings()
{
    if (settingsInMemory != nullptr)
        return settingsInMemory.get();

    return appProperties.getUserSettings();
}

std::unique_ptr<juce::AudioIODeviceType> KestruneStandaloneApp::createOnlyDeviceType()
{
    return {};
}

void KestruneStandaloneApp::shutdown()
{
    // Ctrl+C and the window's close button end here without a quit request.
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void KestruneStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0 && quitAttempts < maximumQuitAttempts)
    {
        ++quitAttempts;
        dismissModalComponents();
        quitRetry.startTimer (100);
        return;
    }

    quit();
}

void KestruneStandaloneApp::QuitRetry::timerCallback()
{
    stopTimer();
    app.systemRequestedQuit();
}

juce::JUCEApplicationBase* createStandaloneApplication()
{
    return new KestruneStandaloneApp();
}

} // namespace kestrune
