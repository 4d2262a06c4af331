/*
 * Captures the processor's state into preset files and feeds such files back to it. Saving ends in
 * writePreset, which puts the new name into the live tree, takes the blob, hands it to
 * PresetFileWriter and undoes the name when that fails. Loading reads the file first and takes the
 * state lock only to install the result. Both may run a modal dialog, after which a weak reference
 * tells whether this object still exists and its members may be touched.
 */
#include "ProcessorPresetManager.h"
#include "PresetBox.h"
#include "PresetFileWriter.h"
#include "processor/CorvaneAudioProcessor.h"

#include <limits>

namespace
{
const juce::String defaultPresetName ("Default");
const juce::String newPresetPrefix ("New Preset");
const juce::String saveDialogTitle ("Choose output file location...");
const juce::String openDialogTitle ("Choose preset...");
const juce::String saveFailureTitle ("Preset not saved");

/** One property of the tree as it stood, to be put back after a failed save. */
struct PropertyBefore
{
    PropertyBefore (const juce::ValueTree& tree, const juce::Identifier& id)
        : name (id), present (tree.hasProperty (id)), value (tree[id])
    {
    }

    void restore (juce::ValueTree& tree, juce::ValueTree::Listener* listenerToExclude) const
    {
        // A property that was absent is removed rather than set to a void value, so hasProperty
        // answers as it did before the save.
        if (! present)
            tree.removeProperty (name, nullptr);
        else if (listenerToExclude != nullptr)
            tree.setPropertyExcludingListener (listenerToExclude, name, value, nullptr);
        else
            tree.setProperty (name, value, nullptr);
    }

    juce::Identifier name;
    bool present;
    juce::var value;
};

juce::String saveFailureMessage (const juce::File& target, const juce::String& reason)
{
    return "The preset \"" + target.getFileNameWithoutExtension() + "\" could not be saved: " + reason + ".\n\n"
         + target.getFullPathName() + "\n\n"
         + "Nothing was changed: the current settings stay as they are, and a file already there keeps what it held.";
}
} // namespace

ProcessorPresetManager::ProcessorPresetManager (CorvaneAudioProcessor& p,
                                                juce::AudioProcessorValueTreeState* state,
                                                juce::File folder,
                                                juce::String extension)
    : processor (p)
    , valueTreeState (state)
    , presetFolder (std::move (folder))
    , presetExtension (std::move (extension))
    , fileDialogs (std::make_shared<PresetFileDialogs>())
{
    if (! presetFolder.exists())
        presetFolder.createDirectory();

    setPresetProperties (defaultPresetName, nullptr);
    // Calls back into the processor's getStateInformation when the file is missing, so the
    // parameter state must exist before this object is constructed.
    createDefaultPreset();
}

ProcessorPresetManager::~ProcessorPresetManager() = default;

// A dialog that is open during this call survives it: chooseFileToSave and loadPreset hold their
// own shared_ptr copy until the dialog returns.
void ProcessorPresetManager::setFileDialogs (std::unique_ptr<PresetFileDialogs> newDialogs)
{
    jassert (newDialogs != nullptr);
    fileDialogs = std::move (newDialogs);
}

void ProcessorPresetManager::createDefaultPreset()
{
    const auto file = presetFolder.getChildFile (defaultPresetName + presetExtension);

    if (! file.existsAsFile())
        writePreset (nullptr, file);
}

// The flag is written after the name in both branches, so a listener that sets it on hearing of
// the name is overruled by the final false.
void ProcessorPresetManager::setPresetProperties (const juce::String& name, juce::ValueTree::Listener* listenerToExclude)
{
    auto& state = valueTreeState->state;

    if (listenerToExclude != nullptr)
    {
        state.setPropertyExcludingListener (listenerToExclude, currentPresetId, name, nullptr);
        state.setPropertyExcludingListener (listenerToExclude, presetModifiedId, false, nullptr);
    }
    else
    {
        state.setProperty (currentPresetId, name, nullptr);
        state.setProperty (presetModifiedId, false, nullptr);
    }
}

juce::File ProcessorPresetManager::chooseFileToSave()
{
    // When "New Preset" is already taken, the proposed name gets a bracketed number, counting up
    // from 2 until a free one is found.
    const PresetFileDialogs::Request request { saveDialogTitle,
                                               presetFolder.getNonexistentChildFile (newPresetPrefix, presetExtension, true),
                                               "*" + presetExtension };

    // Nothing of this manager is touched once the dialog is up.
    const auto dialogs = fileDialogs;
    return dialogs->chooseFileToSave (request);
}

ProcessorPresetManager::SaveResult ProcessorPresetManager::savePreset (juce::ValueTree::Listener* listenerToExclude, juce::File target)
{
    if (target == juce::File())
    {
        // Taken before the dialog opens, because it can only report the destruction of an object
        // that was alive when it was made.
        const juce::WeakReference<ProcessorPresetManager> self (this);
        target = chooseFileToSave();

        if (self == nullptr)
            return SaveResult::abandoned;

        // A cancel leaves the live state and the files as they were.
        if (target == juce::File())
            return SaveResult::cancelled;
    }

    const auto written = writePreset (listenerToExclude, target);

    if (written.failed())
    {
        fileDialogs->showFailure (saveFailureTitle, saveFailureMessage (target, written.getErrorMessage()));
        return SaveResult::notWritten;
    }

    return SaveResult::written;
}

juce::Result ProcessorPresetManager::writePreset (juce::ValueTree::Listener* listenerToExclude, const juce::File& target)
{
    // One lock spans naming, capture, writing and undoing, so a thread that waits for it cannot
    // meet a name whose save then fails. getStateInformation locks again inside; a CriticalSection
    // lets its owner re-enter.
    const juce::ScopedLock lock (processor.getStateLock());
    auto& state = valueTreeState->state;
    const PropertyBefore nameBefore (state, currentPresetId);
    const PropertyBefore flagBefore (state, presetModifiedId);

    // Named before the blob is taken, so every file carries its own name.
    setPresetProperties (target.getFileNameWithoutExtension(), listenerToExclude);

    juce::MemoryBlock blob;
    // Copying the parameter state first flushes pending parameter values into the tree, so
    // listeners can set the modified flag during this call.
    processor.getStateInformation (blob);

    const auto written = PresetFileWriter::write (target, blob);

    if (written.failed())
    {
        // A change that the box saw while the blob was taken still counts.
        const bool markedMeanwhile = static_cast<bool> (state[presetModifiedId]);
        // Restored only after the flag has been read, so a listener's reaction to the old name
        // coming back is not mistaken for a change made during the capture.
        nameBefore.restore (state, listenerToExclude);

        if (! markedMeanwhile)
            flagBefore.restore (state, listenerToExclude);
    }

    return written;
}

void ProcessorPresetManager::loadPreset (juce::File source, PresetBox* box)
{
    if (! source.exists())
    {
        const PresetFileDialogs::Request request { openDialogTitle, presetFolder, "*" + presetExtension };
        const juce::WeakReference<ProcessorPresetManager> self (this);
        const juce::Component::SafePointer<PresetBox> boxWatch (box);
        const auto dialogs = fileDialogs;
        const auto chosen = dialogs->chooseFileToOpen (request);

        // The load was made for the box; with the box or the whole plug-in gone
        // it is not wanted any more.
        if (self == nullptr || (box != nullptr && boxWatch == nullptr))
            return;

        if (chosen != juce::File())
            source = chosen;
    }

    // A folder opens for reading on some systems; it is no preset either way.
    if (! source.existsAsFile())
        return;

    juce::FileInputStream in (source);

    if (! in.openedOk())
        return;

    juce::MemoryBlock blob;

    // The processor takes the size as an int; anything larger is no preset.
    const bool fits = in.getTotalLength() <= std::numeric_limits<int>::max();

    if (fits)
    {
        // Each call appends to the block what it could read; a result of 0 means that the end is
        // reached or nothing more can be read.
        while (in.readIntoMemoryBlock (blob) > 0)
        {
        }
    }

    const juce::ScopedLock lock (processor.getStateLock());

    if (fits)
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    // Runs even when the file was too large or the processor refused it. It stays under the lock,
    // so no other holder can swap the tree between the restore and the binding.
    if (box != nullptr)
        box->bindToState();
}

void ProcessorPresetManager::loadPresetAt (int index, PresetBox* box)
{
    if (index == -1)
        return;

    juce::File file;

    // The unsigned comparison covers both ends: with three files, index 3 fails, and -2 becomes a
    // huge number and fails too. The file then stays empty, which makes loadPreset ask with the
    // open dialog.
    if (static_cast<unsigned> (index) < static_cast<unsigned> (presetFiles.size()))
        file = presetFiles.getReference (index);

    loadPreset (file, box);
}
