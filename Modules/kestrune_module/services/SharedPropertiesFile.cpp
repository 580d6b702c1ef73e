#include "SharedPropertiesFile.h"

#include "CheckedFileWriter.h"
#include "PropertiesFileLock.h"

namespace kestrune
{

using Outcome = PropertiesFileCheck::Reading::Outcome;

/** The first read of the file, checked under the lock, which it holds until
    JUCE's properties file has read the file too. */
struct SharedPropertiesFile::Opening
{
    Opening (const juce::File& fileToCheck, bool ignoreCaseOfKeyNames)
    {
        if (fileToCheck == juce::File())
            return;

        // No folder, no file: nothing to check, and no lock file to make.
        if (fileToCheck.getParentDirectory().isDirectory())
            lock.emplace (fileToCheck);

        const auto reading = PropertiesFileCheck::read (fileToCheck, ignoreCaseOfKeyNames);
        file = fileToCheck;
        keys = reading.keys;

        // JUCE's own read of an unreadable file fails as this one did; the
        // properties start from the defaults and later saves write over the
        // file only what changes here.
        if (reading.outcome == Outcome::unreadable)
            logLine = "Settings file could not be read: " + reading.problem + "; using the default settings";

        if (reading.outcome != Outcome::refused)
            return;

        // A refused file never reaches JUCE's parser: it is moved aside, or it
        // stays and the properties live in memory only.
        file = juce::File();

        if (lock.has_value() && ! lock->isLocked())
        {
            logLine = "Settings file refused and left in place (" + lock->getProblem() + "): "
                      + fileToCheck.getFullPathName() + "; using the default settings without saving them";
            return;
        }

        juce::String whatHappened;

        if (PropertiesFileCheck::setAside (fileToCheck, whatHappened))
            file = fileToCheck;

        if (whatHappened.isNotEmpty())
            logLine = whatHappened + (file == fileToCheck ? "; using the default settings"
                                                         : "; using the default settings without saving them");
    }

    std::optional<PropertiesFileLock> lock;
    juce::File file;
    juce::StringPairArray keys;
    juce::String logLine;
};

SharedPropertiesFile::SharedPropertiesFile (const juce::File& fileToOpen, const Options& optionsToUse, juce::String& logLine)
    : SharedPropertiesFile (Opening (fileToOpen, optionsToUse.ignoreCaseOfKeyNames), optionsToUse, &logLine)
{
}

SharedPropertiesFile::SharedPropertiesFile (const juce::File& fileToOpen, const Options& optionsToUse)
    : SharedPropertiesFile (Opening (fileToOpen, optionsToUse.ignoreCaseOfKeyNames), optionsToUse, nullptr)
{
}

// The opening (and its lock) lives until this constructor has run: JUCE's base
// reads the file by its path, which no save renames meanwhile.
SharedPropertiesFile::SharedPropertiesFile (Opening&& opening, const Options& optionsToUse, juce::String* logLine)
    : juce::PropertiesFile (opening.file, optionsToUse),
      fileOptions (optionsToUse),
      lastSeenInFile (opening.keys)
{
    // The keys checked are the keys used, whatever JUCE's read found.
    getAllProperties() = opening.keys;

    if (logLine != nullptr)
        *logLine = opening.logLine;
    else if (opening.logLine.isNotEmpty())
        juce::Logger::writeToLog (opening.logLine);
}

SharedPropertiesFile::~SharedPropertiesFile()
{
    // JUCE's own destructor would write the whole set over the file.
    if (writeChanges() != Writing::done)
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
    const auto writing = writeChanges();

    // Tried again once the lock is free or the file can be read again.
    if (writing == Writing::postponed && fileOptions.millisecondsBeforeSaving > 0)
        delayedSave.startTimer (fileOptions.millisecondsBeforeSaving);

    return writing == Writing::done;
}

SharedPropertiesFile::Writing SharedPropertiesFile::writeChanges()
{
    const juce::ScopedLock values (getLock());
    delayedSave.stopTimer();

    if (! needsToBeSaved())
        return Writing::done;

    // JUCE's save makes the folder too; the lock lives in it.
    if (getFile() == juce::File() || ! getFile().getParentDirectory().createDirectory().wasOk())
        return Writing::failed;

    const PropertiesFileLock fileLock (getFile());
    const auto reading = readLocked (fileLock, "Settings file not saved");

    if (! reading.has_value())
        return Writing::postponed;

    if (reading->outcome == Outcome::missing)
        lastSeenInFile.clear();

    const auto before = getAllProperties();
    getAllProperties() = withChangesOver (reading->keys);
    const auto saved = saveThroughLinks();
    lastSeenInFile = saved ? getAllProperties() : reading->keys;

    // Keys another instance wrote meanwhile now hold here too.
    if (getAllProperties() != before)
        sendChangeMessage();

    return saved ? Writing::done : Writing::failed;
}

bool SharedPropertiesFile::saveThroughLinks()
{
    // Only XML settings pass PropertiesFileCheck.
    jassert (fileOptions.storageFormat == storeAsXML);

    if (fileOptions.doNotSave || getFile() == juce::File())
        return false;

    // The document JUCE's properties file writes: a value that parses as XML
    // goes in as an element, as JUCE then reads it back.
    juce::XmlElement document ("PROPERTIES");
    const auto& properties = getAllProperties();

    for (int i = 0; i < properties.size(); ++i)
    {
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", properties.getAllKeys()[i]);

        if (auto element = juce::parseXML (properties.getAllValues()[i]))
            value->addChildElement (element.release());
        else
            value->setAttribute ("val", properties.getAllValues()[i]);
    }

    std::optional<juce::InterProcessLock::ScopedLockType> processLock;

    if (fileOptions.processLock != nullptr && ! processLock.emplace (*fileOptions.processLock).isLocked())
        return false;

    const auto written = CheckedFileWriter::replace (getFile(), [&document] (juce::OutputStream& out)
    {
        document.writeTo (out, {});
    });

    if (written.failed())
        return false;

    setNeedsToBeSaved (false);
    return true;
}

bool SharedPropertiesFile::reloadKeepingChanges()
{
    const juce::ScopedLock values (getLock());

    if (getFile() == juce::File())
        return false;

    // No folder, no file: nothing to read, and no lock file to make.
    std::optional<PropertiesFileCheck::Reading> reading { PropertiesFileCheck::Reading {} };

    if (getFile().getParentDirectory().isDirectory())
        reading = readLocked (PropertiesFileLock (getFile()), "Settings file not read again");

    if (! reading.has_value())
        return false;

    if (reading->outcome == Outcome::missing)
    {
        lastSeenInFile.clear();
        return false;
    }

    getAllProperties() = withChangesOver (reading->keys);
    lastSeenInFile = reading->keys;
    return true;
}

std::optional<PropertiesFileCheck::Reading> SharedPropertiesFile::readLocked (const PropertiesFileLock& fileLock,
                                                                               const juce::String& whatFailed)
{
    const juce::String keeping { "; keeping the settings in use and their changes to be saved" };

    if (! fileLock.isLocked())
    {
        logOnce (whatFailed + ": " + fileLock.getProblem() + keeping);
        return {};
    }

    auto reading = PropertiesFileCheck::read (getFile(), fileOptions.ignoreCaseOfKeyNames);

    if (reading.outcome == Outcome::unreadable)
    {
        logOnce (whatFailed + ": could not read " + reading.problem + keeping);
        return {};
    }

    if (reading.outcome == Outcome::refused)
    {
        juce::String whatHappened;

        if (! PropertiesFileCheck::setAside (getFile(), whatHappened))
        {
            logOnce (whatHappened + keeping);
            return {};
        }

        if (whatHappened.isNotEmpty())
            juce::Logger::writeToLog (whatHappened + "; keeping the settings in use");

        reading = {};
    }

    lastLoggedProblem.clear();
    return reading;
}

void SharedPropertiesFile::logOnce (const juce::String& line)
{
    if (line == lastLoggedProblem)
        return;

    lastLoggedProblem = line;
    juce::Logger::writeToLog (line);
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
