/*
 * Checks how a stored size ratio becomes a usable number and which file the settings options lead
 * to. The first two tests work on plain text and in-memory property sets. The last one changes the
 * folder override that other tests rely on, so it has to put it back before it ends.
 */
#include "EditorTestSupport.h"

using namespace brakmora::test;

TEST (EditorSettings, StoredTextIsReadAsASafeRatio)
{
    struct Case
    {
        const char* text;
        double expected;
    };

    // Text that reads as a number is clamped to 0.25..1.0, and other text gives the default 0.35.
    // So "inf" ends at 1.0 but "nan" at 0.35, and "0.5px" is refused as a whole instead of being
    // read as 0.5.
    const Case cases[] = {
        { "", 0.35 },                                      // missing
        { "0.3499999940395355", 0.3499999940395355 },      // as the editor stores it
        { "0.5", 0.5 },
        { "  0.75 ", 0.75 },
        { "0.25", 0.25 },
        { "1", 1.0 },
        { "0.2", 0.25 },                                   // below the minimum
        { "0", 0.25 },
        { "-3", 0.25 },
        { "7.5", 1.0 },                                    // above the maximum
        { "1e300", 1.0 },
        { "inf", 1.0 },
        { "-inf", 0.25 },
        { "nan", 0.35 },                                   // not a number
        { "big", 0.35 },
        { "-", 0.35 },
        { "0.5px", 0.35 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditorSettings::sizeRatioFromText (c.text), c.expected) << "stored text \"" << c.text << "\"";
}

TEST (EditorSettings, ReadsThroughTheFallbackSet)
{
    // user keeps a pointer to allUsers, so allUsers is declared first and destroyed last.
    juce::PropertySet allUsers, user;
    user.setFallbackPropertySet (&allUsers);

    EXPECT_EQ (EditorSettings::readSizeRatio (user), 0.35);

    allUsers.setValue ("sizeRatio", 0.5);
    EXPECT_EQ (EditorSettings::readSizeRatio (user), 0.5);

    // The set's own value wins over the fallback's 0.5, which is still there.
    user.setValue ("sizeRatio", 0.75);
    EXPECT_EQ (EditorSettings::readSizeRatio (user), 0.75);
}

TEST (EditorSettings, OptionsNameTheApplicationsAllUsersFile)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // A default File drops the override, so the options show the application's own paths.
    EditorSettings::useFolderForTests ({});

    // Only the options are built here: nothing is opened or written.
    auto options = EditorSettings::makeOptions();
    EXPECT_EQ (options.applicationName, "Brakmora");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.folderName, "");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_TRUE (options.commonToAllUsers);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.processLock, nullptr);

    EXPECT_EQ (options.getDefaultFile().getFullPathName(), "/var/.Brakmora/Brakmora.settings");
    options.commonToAllUsers = false;
    EXPECT_EQ (options.getDefaultFile(), home.getChildFile (".Brakmora/Brakmora.settings"));

    const auto folder = home.getChildFile ("elsewhere");
    EditorSettings::useFolderForTests (folder);
    options = EditorSettings::makeOptions();
    // With an override, both values of commonToAllUsers lead to the same file.
    EXPECT_EQ (options.getDefaultFile(), folder.getChildFile ("Brakmora.settings"));
    options.commonToAllUsers = false;
    EXPECT_EQ (options.getDefaultFile(), folder.getChildFile ("Brakmora.settings"));

    // Back to the folder the test environment chose. The checks above are EXPECTs, which carry on
    // after a failure, so this line is still reached.
    EditorSettings::useFolderForTests (home.getChildFile ("editor-settings").getChildFile ("default"));
}
