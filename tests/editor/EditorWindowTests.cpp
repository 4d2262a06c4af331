/*
 * Opens real editors through the fixture and checks their size, layout, stacking, background and
 * stored ratio against a design space of 2560 x 1500. A test either puts a ratio in the settings
 * file before opening or resizes the open editor. It then reads the outcome from the editor, from
 * its in-memory settings or, after closing, from the file. The order matters because the editor
 * takes its size from the stored ratio on opening and writes its own ratio back to the same
 * settings.
 */
#include "EditorFixture.h"

#include <BinaryData.h>

using namespace brakmora::test;

namespace
{
// Each rectangle is x, y, width, height in design pixels, before scaling. The entries follow the
// order of EditorInspector::childrenInZOrder(), because the layout test pairs the two lists by
// index.
const std::pair<const char*, juce::Rectangle<int>> designLayout[] = {
    { "driveKnob", { 1149, 512, 259, 263 } },
    { "intrimKnob", { 2040, 339, 218, 214 } },
    { "outtrimKnob", { 2044, 695, 216, 217 } },
    { "drymixKnob", { 2043, 1055, 219, 203 } },
    { "lpKnob", { 748, 1137, 176, 174 } },
    { "hpKnob", { 736, 937, 190, 181 } },
    { "boostKnob", { 1075, 934, 424, 451 } },
    { "presetBox", { 954, 20, 500, 110 } },
    { "saveButton", { 1657, 39, 70, 140 } },
    { "deleteButton", { 1729, 39, 70, 140 } },
    { "previousPresetButton", { 1491, 39, 70, 140 } },
    { "nextPresetButton", { 1546, 39, 70, 140 } },
    { "vuMeterLeft", { 775, 340, 51, 403 } },
    { "vuMeterRight", { 854, 340, 51, 403 } },
    { "linkOnOfFButton", { 1220, 273, 128, 124 } },
    { "ultraXButton", { 1571, 1201, 135, 131 } },
    { "powerButton", { 254, 1174, 128, 116 } },
};
} // namespace

using EditorWindow = EditorTest;

// The size takes two openings to settle. With nothing stored, 0.35 gives 896 x 525, and 896 / 2560
// as a float widened to double is 0.3499999940395355. That ratio gives about 895.99998 x
// 524.99999, which is cut down to 895 x 524. Now 895 / 2560 is exactly 0.349609375, which gives
// 895 x 524 again, so the third opening changes nothing.
TEST_F (EditorWindow, FirstOpeningsSettleAt895By524)
{
    ASSERT_FALSE (settingsFile().exists());

    openEditor();
    EXPECT_EQ (editor->getWidth(), 896);
    EXPECT_EQ (editor->getHeight(), 525);
    EXPECT_TRUE (settingsFile().existsAsFile()) << "the all-users file is written at once";
    closeEditor();
    EXPECT_EQ (storedSizeRatio().getDoubleValue(), static_cast<double> (896.0f / 2560.0f));
    EXPECT_EQ (storedSizeRatio().getDoubleValue(), 0.3499999940395355);

    // 2560 x 0.3499999940395355 lies just below 896.
    openEditor();
    EXPECT_EQ (editor->getWidth(), 895);
    EXPECT_EQ (editor->getHeight(), 524);
    closeEditor();
    EXPECT_EQ (storedSizeRatio().getDoubleValue(), 0.349609375);

    openEditor();
    EXPECT_EQ (editor->getWidth(), 895);
    EXPECT_EQ (editor->getHeight(), 524);
}

TEST_F (EditorWindow, StoredRatioSetsTheSizeWithinTheLimits)
{
    struct Case
    {
        const char* stored;
        int width, height;
    };

    // Ratios outside 0.25..1.0 open at the nearer limit: "0.2" would be 512 wide but opens at 640
    // x 375. Text that is not a number opens at the default 0.35, hence 896 x 525.
    const Case cases[] = {
        { "1.0", 2560, 1500 }, { "0.25", 640, 375 }, { "0.5", 1280, 750 },
        { "0.2", 640, 375 },   { "-1", 640, 375 },   { "0", 640, 375 },
        { "3.5", 2560, 1500 }, { "inf", 2560, 1500 }, { "nan", 896, 525 },
        { "wide", 896, 525 },
    };

    for (const auto& c : cases)
    {
        storeSizeRatio (c.stored);
        openEditor();
        EXPECT_EQ (editor->getWidth(), c.width) << "stored " << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << "stored " << c.stored;
        // Closed before the next ratio is stored, because this editor writes to the same file.
        closeEditor();
    }
}

TEST_F (EditorWindow, EveryChildKeepsItsDesignBoundsUnderOneScale)
{
    for (const char* stored : { "0.5", "1.0" })
    {
        storeSizeRatio (stored);
        openEditor();
        const float ratio = static_cast<float> (editor->getWidth()) / 2560.0f;
        const auto children = inspect().childrenInZOrder();

        // An ASSERT, as the loop below indexes designLayout by the number of children.
        ASSERT_EQ (std::size (designLayout), children.size());
        for (size_t i = 0; i < children.size(); ++i)
        {
            const auto& [name, child] = children[i];
            ASSERT_EQ (name, designLayout[i].first);
            // Children keep their design bounds at any window size, and the transform alone scales
            // them. The area in the parent is rounded outwards: at 0.5, driveKnob's { 1149, 512,
            // 259, 263 } becomes 574.5, 256, 129.5, 131.5 and so covers { 574, 256, 130, 132 }.
            EXPECT_EQ (child->getBounds(), designLayout[i].second) << name;
            EXPECT_TRUE (child->getTransform() == juce::AffineTransform::scale (ratio)) << name;
            EXPECT_EQ (child->getBoundsInParent(), designLayout[i].second.toFloat().transformedBy (juce::AffineTransform::scale (ratio)).getSmallestIntegerContainer()) << name;
            EXPECT_TRUE (child->isVisible()) << name;
        }
        closeEditor();
    }
}

TEST_F (EditorWindow, ChildOrderPutsTheCornerResizerOnTop)
{
    storeSizeRatio ("0.5");
    openEditor();
    const auto expected = inspect().childrenInZOrder();

    // The one extra child is the corner resizer, which has to come last to lie above the others
    // and receive the mouse.
    ASSERT_EQ (editor->getNumChildComponents(), static_cast<int> (expected.size()) + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (editor->getChildComponent (static_cast<int> (i)), expected[i].second) << expected[i].first;

    auto* corner = editor->getChildComponent (editor->getNumChildComponents() - 1);
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (corner), nullptr);
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (1280 - 18, 750 - 18, 18, 18));
    EXPECT_TRUE (editor->isResizable());
}

// previousPresetButton spans x 1491 to 1561 and nextPresetButton starts at 1546, so x 1550 lies in
// both and the child added later, being on top, gets the click. x 1500 lies in
// previousPresetButton alone.
TEST_F (EditorWindow, OverlapBetweenPreviousAndNextGoesToNext)
{
    storeSizeRatio ("0.5");
    openEditor();
    showEditor();

    int previousClicks = 0, nextClicks = 0;
    // Assigning onClick replaces any callback set before, so these clicks do no more than count.
    inspect().button ("previousPresetButton").onClick = [&] { ++previousClicks; };
    inspect().button ("nextPresetButton").onClick = [&] { ++nextClicks; };

    const auto point = onEditor ({ 1550.0f, 60.0f });
    EXPECT_EQ (editor->getComponentAt (point.roundToInt()), &inspect().button ("nextPresetButton"));

    mouse->click (point);
    EXPECT_EQ (nextClicks, 1);
    EXPECT_EQ (previousClicks, 0);

    // Lets the double-click time pass, so that the next press counts as a separate click.
    mouse->leave();
    mouse->click (onEditor ({ 1500.0f, 60.0f }));
    EXPECT_EQ (previousClicks, 1);
    EXPECT_EQ (nextClicks, 1);
}

TEST_F (EditorWindow, ResizingKeepsTheAspectAndLimitsAndStoresTheRatio)
{
    openEditor();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 1.7066666666666668);
    EXPECT_EQ (constrainer->getMinimumWidth(), 640);
    EXPECT_EQ (constrainer->getMinimumHeight(), 375);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2560);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1500);

    // Drags of the bottom-right corner, as the resizer makes them.
    for (const auto& [width, height] : { std::pair { 1280, 900 }, std::pair { 1000, 500 }, std::pair { 300, 200 }, std::pair { 4000, 1600 } })
    {
        editor->setBoundsConstrained ({ 0, 0, width, height });
        const int w = editor->getWidth(), h = editor->getHeight();
        // Whole pixels cannot always hit the ratio exactly. At 640 x 375, one pixel of height
        // shifts it by about 0.0046, which is just within the tolerance.
        EXPECT_NEAR (static_cast<double> (w) / h, 2560.0 / 1500.0, 0.005) << width << " x " << height;
        EXPECT_GE (w, 640);
        EXPECT_GE (h, 375);
        EXPECT_LE (w, 2560);
        EXPECT_LE (h, 1500);
        // Read from the open editor's settings in memory, so no save is needed first. The expected
        // value is divided as float and then widened, because a division in double could differ in
        // the last digits.
        EXPECT_EQ (inspect().settings().getCommonSettings (true)->getDoubleValue ("sizeRatio"),
                   static_cast<double> (static_cast<float> (w) / 2560.0f));
    }

    editor->setBoundsConstrained ({ 0, 0, 300, 200 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 640, 375));
    editor->setBoundsConstrained ({ 0, 0, 4000, 1600 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 2560, 1500));
}

TEST_F (EditorWindow, RatioComesFromTheWidthAloneAndTheBackgroundFillsTheWindow)
{
    openEditor();
    // setSize bypasses the constrainer, so the window can leave the fixed aspect. The width gives
    // 1000 / 2560 = 0.390625, while the height would give 0.4, which shows which side is used. The
    // quotient is exact in a float, so the comparisons can be exact too.
    editor->setSize (1000, 600);

    const float ratio = 0.390625f;
    for (const auto& [name, child] : inspect().childrenInZOrder())
        EXPECT_TRUE (child->getTransform() == juce::AffineTransform::scale (ratio)) << name;
    EXPECT_EQ (inspect().settings().getCommonSettings (true)->getDoubleValue ("sizeRatio"), 0.390625);

    // The image starts out transparent and paint() draws no children, so alpha shows how far the
    // background itself reaches.
    juce::Image image (juce::Image::ARGB, 1000, 600, true);
    {
        juce::Graphics g (image);
        editor->paint (g);
    }
    // Edge pixels of the resampled image fall a hair short of opaque.
    for (const auto& p : { juce::Point<int> { 0, 0 }, { 999, 0 }, { 0, 599 }, { 999, 599 } })
        EXPECT_GE (image.getPixelAt (p.x, p.y).getAlpha(), 250) << p.toString();
    EXPECT_EQ (image.getPixelAt (500, 300).getAlpha(), 255);
}

TEST_F (EditorWindow, BackgroundShowsOnlyItsTopLeft2548By1476)
{
    openEditor();
    // Also off the fixed aspect, which setSize permits. The last 12 columns and 24 rows of the
    // 2560 x 1500 image stay out of view.
    editor->setSize (2548, 1476); // the source at its own size: an exact copy

    juce::Image image (juce::Image::ARGB, 2548, 1476, true);
    {
        juce::Graphics g (image);
        editor->paint (g);
    }

    const auto background = juce::ImageCache::getFromMemory (BinaryData::MorduBack_png, BinaryData::MorduBack_pngSize);
    ASSERT_EQ (background.getWidth(), 2560);
    ASSERT_EQ (background.getHeight(), 1500);
    EXPECT_TRUE (samePixels (image, background, { 0, 0, 2548, 1476 }));
}

TEST_F (EditorWindow, SettingsThatCannotBeWrittenStillOpenTheEditor)
{
    // A file where the settings folder should be: neither file can be saved.
    settingsFolder.getParentDirectory().createDirectory();
    // The parent folder has to exist before this file can be created in it.
    ASSERT_TRUE (settingsFolder.replaceWithText ("in the way"));

    for (int opening = 0; opening < 2; ++opening)
    {
        openEditor();
        // The second opening gives 896 again, not 895 as after a successful save, because no ratio
        // was kept.
        EXPECT_EQ (editor->getWidth(), 896);
        EXPECT_EQ (editor->getHeight(), 525);
        closeEditor();
    }
    EXPECT_TRUE (settingsFolder.existsAsFile());
}

// getActiveEditor() returns null after closing because closeEditor() calls editorBeingDeleted()
// before it destroys the editor. The editor opened last is left to TearDown().
TEST_F (EditorWindow, ClosingLeavesTheProcessorWithoutAnEditor)
{
    openEditor();
    showEditor();
    EXPECT_EQ (processor->getActiveEditor(), editor.get());
    closeEditor();
    EXPECT_EQ (processor->getActiveEditor(), nullptr);

    // And again: each opening builds a new window.
    openEditor();
    EXPECT_EQ (processor->getActiveEditor(), editor.get());
}
