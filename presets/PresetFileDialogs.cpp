#include "PresetFileDialogs.h"

namespace
{
juce::FileChooser makeChooser (const PresetFileDialogs::Request& request)
{
    return juce::FileChooser (request.title, request.initialFileOrDirectory, request.filePatterns,
                              true,     // the system's own dialog
                              false,    // file packages are files
                              nullptr); // no parent component
}
} // namespace

juce::File PresetFileDialogs::chooseFileToSave (const Request& request)
{
    auto chooser = makeChooser (request);
    return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
}

juce::File PresetFileDialogs::chooseFileToOpen (const Request& request)
{
    auto chooser = makeChooser (request);
    return chooser.browseForFileToOpen (nullptr) ? chooser.getResult() : juce::File();
}

void PresetFileDialogs::showFailure (const juce::String& title, const juce::String& message)
{
    // Not tied to any component: the editor may close while the box is up.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK"),
                                  std::function<void (int)>());
}
