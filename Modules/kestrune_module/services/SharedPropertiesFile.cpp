#include "SharedPropertiesFile.h"

#include "PropertiesFileCheck.h"

namespace kestrune
{

namespace
{
    // JUCE's inter-process lock only keeps other processes out (and a second
    // handle on its file in this process would drop that): instances in this
    // process take this one first.
    juce::CriticalSection& lockOfThisProcess()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    juce::String lockNameFor (const juce::File& file)
    {
        return "kestrune-properties-" + juce::String::toHexString (file.getFullPathName().hashCode64());
    }
}

SharedPropertiesFile::SharedPropertiesFile (const juce::File& file, const Options& options)
    : juce::PropertiesFile (file, options),
      fileOptions (options),
      fileLock (lockNameFor (file)),
      lastSeenInFile (getAllProperties())
{
}

SharedPropertiesFile::~SharedPropertiesFile()
{
    // JUCE's own destructor would write the whole set over the file.
    if (! saveChanges())
        setNeedsToBeSaved (false);
}

void SharedPropertiesFile::propertyChanged()
{
    sendChangeMessage();
    setNeedsToBeSaved (true);

    if (fileOptions.millisecondsBeforeSaving > 0)
        delayedSave.startTimer (fileOptions.millisecondsBeforeSaving);
    else if (fileOptions.millisecondsBeforeSaving == 0)
        saveChanges();
}

void SharedPropertiesFile::DelayedSave::timerCallback()
{
    owner.saveChanges();
}

bool SharedPropertiesFile::saveChanges()
{
    const juce::ScopedLock values (getLock());
    delayedSave.stopTimer();

    if (! needsToBeSaved())
        return true;

    if (getFile() == juce::File())
        return false;

    const juce::ScopedLock inProcess (lockOfThisProcess());
    const juce::InterProcessLock::ScopedLockType acrossProcesses (fileLock);
    const auto fileKeys = readFile();

    // A refused file that is still there is never written over.
    if (! fileKeys.has_value() && getFile().exists())
        return false;

    const auto before = getAllProperties();
    getAllProperties() = fileKeys.has_value() ? withChangesOver (*fileKeys) : before;
    const auto saved = save();

    if (saved)
        lastSeenInFile = getAllProperties();
    else if (fileKeys.has_value())
        lastSeenInFile = *fileKeys;

    // Keys another instance wrote meanwhile now hold here too.
    if (getAllProperties() != before)
        sendChangeMessage();

    return saved;
}

bool SharedPropertiesFile::reloadKeepingChanges()
{
    const juce::ScopedLock values (getLock());

    if (getFile() == juce::File())
        return false;

    const juce::ScopedLock inProcess (lockOfThisProcess());
    const juce::InterProcessLock::ScopedLockType acrossProcesses (fileLock);
    const auto fileKeys = readFile();

    if (! fileKeys.has_value())
        return false;

    getAllProperties() = withChangesOver (*fileKeys);
    lastSeenInFile = *fileKeys;
    return true;
}

std::optional<juce::StringPairArray> SharedPropertiesFile::readFile() const
{
    juce::String logLine;
    const auto readable = PropertiesFileCheck::checkBeforeReloading (getFile(), logLine);

    if (logLine.isNotEmpty())
        juce::Logger::writeToLog (logLine);

    if (! readable)
        return {};

    auto options = fileOptions;
    options.doNotSave = true;
    juce::PropertiesFile inFile (getFile(), options);

    if (! inFile.isValidFile())
        return {};

    return inFile.getAllProperties();
}

juce::StringPairArray SharedPropertiesFile::withChangesOver (const juce::StringPairArray& fileKeys)
{
    auto merged = fileKeys;
    const auto& held = getAllProperties();

    for (int i = 0; i < held.size(); ++i)
    {
        const auto& key = held.getAllKeys()[i];
        const auto& value = held.getAllValues()[i];

        if (! lastSeenInFile.containsKey (key) || lastSeenInFile[key] != value)
            merged.set (key, value);
    }

    for (const auto& key : lastSeenInFile.getAllKeys())
        if (! held.containsKey (key))
            merged.remove (juce::StringRef (key));

    return merged;
}

} // namespace kestrune
