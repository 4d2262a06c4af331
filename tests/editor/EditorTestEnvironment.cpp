// Before any editor test runs, the settings go to a folder inside the
// temporary HOME: as root, the all-users file would otherwise land in /var.
#include "EditorTestSupport.h"

namespace
{
struct SettingsInTemporaryHome : ::testing::Environment
{
    void SetUp() override
    {
        EditorSettings::useFolderForTests (
            juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("editor-settings").getChildFile ("default"));
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new SettingsInTemporaryHome);
} // namespace
