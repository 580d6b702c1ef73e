#include "KestruneStandaloneApp.h"

#include "WindowManagerAtoms.h"
#include "kestrune_module/services/PropertiesFileCheck.h"
#include "kestrune_module/services/SettingsFile.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kestrune
{

/** SIGTERM (logging out, a shutdown) and SIGHUP (closing the terminal the
    program was started from) end the program as JUCE ends it on SIGINT: the
    message loop quits and shutdown() saves the settings and the state. The
    handler only writes a byte into a pipe that the message loop watches. */
class KestruneStandaloneApp::EndingSignals
{
public:
    EndingSignals()
    {
        if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        writeEnd = pipeEnds[1];
        juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [] (int readEnd)
        {
            char bytes[16];

            while (::read (readEnd, bytes, sizeof (bytes)) > 0) {}

            juce::JUCEApplicationBase::quit();
        });

        struct sigaction action {};
        action.sa_handler = handle;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;

        // A signal ignored on purpose (nohup) stays ignored.
        for (size_t i = 0; i < std::size (signals); ++i)
            if (sigaction (signals[i], nullptr, &previous[i]) == 0 && previous[i].sa_handler != SIG_IGN)
                sigaction (signals[i], &action, nullptr);

        installed = true;
    }

    ~EndingSignals()
    {
        if (installed)
        {
            for (size_t i = 0; i < std::size (signals); ++i)
                sigaction (signals[i], &previous[i], nullptr);

            juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
        }

        writeEnd = -1;

        for (const auto end : pipeEnds)
            if (end >= 0)
                ::close (end);
    }

private:
    static void handle (int)
    {
        const auto savedErrno = errno;
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (writeEnd.load(), &byte, 1);
        errno = savedErrno;
    }

    static constexpr int signals[] { SIGTERM, SIGHUP };
    inline static std::atomic<int> writeEnd { -1 };

    int pipeEnds[2] { -1, -1 };
    struct sigaction previous[std::size (signals)] {};
    bool installed = false;
};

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
    endingSignals = nullptr;
}

const juce::String KestruneStandaloneApp::getApplicationName()    { return "Vorle"; }
const juce::String KestruneStandaloneApp::getApplicationVersion() { return "1.5.1"; }
bool KestruneStandaloneApp::moreThanOneInstanceAllowed()          { return true; }
void KestruneStandaloneApp::anotherInstanceStarted (const juce::String&) {}

void KestruneStandaloneApp::initialise (const juce::String&)
{
    endingSignals = std::make_unique<EndingSignals>();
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
    endingSignals = nullptr;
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
