#include "KestruneStandaloneApp.h"

#include "PropertiesFileCheck.h"
#include "WindowManagerAtoms.h"

namespace kestrune
{

namespace
{
    juce::PropertiesFile::Options getPropertiesOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Vorle";
        options.filenameSuffix = ".settings";
        options.folderName = "";
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr;
        return options;
    }
}

KestruneStandaloneApp::KestruneStandaloneApp()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    const auto options = getPropertiesOptions();
    PropertiesFileCheck::setAsideIfUnreadable (options.getDefaultFile());
    appProperties.setStorageParameters (options);
}

KestruneStandaloneApp::~KestruneStandaloneApp()
{
    pluginHolder = nullptr;
}

const juce::String KestruneStandaloneApp::getApplicationName()    { return "Vorle"; }
const juce::String KestruneStandaloneApp::getApplicationVersion() { return "1.5.1"; }
bool KestruneStandaloneApp::moreThanOneInstanceAllowed()          { return true; }
void KestruneStandaloneApp::anotherInstanceStarted (const juce::String&) {}

void KestruneStandaloneApp::initialise (const juce::String&)
{
    WindowManagerAtoms::registerMissing();
    pluginHolder = std::make_unique<StandalonePluginHolder> (appProperties.getUserSettings(), false, juce::String(),
                                                             nullptr, juce::Array<ChannelConfig>());
}

void KestruneStandaloneApp::shutdown()
{
    if (pluginHolder != nullptr)
        pluginHolder->savePluginState();

    pluginHolder = nullptr;
    appProperties.saveIfNeeded();
}

juce::JUCEApplicationBase* createStandaloneApplication()
{
    return new KestruneStandaloneApp();
}

} // namespace kestrune
