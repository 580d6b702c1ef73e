#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace kestrune
{

/** A properties file that several instances, in this process and in others,
    keep open at once (the plug-in's settings).

    Each instance holds every key in memory, so JUCE's save, which writes them
    all, would put back what another instance changed since this one last read
    the file. Here a save writes only the keys this instance changed, over what
    the file holds at that moment, under a lock that every instance takes for
    it; the file's other keys then hold here too. A reload keeps the changes not
    yet written and drops the keys the file no longer has, so what is shown is
    what the file holds. The file is read only after PropertiesFileCheck passed
    it; a refused file is moved aside and logged, and nothing here changes. */
class SharedPropertiesFile : public juce::PropertiesFile
{
public:
    /** Opens the properties at this file (already checked); no file keeps them
        in memory only. */
    SharedPropertiesFile (const juce::File& file, const Options& options);

    /** Writes what is left to write, as saveChanges() does. */
    ~SharedPropertiesFile() override;

    /** Writes this instance's changes, if any, over the file as it is now.
        False when the file could not be written: the changes stay to be
        written, and the file keeps what it held. */
    bool saveChanges();

    /** Reads the file again, keeping this instance's changes not yet written.
        False when the file was refused or could not be read (nothing changes). */
    bool reloadKeepingChanges();

protected:
    /** As JUCE's properties file does, with a timer that saves the changes
        instead of the whole set. */
    void propertyChanged() override;

private:
    struct DelayedSave : juce::Timer
    {
        explicit DelayedSave (SharedPropertiesFile& ownerToSave) : owner (ownerToSave) {}
        void timerCallback() override;
        SharedPropertiesFile& owner;
    };

    /** The keys as the file holds them now, or nothing when it is refused or
        cannot be read; a missing file holds no keys. */
    std::optional<juce::StringPairArray> readFile() const;

    /** The file's keys with this instance's changes since it last read or
        wrote the file put over them. */
    juce::StringPairArray withChangesOver (const juce::StringPairArray& fileKeys);

    const Options fileOptions;
    juce::InterProcessLock fileLock;
    // What the file held when this instance last read or wrote it.
    juce::StringPairArray lastSeenInFile;
    DelayedSave delayedSave { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedPropertiesFile)
};

} // namespace kestrune
