#pragma once

#include "PresetFileDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class CorvaneAudioProcessor;
class PresetBox;

/** Keeps the plug-in's presets: files in the preset folder that hold exactly
    the processor's state blob, the "Default" preset, and the two properties on
    the parameter state tree that name the current preset and mark it modified.

    The processor owns one manager for its whole life; the editor's PresetBox
    lists the folder into presetFiles and calls the manager to save and load.
    Everything but the construction runs on the message thread, and every
    change of the state tree holds the processor's state lock.

    The file dialogs are modal and the host keeps running while one is open:
    it may close the editor or remove the plug-in meanwhile. When a dialog
    returns and the manager is gone, nothing more happens.
*/
class ProcessorPresetManager
{
public:
    /** How a save ended. */
    enum class SaveResult
    {
        written,    ///< the target holds the new preset
        notWritten, ///< the target could not be written; an old file there and the state are kept
        cancelled,  ///< the save dialog was cancelled; nothing was changed
        abandoned   ///< the manager went away while the save dialog was open; nothing was written
    };

    /** Creates the preset folder when it is missing, names the current preset
        "Default" (not modified) and writes the default preset when its file is
        missing. Called by the processor's constructor, with its parameter state
        already made.
    */
    ProcessorPresetManager (CorvaneAudioProcessor& processor,
                            juce::AudioProcessorValueTreeState* valueTreeState,
                            juce::File presetFolder,
                            juce::String presetExtension);

    ~ProcessorPresetManager();

    /** Saves the current state into target, or into a file chosen with the save
        dialog when target is empty. Before the blob is taken, the state names
        the preset after the file and clears its modified flag; listenerToExclude
        (may be null) is not told of these two changes. A save that is not
        written leaves the two properties as they were and tells the user why
        in a message box.
    */
    SaveResult savePreset (juce::ValueTree::Listener* listenerToExclude, juce::File target);

    /** Asks with the save dialog where to save; an empty File when cancelled.
        The manager may be gone when this returns (see the class notes).
    */
    juce::File chooseFileToSave();

    /** Loads a preset file into the processor, through the open dialog when the
        file does not exist; then rebinds box (may be null) to the live state.
        When box or the manager is gone once the dialog returns, nothing is read.
    */
    void loadPreset (juce::File source, PresetBox* box);

    /** Loads the preset of box item index (from presetFiles); -1 does nothing,
        an index outside the list opens the open dialog.
    */
    void loadPresetAt (int index, PresetBox* box);

    /** Writes the "Default" preset from the current state unless its file
        exists; a failure is not reported.
    */
    void createDefaultPreset();

    /** Replaces the dialogs (tests answer them without a person). */
    void setFileDialogs (std::unique_ptr<PresetFileDialogs> newDialogs);

    //==============================================================================
    // Shared with PresetBox, which lists the folder and rebuilds presetFiles.

    CorvaneAudioProcessor& processor;
    juce::AudioProcessorValueTreeState* const valueTreeState;
    const juce::Identifier presetModifiedId { "Preset_Has_Been_Modified" };
    const juce::Identifier currentPresetId { "Current_Selected_Preset" };

    /** One file per preset item of the box, in item-index order. */
    juce::Array<juce::File> presetFiles;

    const juce::File presetFolder;
    const juce::String presetExtension; ///< with its leading dot

private:
    // Shared, so a dialog object outlives a manager destroyed while it is open.
    std::shared_ptr<PresetFileDialogs> fileDialogs;

    juce::Result writePreset (juce::ValueTree::Listener* listenerToExclude, const juce::File& target);
    void setPresetProperties (const juce::String& name, juce::ValueTree::Listener* listenerToExclude);

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorPresetManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorPresetManager)
};
