#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where the editor keeps its size, and how a stored size is read back.

    The settings live in JUCE's settings files for the application "Brakmora":
    the all-users file, or the user's own file when the all-users one cannot be
    written (JUCE's ApplicationProperties makes that choice).
*/
class EditorSettings
{
public:
    /** The one key of the settings file: editor width / design width. */
    static const juce::Identifier sizeRatioKey;

    /** The ratio with no (usable) stored value. */
    static constexpr double defaultSizeRatio = 0.35;

    /** The window's size limits as ratios: 640 x 375 to 2560 x 1500. */
    static constexpr double minimumSizeRatio = 0.25;
    static constexpr double maximumSizeRatio = 1.0;

    /** The storage options the editor hands to ApplicationProperties. */
    static juce::PropertiesFile::Options makeOptions();

    /** The stored ratio made safe to open a window with: the default when the
        key is missing or its text is not a number, else held to the size limits
        (infinities included).
    */
    static double readSizeRatio (const juce::PropertySet& settings);

    /** The same rule applied to the stored text itself. */
    static double sizeRatioFromText (const juce::String& text);

    /** For tests only: keeps both settings files in this folder instead of the
        system's (on Linux the all-users file would go to /var). An empty File
        goes back to the system's folders. Message thread only.
    */
    static void useFolderForTests (const juce::File& folder);

private:
    EditorSettings() = delete;
};
