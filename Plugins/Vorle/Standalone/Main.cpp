#include "kestrune_module/standalone/KestruneStandaloneApp.h"

// JUCE's application entry asks this for the application object.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return kestrune::createStandaloneApplication(); }

JUCE_MAIN_FUNCTION_DEFINITION
