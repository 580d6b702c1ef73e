#include "kestrune_module/network/UpdateCheck.h"
#include "kestrune_module/standalone/KestruneStandaloneApp.h"

#include <cstdio>
#include <cstdlib>

// JUCE's application entry asks this for the application object.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return kestrune::createStandaloneApplication(); }

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    const auto result = juce::JUCEApplicationBase::main (argc, (const char**) argv);

    // The application has shut down and saved everything. An update check still
    // waiting on the network (a name server that never answers) runs inside curl
    // and OpenSSL, whose exit handlers would free their state under it: the
    // process ends without running them.
    if (kestrune::UpdateCheck::isAnyRunning())
    {
        std::fflush (nullptr);
        std::_Exit (result);
    }

    return result;
}
