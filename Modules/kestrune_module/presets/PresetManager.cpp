/*
 * Keeps a numbered catalogue of preset files, loads them into the processor's parameter state and
 * saves that state back as user presets. A scan walks the factory folder and then the user folder,
 * sorted and guarded against link loops and depth. It numbers each readable preset in that order
 * after the initial patch at 0. Lookups, loading and saving all hold one CriticalSection, and
 * lookups rescan when the factory list is empty. Errors go to toasts when a ToastManager exists
 * and to the log otherwise.
 */
#include "PresetManager.h"

#include "kestrune_module/processor/KestruneProcessor.h"
#include "kestrune_module/services/CheckedFileWriter.h"
#include "kestrune_module/services/ProductFolders.h"
#include "kestrune_module/services/SafeXml.h"
#include "PresetUpdater.h"
#include "kestrune_module/services/ToastManager.h"

#include <filesystem>

namespace kestrune
{

namespace
{
    // Guards against link structures that are not cycles but still explode.
    constexpr int maximumFolderDepth = 64;

    bool namesMatch (const juce::String& a, const juce::String& b)
    {
        // Lowercasing both sides makes "BASS" and "bass" the same preset in every lookup,
        // existence check and save.
        return a.toLowerCase() == b.toLowerCase();
    }

    juce::String presetsBelow (const juce::String& productFolder)
    {
        return productFolder + juce::File::getSeparatorString() + "Presets";
    }

    // The identity of a folder, so that a link back to a folder already being
    // walked is not followed again.
    juce::String canonicalPath (const juce::File& folder)
    {
        std::error_code error;
        const auto path = std::filesystem::u8path (folder.getFullPathName().toStdString());
        const auto canonical = std::filesystem::canonical (path, error);

        // If resolving fails, the plain path serves as the identity, so that folder is still
        // walked only once.
        if (error)
            return folder.getFullPathName();

        return juce::String (juce::CharPointer_UTF8 (canonical.u8string().c_str()));
    }
}

//==============================================================================
PresetManager::PresetManager (KestruneProcessor& owner, PresetUpdater* updater, ToastManager* toasts)
    : PresetManager (owner, updater, toasts, getDefaultFactoryPresetFolder(), getDefaultUserPresetFolder())
{
}

PresetManager::PresetManager (KestruneProcessor& owner, PresetUpdater* updater, ToastManager* toasts,
                              const juce::String& factoryFolder, const juce::String& userFolder)
    : factoryPresetFolder (factoryFolder),
      userPresetFolder (userFolder),
      processor (owner),
      parameters (owner.parameters),
      currentPreset (presets.initialPatch),
      toastManager (toasts),
      presetUpdater (updater)
{
    // The first scan happens here, so lookups work straight after construction.
    getPresetList (true);
}

PresetManager::~PresetManager() = default;

juce::String PresetManager::getDefaultFactoryPresetFolder()
{
    return presetsBelow (ProductFolders::getProductFolder (ProductFolders::getCommonDataRoot()));
}

juce::String PresetManager::getDefaultUserPresetFolder()
{
    return presetsBelow (ProductFolders::getProductFolder (ProductFolders::getUserDataRoot()));
}

//==============================================================================
PresetList PresetManager::getPresetList (bool forceRescan)
{
    const juce::ScopedLock sl (lock);
    // A list with no factory presets is treated as not yet scanned, so it is scanned again here.
    if (forceRescan || presets.factoryPresets.isEmpty())
        scan();

    // Returns a copy, so the caller keeps a consistent snapshot after the lock is released.
    return presets;
}

void PresetManager::scan()
{
    presets.factoryPresets.clearQuick();
    presets.userPresets.clearQuick();
    // Restarting at 1 keeps index 0 for the initial patch.
    presets.numPresets = 1;

    {
        // Each root has its own visited set, so a folder reachable from both roots is listed under
        // both.
        std::set<juce::String> visited;
        scanFolder (juce::File (factoryPresetFolder), true, {}, visited, 0);
    }
    {
        std::set<juce::String> visited;
        scanFolder (juce::File (userPresetFolder), false, {}, visited, 0);
    }

    // A save killed before it finished may have been of a preset never saved again.
    CheckedFileWriter::removeAbandonedTemporaries (juce::File (userPresetFolder));
}

void PresetManager::scanFolder (const juce::File& folder, bool isFactory, const juce::String& category,
                                std::set<juce::String>& visitedFolders, int depth)
{
    // Depth counts from 0 at the root, so folders up to 64 levels below it are walked.
    if (depth > maximumFolderDepth || ! folder.isDirectory())
        return;

    // The insert fails for a folder already walked, which stops a link back to an ancestor from
    // looping.
    if (! visitedFolders.insert (canonicalPath (folder)).second)
        return;

    // The system lists entries in no particular order; sorting each level keeps
    // the numbering of presets the same on every run.
    juce::Array<juce::File> entries;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        entries.add (entry.getFile());

    std::sort (entries.begin(), entries.end(), [] (const juce::File& a, const juce::File& b)
    {
        // String::compare is case-sensitive, so "Zeta" sorts before "alpha". Files and folders
        // share one ordering, so a sub-folder's presets are numbered where its name falls.
        return a.getFileName().compare (b.getFileName()) < 0;
    });

    const auto wildcard = juce::String ("*") + fileExtension;

    for (const auto& entry : entries)
    {
        if (entry.isDirectory())
        {
            // The first level below the factory folder names the category.
            const auto subCategory = (isFactory && depth == 0) ? entry.getFileName() : category;
            // Deeper folders inherit their first-level ancestor's category; user folders pass an
            // empty one.
            scanFolder (entry, isFactory, subCategory, visitedFolders, depth + 1);
        }
        else if (entry.getFileName().matchesWildcard (wildcard, ! juce::File::areFileNamesCaseSensitive()))
        {
            addPresetFile (entry, isFactory, category);
        }
    }
}

void PresetManager::addPresetFile (const juce::File& file, bool isFactory, const juce::String& category)
{
    auto xml = SafeXml::parseFile (file);

    // Unreadable files, and files whose root normaliseStateRoot refuses, take no number, so the
    // numbering stays gapless.
    if (xml == nullptr || ! KestruneProcessor::normaliseStateRoot (*xml))
        return;

    PresetInfo info;
    info.name = file.getFileNameWithoutExtension();
    // The preset takes the next free number before the count grows: with the initial patch and two
    // factory presets, a third file becomes 3.
    info.index = presets.numPresets;
    info.isFactory = isFactory;
    info.category = isFactory ? category : juce::String();
    info.filePath = file.getFullPathName();

    (isFactory ? presets.factoryPresets : presets.userPresets).add (info);
    ++presets.numPresets;
}

//==============================================================================
PresetInfo PresetManager::getPresetByIndex (int index)
{
    const juce::ScopedLock sl (lock);
    if (presets.factoryPresets.isEmpty())
        scan();

    if (index == 0)
        return presets.initialPatch;

    for (const auto& preset : presets.userPresets)
        if (preset.index == index)
            return preset;

    for (const auto& preset : presets.factoryPresets)
        if (preset.index == index)
            return preset;

    reportError ("Invalid preset index: " + juce::String (index),
                 "ERROR: Invalid preset to get by index: " + juce::String (index));
    // An unknown index yields a default PresetInfo, with empty name and path and index 0.
    return {};
}

PresetInfo PresetManager::getPresetByName (juce::String name)
{
    const juce::ScopedLock sl (lock);
    if (presets.factoryPresets.isEmpty())
        scan();

    // User presets win over factory ones of the same name, and the initial patch is matched last.
    for (const auto& preset : presets.userPresets)
        if (namesMatch (preset.name, name))
            return preset;

    for (const auto& preset : presets.factoryPresets)
        if (namesMatch (preset.name, name))
            return preset;

    if (namesMatch (presets.initialPatch.name, name))
        return presets.initialPatch;

    reportError ("Invalid preset name: " + name, "ERROR: Invalid preset to get by name: " + name);
    return {};
}

PresetInfo PresetManager::getCurrentPreset() const
{
    const juce::ScopedLock sl (lock);
    return currentPreset;
}

int PresetManager::getCurrentPresetIndex() const
{
    const juce::ScopedLock sl (lock);
    return currentPreset.index;
}

void PresetManager::setCurrentPresetByName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    // A name that is not found makes the current preset the empty PresetInfo that getPresetByName
    // returns after reporting the error.
    if (name.isNotEmpty())
        currentPreset = getPresetByName (name);
}

bool PresetManager::isFactoryPreset (juce::String name)
{
    const juce::ScopedLock sl (lock);
    // The initial patch counts as a factory preset, so presetExists and the save dialog treat its
    // name as reserved.
    if (namesMatch (presets.initialPatch.name, name))
        return true;

    for (const auto& preset : presets.factoryPresets)
        if (namesMatch (preset.name, name))
            return true;

    return false;
}

bool PresetManager::presetExists (juce::String name)
{
    const juce::ScopedLock sl (lock);
    // The lock is a CriticalSection, which may be re-entered, so the nested calls that take it
    // again do not block.
    return userPresetExists (name) || isFactoryPreset (name);
}

bool PresetManager::userPresetExists (juce::String name)
{
    const juce::ScopedLock sl (lock);
    for (const auto& preset : presets.userPresets)
        if (namesMatch (preset.name, name))
            return true;

    return false;
}

//==============================================================================
bool PresetManager::loadPreset (int index)
{
    const juce::ScopedLock sl (lock);
    const auto isInitialPatch = (index == 0);
    processor.aboutToLoadState (true, isInitialPatch);

    // Valid indices run from 0 to numPresets - 1; loadPreviousPreset at 0 asks for -1 and fails
    // rather than wrapping.
    if (index < 0 || index > presets.numPresets - 1)
        return false;

    PresetInfo target;
    std::unique_ptr<juce::XmlElement> xml;

    if (isInitialPatch)
    {
        target = presets.initialPatch;

        // Without a stored initial patch, xml stays null and the load fails.
        if (initialPatchState != nullptr)
            xml = std::make_unique<juce::XmlElement> (*initialPatchState);
    }
    else
    {
        auto findIn = [&] (const juce::Array<PresetInfo>& list)
        {
            for (const auto& preset : list)
            {
                if (preset.index == index)
                {
                    target = preset;
                    // The file is parsed again at load time, so it is read as it is on disk now,
                    // not as it was when scanned.
                    xml = SafeXml::parseFile (juce::File (preset.filePath));
                    return;
                }
            }
        };

        findIn (presets.userPresets);

        if (xml == nullptr)
            findIn (presets.factoryPresets);
    }

    // A file with a foreign root would replace the state's type, and every later
    // host restore would then be refused.
    if (xml == nullptr || ! KestruneProcessor::normaliseStateRoot (*xml))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return false;

    // The updater runs before validation, so any values it changes are checked too.
    if (presetUpdater != nullptr)
        presetUpdater->update (tree);

    processor.replaceInvalidParameterValues (tree);
    parameters.replaceState (tree);
    // The current preset changes only after the state has been replaced, and listeners are told
    // after that.
    currentPreset = target;

    sendChangeMessage();
    processor.stateLoaded (true, isInitialPatch);
    return true;
}

bool PresetManager::loadPreviousPreset() { return loadPreset (getCurrentPresetIndex() - 1); }
bool PresetManager::loadNextPreset()     { return loadPreset (getCurrentPresetIndex() + 1); }

void PresetManager::storeInitialPatch()
{
    const juce::ScopedLock sl (lock);
    processor.aboutToSaveState (true, true);
    // Keeps a copy of the state XML, so later loads of index 0 restore it without reading any
    // file.
    initialPatchState = parameters.copyState().createXml();
    processor.stateSaved (true, true);
}

//==============================================================================
bool PresetManager::isSavablePresetName (const juce::String& name)
{
    // Refuses an empty name and any name made only of dots, such as "." or "..".
    if (name.isEmpty() || name.containsOnly ("."))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Path separators, control characters and DEL are refused: "a/b" fails while "Bass 2"
        // passes.
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;

       #if JUCE_WINDOWS
        if (c == ':')
            return false;
       #endif
    }

    return true;
}

bool PresetManager::savePreset (juce::String name)
{
    const juce::ScopedLock sl (lock);
    // The save window filters what can be typed, but the name becomes a file name
    // here and must never reach outside the user folder.
    if (! isSavablePresetName (name))
    {
        showError ("Invalid preset name for saving: " + name);
        return false;
    }

    const juce::File folder (userPresetFolder);
    const juce::File target (userPresetFolder + juce::File::getSeparatorString() + name + fileExtension);

    // A second guard: whatever the name, the target file must sit directly in the user folder.
    if (target.getParentDirectory() != folder)
    {
        showError ("Invalid preset name for saving: " + name);
        return false;
    }

    if (! ensureUserPresetFolder())
        return false;

    processor.aboutToSaveState (true, false);

    auto xml = parameters.copyState().createXml();

    if (xml == nullptr)
    {
        showError ("Unable to save preset " + name + ": the plug-in's state could not be read");
        return false;
    }

    // The name is not stored inside the file; scanning takes it from the file name.
    xml->removeAttribute ("PresetName");

    // A failed write leaves neither a partial file nor a temporary one, and an
    // earlier preset of the same name intact; a folder in its place stays the user's.
    const auto written = CheckedFileWriter::replace (target, [&xml] (juce::OutputStream& out)
    {
        xml->writeTo (out, juce::XmlElement::TextFormat());
    });

    if (written.failed())
    {
        showError ("Unable to save preset " + name + ": " + written.getErrorMessage());
        return false;
    }

    // Rescans so the new file gets its number, then makes it the current preset; the factory loop
    // runs second, so a factory preset of the same name would take its place.
    getPresetList (true);

    for (const auto& preset : presets.userPresets)
        if (namesMatch (preset.name, name))
            currentPreset = preset;

    for (const auto& preset : presets.factoryPresets)
        if (namesMatch (preset.name, name))
            currentPreset = preset;

    processor.stateSaved (true, false);
    processor.updateHostDisplay();
    return true;
}

bool PresetManager::ensureUserPresetFolder()
{
    const juce::ScopedLock sl (lock);
    const juce::File folder (userPresetFolder);

    // An existing folder without write access is reported but still accepted; the write that
    // follows reports its own failure.
    if (folder.exists() && ! folder.hasWriteAccess())
        showError ("Unable to write to user preset folder: " + folder.getFullPathName());

    if (folder.exists())
        return true;

    juce::Logger::writeToLog ("Creating user preset folder: " + folder.getFullPathName());

    const auto result = folder.createDirectory();

    if (result.wasOk())
        return true;

    showError ("Unable to create user preset folder: " + result.getErrorMessage());

    // After a failed create, the product and maker folders above it are checked to report which
    // one lacks write access.
    const auto productFolder = folder.getParentDirectory();
    const auto makerFolder = productFolder.getParentDirectory();

    if (! makerFolder.hasWriteAccess())
        showError ("No permission to write to top-level presets folder: " + makerFolder.getFullPathName());

    if (productFolder.exists() && ! productFolder.hasWriteAccess())
        showError ("No permission to write to exisitng Kestrune preset folder: " + productFolder.getFullPathName());

    return false;
}

//==============================================================================
void PresetManager::reportError (const juce::String& toastText, const juce::String& logText)
{
    // Unlike showError, the caller supplies a log line separate from the toast text.
    if (toastManager != nullptr)
        toastManager->showError (toastText);
    else
        juce::Logger::writeToLog (logText);
}

void PresetManager::showError (const juce::String& text)
{
    if (toastManager != nullptr)
        toastManager->showError (text);
    else
        juce::Logger::writeToLog ("ERROR: " + text);
}

} // namespace kestrune
