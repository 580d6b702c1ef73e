#pragma once

#include "PropertiesFileCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace kestrune
{

class PropertiesFileLock;

/** A properties file that several instances, in this process and in others,
    keep open at once (the plug-in's settings).

    Each instance holds every key in memory, so JUCE's save, which writes them
    all, would put back what another instance changed since this one last read
    the file. Here a save writes only the keys this instance changed, over what
    the file holds at that moment, under a lock that every instance takes for
    it (PropertiesFileLock); the file's other keys then hold here too. A reload
    keeps the changes not yet written and drops the keys the file no longer
    has, so what is shown is what the file holds. A missing file drops nothing:
    it was set aside or removed, and what this instance holds is written again.

    Every read, the first one too, is checked by PropertiesFileCheck under the
    lock; a refused file is moved aside and logged, and nothing here changes.
    When the lock cannot be taken in time, or the file cannot be read, the file
    stays as it is, nothing here changes, the changes stay to be written by a
    later save, and the reason is logged once. Where no lock can be had at all
    (PropertiesFileLock::isUnavailable), the file is read and written without
    it, as JUCE's properties file does, which is logged once too. Changes still
    unwritten when the instance goes are logged with their keys. */
class SharedPropertiesFile : public juce::PropertiesFile
{
public:
    /** Opens the properties at this file once it is checked. A refused file is
        moved aside and the properties start from the defaults; one that could
        not be moved, or was checked while another instance held the lock, is
        left in place and the properties live in memory only. logLine says what
        happened, a line for each thing (it stays empty otherwise). No file keeps them in memory only. */
    SharedPropertiesFile (const juce::File& fileToOpen, const Options& optionsToUse, juce::String& logLine);

    /** The same, writing what happened to the log. */
    SharedPropertiesFile (const juce::File& fileToOpen, const Options& optionsToUse);

    /** Writes what is left to write, as saveBeforeClosing() does. */
    ~SharedPropertiesFile() override;

    /** Writes what is left to write, as saveChanges() does, for the last time:
        changes it could not write are logged, with their keys and why, and
        dropped. For an owner whose logger goes before these properties. */
    void saveBeforeClosing();

    /** Writes this instance's changes, if any, over the file as it is now.
        False when the file could not be written: the changes stay to be
        written, and the file keeps what it held. When the lock could not be
        taken or the file read, the save timer (if the options give one) tries
        again. */
    bool saveChanges();

    /** Reads the file again, keeping this instance's changes not yet written.
        False when no keys were read (nothing changes): the file is missing, was
        refused, could not be read or was locked by another instance. */
    bool reloadKeepingChanges();

protected:
    /** As JUCE's properties file does, with a timer that saves the changes
        instead of the whole set. */
    void propertyChanged() override;

private:
    struct Opening;
    SharedPropertiesFile (Opening&& opening, const Options& optionsToUse, juce::String* logLine);

    struct DelayedSave : juce::Timer
    {
        explicit DelayedSave (SharedPropertiesFile& ownerToSave) : owner (ownerToSave) {}
        void timerCallback() override;
        SharedPropertiesFile& owner;
    };

    enum class Writing { done, failed, postponed };

    /** saveChanges() without trying again later: postponed when the lock
        was not taken or the file could not be read. */
    Writing writeChanges();

    /** Writes every key as JUCE's save() does, but through CheckedFileWriter:
        a settings file behind a link (kept in a folder of dotfiles) stays
        linked and the file behind it gets the change, where JUCE's save puts a
        new file in the link's place. */
    bool saveThroughLinks();

    /** The file read under the lock, missing when a refused file was moved
        aside; nothing when the lock was not taken, the file could not be read or
        a refused file stayed in place (the reason is logged once, starting with
        whatFailed). */
    std::optional<PropertiesFileCheck::Reading> readLocked (const PropertiesFileLock& fileLock, const juce::String& whatFailed);

    /** Logs a line unless it is the one logged last since the file was last
        read. */
    void logOnce (const juce::String& line);

    /** The file's keys with this instance's changes since it last read or
        wrote the file put over them. */
    juce::StringPairArray withChangesOver (const juce::StringPairArray& fileKeys);

    const Options fileOptions;
    // What the file held when this instance last read or wrote it.
    juce::StringPairArray lastSeenInFile;
    juce::String lastLoggedProblem;
    // Why the last save was put off, for the line logged when the settings close.
    juce::String whyPostponed;
    DelayedSave delayedSave { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedPropertiesFile)
};

} // namespace kestrune
