#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class ProcessorPresetManager;

/** The editor's preset chooser: a combo box whose menu lists the preset folder
    (sub-folders as sub-menus first, then the level's preset files sorted by
    name), loads the picked preset through the preset manager, shows the
    current preset's name (with "*" appended when the list is rebuilt while the
    state is marked modified) and offers save, delete, previous and next.

    It listens to the parameter state tree and marks the preset modified when
    anything else in the tree changes. It lives on the message thread; changes
    that reach it from other threads are carried over to the message thread.
    Whatever binds it to the tree, unbinds it or changes the tree holds the
    processor's state lock, so a host's state call never meets it half done.
*/
class PresetBox : public juce::ComboBox,
                  public juce::ValueTree::Listener
{
public:
    /** Folder levels below the preset folder that the listing descends into. */
    static constexpr int maxFolderDepth = 16;

    explicit PresetBox (ProcessorPresetManager& presetManager);
    ~PresetBox() override;

    /** Saves the current state through the save dialog, lists the folder again
        and selects the saved file's item. A cancelled dialog changes nothing; a
        save that is not written changes nothing either (the user is told why).
        When the box is destroyed while the dialog is open, the chosen file is
        still written as long as the processor lives.
    */
    void savePreset();

    /** Deletes the selected preset's file at once, clears the current name and
        the modified flag and lists the folder again.
    */
    void deletePreset();

    /** Selects the previous item (the last one from the first or from none). */
    void previousPreset();

    /** Selects the next item (the first one from the last or from none). */
    void nextPreset();

    /** Binds the shown name and the modified flag to the live state tree. */
    void bindToState();

    /** Lists the preset folder into the menu and the manager's presetFiles and
        selects the current preset's name silently; when something was shown
        before, the change handler then runs for the new selection.
    */
    void refreshPresetList();

    /** Adds a folder's sub-folders (as sub-menus) and then its preset files
        (sorted) to menu, appending each file to the manager's presetFiles.
    */
    void addPresetsToMenu (juce::PopupMenu& menu, const juce::File& folder);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** A host restore replaces the state tree; the box follows it. */
    void valueTreeRedirected (juce::ValueTree& tree) override;

private:
    friend struct PresetBoxInspector; // tests look at the bound values

    ProcessorPresetManager& presetManager;
    bool isLoadingPreset = false;
    int nextItemId = 1;
    juce::File presetFolder;
    juce::String presetExtension;
    juce::Value presetModified;
    juce::Value currentPresetName;

    /** Runs a callback on the message thread after a trigger from any thread;
        nothing runs once it is destroyed.
    */
    struct MessageThreadCall final : private juce::AsyncUpdater
    {
        explicit MessageThreadCall (std::function<void()> f) : callback (std::move (f)) {}
        ~MessageThreadCall() override { cancelPendingUpdate(); }
        void trigger() { triggerAsyncUpdate(); }

    private:
        void handleAsyncUpdate() override { callback(); }
        std::function<void()> callback;
    };

    std::atomic<bool> rebindPending { false };
    std::atomic<bool> markModifiedPending { false };
    MessageThreadCall messageThreadWork;

    juce::CriticalSection& stateLock() const;
    void bindValues();
    void rebuildList (juce::NotificationType whenCleared);
    void showSavedPreset (const juce::File& saved);
    void handleChange();
    void doMessageThreadWork();
    void markModified();
    void addFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int depth, juce::StringArray& visitedFolders);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
