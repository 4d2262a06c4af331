#include "EditorSettings.h"

#include <cmath>

namespace
{
const juce::String applicationName { "Brakmora" };
const juce::String filenameSuffix { "settings" };
const juce::String macLibrarySubFolder { "Application Support" };

juce::File& testFolder()
{
    static juce::File folder;
    return folder;
}
} // namespace

const juce::Identifier EditorSettings::sizeRatioKey { "sizeRatio" };

juce::PropertiesFile::Options EditorSettings::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = filenameSuffix;
    options.osxLibrarySubFolder = macLibrarySubFolder;
    options.commonToAllUsers = true;

    // An absolute folder name replaces the system folder for both files.
    if (testFolder() != juce::File())
        options.folderName = testFolder().getFullPathName();

    return options;
}

double EditorSettings::readSizeRatio (const juce::PropertySet& settings)
{
    // getValue also consults the fallback set: the user's file falls back to
    // the all-users one.
    return sizeRatioFromText (settings.getValue (sizeRatioKey.toString()));
}

double EditorSettings::sizeRatioFromText (const juce::String& text)
{
    auto start = text.getCharPointer().findEndOfWhitespace();
    auto end = start;
    const auto value = juce::CharacterFunctions::readDoubleValue (end);

    // Nothing read, a sign without digits, or something left after the
    // number: not a number at all.
    const bool readSomething = end != start && (text.containsAnyOf ("0123456789") || std::isinf (value));

    if (! readSomething || ! end.findEndOfWhitespace().isEmpty() || std::isnan (value))
        return defaultSizeRatio;

    return juce::jlimit (minimumSizeRatio, maximumSizeRatio, value);
}

void EditorSettings::useFolderForTests (const juce::File& folder)
{
    testFolder() = folder;
}
