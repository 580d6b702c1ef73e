#pragma once

#include "KestruneLogger.h"

namespace kestrune
{

/** Keeps one process-wide KestruneLogger installed as JUCE's current logger for
    as long as any holder exists.

    JUCE's current logger is a single process-wide pointer, so a logger owned by
    one plug-in instance must not be uninstalled or deleted while other instances
    (or their background threads) may still write through it. Every processor
    holds one of these instead: the first holder creates the logger, every holder
    (re)installs it, later holders share it, and the last holder to go uninstalls it (unless
    somebody else has installed a different logger meanwhile) and deletes it.
    Holders may be created and destroyed on any thread. */
class SharedKestruneLogger
{
public:
    SharedKestruneLogger();
    ~SharedKestruneLogger();

    /** The shared logger; valid for the lifetime of this holder. */
    KestruneLogger& getLogger() const noexcept { return logger; }

    /** The number of holders alive in the process. */
    static int getNumHolders();

private:
    KestruneLogger& logger;

    JUCE_DECLARE_NON_COPYABLE (SharedKestruneLogger)
};

} // namespace kestrune
