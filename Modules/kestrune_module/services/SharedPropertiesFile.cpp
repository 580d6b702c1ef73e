#include "SharedPropertiesFile.h"

#include "CheckedFileWriter.h"
#include "PropertiesFileLock.h"

namespace kestrune
{

using Outcome = PropertiesFileCheck::Reading::Outcome;

namespace
{
    /** The keys given a value, or removed, since the file held lastSeen. */
    juce::StringArray changedKeys (const juce::StringPairArray& held, const juce::StringPairArray& lastSeen)
    {
        juce::StringArray changed;

        for (int i = 0; i < held.size(); ++i)
            if (! lastSeen.containsKey (held.getAllKeys()[i]) || lastSeen[held.getAllKeys()[i]] != held.getAllValues()[i])
                changed.add (held.getAllKeys()[i]);

        for (const auto& key : lastSeen.getAllKeys())
            if (! held.containsKey (key))
                changed.add (key);

        return changed;
    }
}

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
        {
            lock.emplace (fileToCheck);
            addLogLine (lock->getNote());
        }

        const auto reading = PropertiesFileCheck::read (fileToCheck, ignoreCaseOfKeyNames);
        file = fileToCheck;
        keys = reading.keys;

        // JUCE's own read of an unreadable file fails as this one did; the
        // properties start from the defaults and later saves write over the
        // file only what changes here.
        if (reading.outcome == Outcome::unreadable)
            addLogLine ("Settings file could not be read: " + reading.problem + "; using the default settings");

        if (reading.outcome != Outcome::refused)
            return;

        // A refused file never reaches JUCE's parser: it is moved aside, or it
        // stays and the properties live in memory only.
        file = juce::File();

        if (lock.has_value() && ! lock->isLocked())
        {
            addLogLine ("Settings file refused and left in place (" + lock->getProblem() + "): "
                        + fileToCheck.getFullPathName() + "; using the default settings without saving them");
            return;
        }

        juce::String whatHappened;

        if (PropertiesFileCheck::setAside (fileToCheck, whatHappened))
            file = fileToCheck;

        if (whatHappened.isNotEmpty())
            addLogLine (whatHappened + (file == fileToCheck ? "; using the default settings"
                                                           : "; using the default settings without saving them"));
    }

    void addLogLine (const juce::String& line)
    {
        if (line.isNotEmpty())
            logLine += (logLine.isEmpty() ? "" : "\n") + line;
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
    saveBeforeClosing();
}

void SharedPropertiesFile::saveBeforeClosing()
{
    const juce::ScopedLock values (getLock());
    const auto writing = writeChanges();

    if (writing == Writing::done)
        return;

    // No later save will write them. Properties without a file said so when they opened.
    const auto lost = changedKeys (getAllProperties(), lastSeenInFile);

    if (getFile() != juce::File() && ! lost.isEmpty())
        juce::Logger::writeToLog ("Settings file not saved as it closed, so the changes to " + lost.joinIntoString (", ")
                                  + " are lost: " + (writing == Writing::postponed ? whyPostponed : "it could not be written"));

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
    if (fileLock.getNote().isNotEmpty())
        juce::Logger::writeToLog (fileLock.getNote());

    const auto postpone = [this] (const juce::String& why, const juce::String& line)
    {
        whyPostponed = why;
        logOnce (line + "; keeping the settings in use and their changes to be saved");
        return std::optional<PropertiesFileCheck::Reading>();
    };

    if (! fileLock.isLocked() && ! fileLock.isUnavailable())
        return postpone (fileLock.getProblem(), whatFailed + ": " + fileLock.getProblem());

    // Waiting would not help: the file is read and written as JUCE's
    // properties file does, without a lock, which is said once.
    if (! fileLock.isLocked())
        logOnce ("Settings file read and saved without its lock: " + fileLock.getProblem());

    auto reading = PropertiesFileCheck::read (getFile(), fileOptions.ignoreCaseOfKeyNames);

    if (reading.outcome == Outcome::unreadable)
        return postpone ("could not read " + reading.problem, whatFailed + ": could not read " + reading.problem);

    if (reading.outcome == Outcome::refused)
    {
        // Unlocked, it may be another instance's write half done.
        if (! fileLock.isLocked())
            return postpone ("the file was refused while unlocked",
                             whatFailed + ": refused while unlocked, it stays in place: " + getFile().getFullPathName());

        juce::String whatHappened;

        if (! PropertiesFileCheck::setAside (getFile(), whatHappened))
            return postpone (whatHappened, whatHappened);

        if (whatHappened.isNotEmpty())
            juce::Logger::writeToLog (whatHappened + "; keeping the settings in use");

        reading = {};
    }

    if (fileLock.isLocked())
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

    for (const auto& key : changedKeys (held, lastSeenInFile))
    {
        if (held.containsKey (key))
            merged.set (key, held[key]);
        else
            merged.remove (juce::StringRef (key));
    }

    return merged;
}

} // namespace kestrune
