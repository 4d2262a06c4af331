#include "ProcessorPresetManager.h"
#include "PresetBox.h"
#include "processor/CorvaneAudioProcessor.h"

#include <limits>

namespace
{
const juce::String defaultPresetName ("Default");
const juce::String newPresetPrefix ("New Preset");
const juce::String saveDialogTitle ("Choose output file location...");
const juce::String openDialogTitle ("Choose preset...");
const juce::String temporarySuffix (".part");
constexpr size_t outputBufferBytes = 16384;

/** The blob goes to a hidden sibling first and replaces the target only when
    all of it was written, so a failed write keeps the old preset. The sibling
    does not carry the preset extension, so a leftover is never listed.
*/
bool replaceWithBlob (const juce::File& target, const juce::MemoryBlock& blob)
{
    // A folder in the target's place is never replaced, not even an empty one.
    if (target.isDirectory())
        return false;

    const auto parent = target.getParentDirectory();
    const juce::TemporaryFile temporary (target, parent.getNonexistentChildFile ("." + target.getFileName(), temporarySuffix, false));

    {
        juce::FileOutputStream out (temporary.getFile(), outputBufferBytes);

        if (! out.openedOk())
            return false;

        if (blob.getSize() > 0 && ! out.write (blob.getData(), blob.getSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A short write leaves no error status; the size tells.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (blob.getSize()))
        return false;

    return temporary.overwriteTargetFileWithTemporary();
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
    , fileDialogs (std::make_unique<PresetFileDialogs>())
{
    if (! presetFolder.exists())
        presetFolder.createDirectory();

    setPresetProperties (defaultPresetName, nullptr);
    createDefaultPreset();
}

ProcessorPresetManager::~ProcessorPresetManager() = default;

void ProcessorPresetManager::setFileDialogs (std::unique_ptr<PresetFileDialogs> newDialogs)
{
    jassert (newDialogs != nullptr);
    fileDialogs = std::move (newDialogs);
}

void ProcessorPresetManager::createDefaultPreset()
{
    const auto file = presetFolder.getChildFile (defaultPresetName + presetExtension);

    if (! file.existsAsFile())
        savePreset (nullptr, file);
}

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

ProcessorPresetManager::SaveResult ProcessorPresetManager::savePreset (juce::ValueTree::Listener* listenerToExclude, juce::File target)
{
    if (target == juce::File())
    {
        const PresetFileDialogs::Request request { saveDialogTitle,
                                                   presetFolder.getNonexistentChildFile (newPresetPrefix, presetExtension, true),
                                                   "*" + presetExtension };
        target = fileDialogs->chooseFileToSave (request);

        // A cancel leaves the live state and the files as they were.
        if (target == juce::File())
            return SaveResult::cancelled;
    }

    // Named before the blob is taken, so every file carries its own name.
    setPresetProperties (target.getFileNameWithoutExtension(), listenerToExclude);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    return replaceWithBlob (target, blob) ? SaveResult::written : SaveResult::notWritten;
}

void ProcessorPresetManager::loadPreset (juce::File source, PresetBox* box)
{
    if (! source.exists())
    {
        const PresetFileDialogs::Request request { openDialogTitle, presetFolder, "*" + presetExtension };
        const auto chosen = fileDialogs->chooseFileToOpen (request);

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
    if (in.getTotalLength() <= std::numeric_limits<int>::max())
    {
        while (in.readIntoMemoryBlock (blob) > 0)
        {
        }

        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    }

    if (box != nullptr)
        box->bindToState();
}

void ProcessorPresetManager::loadPresetAt (int index, PresetBox* box)
{
    if (index == -1)
        return;

    juce::File file;

    if (static_cast<unsigned> (index) < static_cast<unsigned> (presetFiles.size()))
        file = presetFiles.getReference (index);

    loadPreset (file, box);
}
