#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dialogs of the presets: the two modal file dialogs (where to save a
    preset, which preset file to open) and the message that tells the user
    why a save failed.

    The preset manager asks through this class so that tests can answer the
    dialogs (choose a file, cancel) and read the messages without a person; a
    subclass replaces the native dialogs.
*/
class PresetFileDialogs
{
public:
    /** What a file dialog shows. */
    struct Request
    {
        juce::String title;
        juce::File initialFileOrDirectory; ///< proposed file (save) or starting folder (open)
        juce::String filePatterns;
    };

    virtual ~PresetFileDialogs() = default;

    /** Asks modally for a file to save to, warning before an existing file is
        overwritten. Returns the chosen file, or an empty File when cancelled.
        The message loop runs meanwhile, so anything may have been destroyed
        when this returns.
    */
    virtual juce::File chooseFileToSave (const Request& request);

    /** Asks modally for a file to open. Returns the chosen file, or an empty
        File when cancelled. As with the save dialog, anything may have been
        destroyed when this returns.
    */
    virtual juce::File chooseFileToOpen (const Request& request);

    /** Shows a warning in a message box on the message thread and returns at
        once: the host keeps running while the box is up.
    */
    virtual void showFailure (const juce::String& title, const juce::String& message);
};
