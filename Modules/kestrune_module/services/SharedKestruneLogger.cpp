#include "SharedKestruneLogger.h"

#include "ProcessSharedObject.h"

namespace kestrune
{

namespace
{
    using SharedLogger = ProcessSharedObject<KestruneLogger>;
}

SharedKestruneLogger::SharedKestruneLogger()
    : logger (SharedLogger::acquire ([] (KestruneLogger& shared, bool)
      {
          // Every new instance puts the file logger back, should anything have
          // replaced JUCE's current logger meanwhile. Other threads read JUCE's
          // pointer without a lock while they log, so it is written only when it
          // has to change.
          if (juce::Logger::getCurrentLogger() != &shared)
              juce::Logger::setCurrentLogger (&shared);
      }))
{
}

SharedKestruneLogger::~SharedKestruneLogger()
{
    // Deleted outside the lock: the logger's destructor waits for a write in progress.
    SharedLogger::release ([] (KestruneLogger& shared)
    {
        if (juce::Logger::getCurrentLogger() == &shared)
            juce::Logger::setCurrentLogger (nullptr);
    });
}

int SharedKestruneLogger::getNumHolders()
{
    return SharedLogger::getNumHolders();
}

} // namespace kestrune
