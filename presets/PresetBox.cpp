#include "PresetBox.h"
#include "ProcessorPresetManager.h"
#include "processor/CorvaneAudioProcessor.h"

#include <algorithm>
#include <filesystem>

namespace
{
const juce::String noPresetSelectedText ("No Preset Selected");
const juce::String noPresetsText ("No Presets In Directory");
const juce::String modifiedMark ("*");

/** The path with every link resolved, so a folder reached twice (a link
    back up the tree) or a file named in two ways is recognised.
*/
juce::String realPathOf (const juce::File& folder)
{
    std::error_code error;
    const auto path = std::filesystem::canonical (std::filesystem::u8path (folder.getFullPathName().toStdString()), error);

    if (error)
        return folder.getFullPathName();

    return juce::String (juce::CharPointer_UTF8 (path.u8string().c_str()));
}

/** Within one folder by file name with its extension, without regard to case:
    full paths compared after conversion to upper case.
*/
bool comesBefore (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
}

/** Puts a flag back when the scope ends, unless its owner went away meanwhile
    (a dialog's message loop may delete the box).
*/
class FlagRestorer
{
public:
    FlagRestorer (PresetBox& owner, bool& flag, bool value) : watch (&owner), target (flag), previous (flag) { flag = value; }

    ~FlagRestorer()
    {
        if (watch != nullptr)
            target = previous;
    }

    FlagRestorer (const FlagRestorer&) = delete;
    FlagRestorer& operator= (const FlagRestorer&) = delete;

private:
    juce::Component::SafePointer<PresetBox> watch;
    bool& target;
    bool previous;
};
} // namespace

PresetBox::PresetBox (ProcessorPresetManager& manager)
    : juce::ComboBox (juce::String())
    , presetManager (manager)
    , presetFolder (manager.presetFolder)
    , presetExtension (manager.presetExtension)
    , messageThreadWork ([this] { doMessageThreadWork(); })
{
    setTextWhenNothingSelected (noPresetSelectedText);
    setTextWhenNoChoicesAvailable (noPresetsText);
    onChange = [this] { handleChange(); };

    {
        // From here on a host thread may reach the box through the tree.
        const juce::ScopedLock lock (stateLock());
        bindToState();
        presetManager.valueTreeState->state.addListener (this);
    }

    refreshPresetList();
}

PresetBox::~PresetBox()
{
    const juce::ScopedLock lock (stateLock());
    presetManager.valueTreeState->state.removeListener (this);

    // The bound values listen to the tree as well.
    currentPresetName.referTo (juce::Value());
    presetModified.referTo (juce::Value());
}

juce::CriticalSection& PresetBox::stateLock() const
{
    return presetManager.processor.getStateLock();
}

//==============================================================================
void PresetBox::bindToState()
{
    const juce::ScopedLock lock (stateLock());
    bindValues();
}

void PresetBox::bindValues()
{
    auto& state = presetManager.valueTreeState->state;
    currentPresetName.referTo (state.getPropertyAsValue (presetManager.currentPresetId, nullptr, true));
    presetModified.referTo (state.getPropertyAsValue (presetManager.presetModifiedId, nullptr, true));
}

void PresetBox::refreshPresetList()
{
    // When something was shown, clearing queues a run of the change handler,
    // which then loads whatever the listing selects.
    rebuildList (juce::sendNotificationAsync);
}

void PresetBox::rebuildList (juce::NotificationType whenCleared)
{
    juce::String name;
    bool modified = false;

    {
        const juce::ScopedLock lock (stateLock());
        name = currentPresetName.toString();
        modified = static_cast<bool> (presetModified.getValue());
    }

    presetManager.presetFiles.clearQuick();
    clear (whenCleared);

    addPresetsToMenu (*getRootMenu(), presetFolder);
    nextItemId = 1;

    setText (name, juce::dontSendNotification);

    if (modified)
        setText (getItemText (getSelectedItemIndex()) + modifiedMark, juce::dontSendNotification);
}

void PresetBox::addPresetsToMenu (juce::PopupMenu& menu, const juce::File& folder)
{
    juce::StringArray visitedFolders { realPathOf (folder) };
    addFolderToMenu (menu, folder, 0, visitedFolders);
}

void PresetBox::addFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int depth, juce::StringArray& visitedFolders)
{
    juce::Array<juce::File> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();

        if (file.hasFileExtension (presetExtension))
        {
            files.add (file);
        }
        else if (entry.isDirectory())
        {
            // Links may lead back up the tree: each real folder is listed once,
            // and only so deep.
            const auto realPath = realPathOf (file);

            if (depth >= maxFolderDepth || visitedFolders.contains (realPath))
                continue;

            visitedFolders.add (realPath);

            juce::PopupMenu subMenu;
            addFolderToMenu (subMenu, file, depth + 1, visitedFolders);
            menu.addSubMenu (file.getFileNameWithoutExtension(), subMenu, true);
        }
    }

    // Stable, so files that compare equal keep the order the folder gave.
    std::stable_sort (files.begin(), files.end(), comesBefore);

    for (const auto& file : files)
    {
        menu.addItem (nextItemId++, file.getFileNameWithoutExtension(), true, false);
        presetManager.presetFiles.add (file);
    }
}

//==============================================================================
void PresetBox::handleChange()
{
    const FlagRestorer loading (*this, isLoadingPreset, true);
    presetManager.loadPresetAt (getSelectedItemIndex(), this);
}

void PresetBox::savePreset()
{
    // The dialog is modal and the host keeps running: it may close the editor
    // (and with it this box) or remove the plug-in before the dialog returns.
    const juce::WeakReference<ProcessorPresetManager> manager (&presetManager);
    const juce::Component::SafePointer<PresetBox> self (this);
    const auto target = presetManager.chooseFileToSave();

    if (manager == nullptr || target == juce::File())
        return;

    // The user chose where to save, and the state is still there: save it,
    // even though the window has closed.
    if (self == nullptr)
    {
        manager->savePreset (nullptr, target);
        return;
    }

    // A save that was not written changes nothing, not even what the box shows.
    if (presetManager.savePreset (this, target) != ProcessorPresetManager::SaveResult::written)
        return;

    showSavedPreset (target);
}

void PresetBox::showSavedPreset (const juce::File& saved)
{
    // The listing selects the first preset of the saved name, which may be
    // another file: one in a sub-folder, or a listed one when the save went
    // outside the preset folder. Loading that would drop the values just
    // saved, so the listing queues no load; the saved file's own item, when
    // listed, is selected and read back.
    rebuildList (juce::dontSendNotification);

    const auto savedPath = realPathOf (saved);

    for (int i = 0; i < presetManager.presetFiles.size(); ++i)
    {
        if (realPathOf (presetManager.presetFiles.getReference (i)) == savedPath)
        {
            setSelectedId (0, juce::dontSendNotification);
            setSelectedItemIndex (i, juce::sendNotificationAsync);
            return;
        }
    }
}

void PresetBox::deletePreset()
{
    const auto index = getSelectedItemIndex();
    const auto file = juce::isPositiveAndBelow (index, presetManager.presetFiles.size()) ? presetManager.presetFiles.getReference (index)
                                                                                        : juce::File();

    if (! file.existsAsFile())
        return;

    file.deleteFile();

    {
        const juce::ScopedLock lock (stateLock());
        presetModified = false;
        currentPresetName = juce::String();
    }

    refreshPresetList();
}

void PresetBox::nextPreset()
{
    const auto numItems = getNumItems();

    if (numItems == 0)
        setSelectedItemIndex (-1, juce::sendNotificationAsync);
    else
        setSelectedItemIndex ((getSelectedItemIndex() + 1) % numItems, juce::sendNotificationAsync);
}

void PresetBox::previousPreset()
{
    auto index = getSelectedItemIndex();

    if (index <= 0)
        index = getNumItems();

    setSelectedItemIndex (index - 1, juce::sendNotificationAsync);
}

//==============================================================================
// The two listener callbacks run inside whatever holds the tree: the state
// lock or the parameter state's own lock, which the host's state calls take
// after the state lock. So they never take the state lock themselves.
void PresetBox::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == presetManager.currentPresetId || property == presetManager.presetModifiedId)
        return;

    // A host thread must not write into the tree: the write waits for the
    // message thread, where the box's own loads run too.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        markModifiedPending = true;
        messageThreadWork.trigger();
        return;
    }

    if (isLoadingPreset)
        return;

    markModified();
}

void PresetBox::valueTreeRedirected (juce::ValueTree&)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        bindValues();
        return;
    }

    rebindPending = true;
    messageThreadWork.trigger();
}

void PresetBox::doMessageThreadWork()
{
    const juce::ScopedLock lock (stateLock());

    if (rebindPending.exchange (false))
        bindValues();

    if (markModifiedPending.exchange (false))
        markModified();
}

void PresetBox::markModified()
{
    auto state = presetManager.valueTreeState->state;

    if (! static_cast<bool> (state[presetManager.presetModifiedId]))
        state.getPropertyAsValue (presetManager.presetModifiedId, nullptr) = true;
}
