// Renders the editor at half its design size, as the README shows it; the
// image goes to the build folder (BRAKMORA_EDITOR_SCREENSHOT).
#include "EditorFixture.h"

using namespace brakmora::test;

using EditorScreenshot = EditorTest;

TEST_F (EditorScreenshot, HalfScale)
{
    storeSizeRatio ("0.5");
    openEditor();
    showEditor();
    ASSERT_EQ (editor->getWidth(), 1280);
    ASSERT_EQ (editor->getHeight(), 750);

    // A little signal on the meters and a few knobs away from their defaults.
    processor->meterLevelLeft = 0.62f;
    processor->meterLevelRight = 0.55f;
    setParameter (*processor, "driveKnob", 0.55f);
    setParameter (*processor, "boostKnob", 2.0f);
    setParameter (*processor, "drymixKnob", 70.0f);
    setParameter (*processor, "linkOnOfFButton", 1.0f);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1280);
    ASSERT_EQ (image.getHeight(), 750);

    const juce::File out (BRAKMORA_EDITOR_SCREENSHOT);
    out.deleteFile();
    juce::FileOutputStream stream (out);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}
