#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <set>

#include "PresetList.h"
#include "PresetNameComparator.h"

namespace kestrune
{

class KestruneProcessor;
class PresetUpdater;
class ToastManager;

/** Finds, numbers, loads and saves the presets of one processor instance.

    Presets are "*.vpre" files anywhere below a factory folder (all users) and a
    user folder. Every list is rebuilt by a scan; the numbering is factory presets
    first, then user presets, each folder walked in name order, so the numbers stay
    the same from run to run.

    The editor calls it on the message thread, the host's program interface and
    state save and restore on the host's threads, so every operation holds the
    manager's own lock: a host saving its project while the editor loads or
    rescans never reads a list or a name half-written. The copy and the
    replacement of the parameter state are also guarded by that state's own lock;
    nothing takes this lock while holding that one.
    A change message follows every successful loadPreset() and nothing else. */
class PresetManager : public juce::ChangeBroadcaster
{
public:
    static constexpr const char* initialPatchName = "Initial Patch";
    static constexpr const char* fileExtension = ".vpre";

    /** Uses the product's factory and user preset folders. The updater and the toast
        manager may not be fully constructed yet: only their addresses are kept. */
    PresetManager (KestruneProcessor& owner, PresetUpdater* updater, ToastManager* toasts);

    /** Uses the given folders instead (full paths). */
    PresetManager (KestruneProcessor& owner, PresetUpdater* updater, ToastManager* toasts,
                   const juce::String& factoryFolder, const juce::String& userFolder);

    ~PresetManager() override;

    /** The product's default folders: "<root>/Kestrune/Vorle/Presets". */
    static juce::String getDefaultFactoryPresetFolder();
    static juce::String getDefaultUserPresetFolder();

    juce::String getFactoryPresetFolder() const { return factoryPresetFolder; }
    juce::String getUserPresetFolder() const    { return userPresetFolder; }

    //==============================================================================
    /** Rescans when asked to, or whenever no factory preset is listed. A rescan
        also removes what saves that never finished left in the user folder. */
    PresetList getPresetList (bool forceRescan);

    PresetInfo getPresetByIndex (int index);
    PresetInfo getPresetByName (juce::String name);

    PresetInfo getCurrentPreset() const;
    int getCurrentPresetIndex() const;

    /** Makes the named preset current without loading it; an empty name changes nothing. */
    void setCurrentPresetByName (const juce::String& name);

    bool isFactoryPreset (juce::String name);
    bool presetExists (juce::String name);
    bool userPresetExists (juce::String name);

    //==============================================================================
    /** Replaces the parameter state with a preset's. On failure nothing changes. */
    bool loadPreset (int index);
    bool loadPreviousPreset();
    bool loadNextPreset();

    /** Keeps the present parameter state as the "Initial Patch". */
    void storeInitialPatch();

    /** Writes the current parameter state as "<user folder>/<name>.vpre", replacing
        any preset of that name, then rescans and makes it current. A name that would
        leave the user folder is refused. A failed write leaves no file behind and an
        earlier preset of the same name intact. Every failure shows an error toast. */
    bool savePreset (juce::String name);

    /** True when the user folder exists or could be created. */
    bool ensureUserPresetFolder();

    /** False for names that cannot stand as a file name inside the user folder:
        empty, only dots, or holding a path separator or a control character. */
    static bool isSavablePresetName (const juce::String& name);

private:
    void scan();
    void scanFolder (const juce::File& folder, bool isFactory, const juce::String& category,
                     std::set<juce::String>& visitedFolders, int depth);
    void addPresetFile (const juce::File& file, bool isFactory, const juce::String& category);

    void reportError (const juce::String& toastText, const juce::String& logText);
    void showError (const juce::String& text);

    juce::String factoryPresetFolder;
    juce::String userPresetFolder;
    KestruneProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    std::shared_ptr<juce::XmlElement> initialPatchState;
    PresetList presets;
    PresetInfo currentPreset;
    ToastManager* toastManager = nullptr;
    PresetUpdater* presetUpdater = nullptr;
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

} // namespace kestrune
