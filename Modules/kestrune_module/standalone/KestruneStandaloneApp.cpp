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

    // JUCE opens the file by its name: a refused file that could not be moved
    // aside (an unwritable folder) is still read, so only the log can tell.
    juce::String logLine;
    PropertiesFileCheck::checkBeforeOpening (options.getDefaultFile(), logLine);

    if (logLine.isNotEmpty())
        juce::Logger::writeToLog (logLine);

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
}

StandaloneWindow* KestruneStandaloneApp::createWindow()
{
    return new StandaloneWindow (getApplicationName(),
                                 juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                 appProperties.getUserSettings(), false, {}, nullptr, {}, createOnlyDeviceType());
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
