#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two modal file dialogs of the presets: where to save a preset and which
    preset file to open.

    The preset manager asks through this class so that tests can answer the
    dialogs (choose a file, cancel) without a person; a subclass replaces the
    native dialogs.
*/
class PresetFileDialogs
{
public:
    /** What a dialog shows. */
    struct Request
    {
        juce::String title;
        juce::File initialFileOrDirectory; ///< proposed file (save) or starting folder (open)
        juce::String filePatterns;
    };

    virtual ~PresetFileDialogs() = default;

    /** Asks modally for a file to save to, warning before an existing file is
        overwritten. Returns the chosen file, or an empty File when cancelled.
    */
    virtual juce::File chooseFileToSave (const Request& request);

    /** Asks modally for a file to open. Returns the chosen file, or an empty
        File when cancelled.
    */
    virtual juce::File chooseFileToOpen (const Request& request);
};
