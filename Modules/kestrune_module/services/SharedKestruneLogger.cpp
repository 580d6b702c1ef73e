#include "SharedKestruneLogger.h"

#include <memory>
#include <mutex>

namespace kestrune
{

namespace
{
    struct SharedState
    {
        std::mutex mutex;
        std::unique_ptr<KestruneLogger> logger;
        int numHolders = 0;
    };

    // Never destroyed: holders may outlive the static-destruction order of this file.
    SharedState& getSharedState()
    {
        static auto* state = new SharedState();
        return *state;
    }

    KestruneLogger& acquire()
    {
        auto& state = getSharedState();
        const std::lock_guard<std::mutex> guard (state.mutex);

        if (state.numHolders++ == 0)
            state.logger = std::make_unique<KestruneLogger>();

        // Every new instance puts the file logger back, should anything have
        // replaced JUCE's current logger meanwhile. Other threads read JUCE's
        // pointer without a lock while they log, so it is written only when it
        // has to change.
        if (juce::Logger::getCurrentLogger() != state.logger.get())
            juce::Logger::setCurrentLogger (state.logger.get());

        return *state.logger;
    }
}

SharedKestruneLogger::SharedKestruneLogger()
    : logger (acquire())
{
}

SharedKestruneLogger::~SharedKestruneLogger()
{
    std::unique_ptr<KestruneLogger> toDelete;

    {
        auto& state = getSharedState();
        const std::lock_guard<std::mutex> guard (state.mutex);
        jassert (state.numHolders > 0);

        if (--state.numHolders > 0)
            return;

        if (juce::Logger::getCurrentLogger() == state.logger.get())
            juce::Logger::setCurrentLogger (nullptr);

        toDelete = std::move (state.logger);
    }

    // Deleted outside the mutex: the logger's destructor waits for a write in progress.
    toDelete.reset();
}

int SharedKestruneLogger::getNumHolders()
{
    auto& state = getSharedState();
    const std::lock_guard<std::mutex> guard (state.mutex);
    return state.numHolders;
}

} // namespace kestrune
