/*
 * Calls the preset menu's look-and-feel methods directly and checks the colours, font, popup
 * options and pixels they produce. Menu rows are described by a Row and painted by drawRow onto a
 * transparent image, so alpha 0 means that nothing was drawn there. The pixel helpers then ask
 * whether an area was touched and whether its visible pixels have one colour. Several tests
 * compare two rows that differ in one flag, which isolates what that flag adds.
 */
#include "EditorTestSupport.h"

#include "editor/PresetLookAndFeel.h"

#include <BinaryData.h>

using namespace brakmora::test;

namespace
{
const juce::Colour menuBackground { 138, 130, 110 };
const juce::Colour highlightFill { 57, 55, 48 };
constexpr int rowWidth = 200, rowHeight = 22;

// Filled by position in the tests, as in { false, true, true } for an active, highlighted row.
// Reordering the members would change the meaning of those lists without a compile error.
struct Row
{
    bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
    juce::String text = "Lead";
    int width = rowWidth, height = rowHeight;
};

juce::Image drawRow (PresetLookAndFeel& look, const Row& row)
{
    juce::Image image (juce::Image::ARGB, row.width, row.height, true);
    juce::Graphics g (image);
    // The empty shortcut text, null icon and null text colour leave the row's own text, tick and
    // arrow as the content to test.
    look.drawPopupMenuItem (g, { 0, 0, row.width, row.height }, row.separator, row.active, row.highlighted, row.ticked,
                            row.subMenu, row.text, {}, nullptr, nullptr);
    return image;
}

/** Every drawn pixel of the area, unpremultiplied, is this colour (ignoring alpha). */
bool drawnPixelsAre (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int& drawn)
{
    // Set to 0 here and counted up to the first mismatch. An area with nothing visible also
    // returns true, so callers check the count as well.
    drawn = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // At low alpha, turning premultiplied channels back into full colours rounds too
            // coarsely for a tolerance of 3, so faint edge pixels are skipped.
            if (c.getAlpha() < 64)
                continue;
            ++drawn;
            if (std::abs (c.getRed() - colour.getRed()) > 3 || std::abs (c.getGreen() - colour.getGreen()) > 3
                || std::abs (c.getBlue() - colour.getBlue()) > 3)
                return false;
        }
    return true;
}

bool anythingDrawn (const juce::Image& image, juce::Rectangle<int> area)
{
    return ! fullyTransparent (image.getClippedImage (area));
}
} // namespace

TEST (PresetLook, StoresTransparentBoxAndOpaqueMenuColours)
{
    PresetLookAndFeel look;
    EXPECT_EQ (look.findColour (juce::ComboBox::outlineColourId).getARGB(), 0u);
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0u);
    // This stored colour is not the one painted: the menu background test below expects { 138,
    // 130, 110 }.
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (62, 64, 66));

    // Left at LookAndFeel_V4's dark scheme.
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), juce::Colours::white);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
}

TEST (PresetLook, BoxTextUsesTheEmbeddedTypefaceAtForty)
{
    PresetLookAndFeel look;
    juce::ComboBox box;
    const auto font = look.getComboBoxFont (box);

    const auto embedded = juce::Typeface::createSystemTypefaceFor (BinaryData::VogieSemiBoldExpanded_ttf,
                                                                   static_cast<size_t> (BinaryData::VogieSemiBoldExpanded_ttfSize));
    ASSERT_NE (embedded, nullptr);
    EXPECT_EQ (font.getTypefaceName(), embedded->getName());
    // Guards against a silent fallback, where a font that failed to load would be replaced by the
    // default typeface.
    EXPECT_NE (font.getTypefaceName(), juce::Font().getTypefacePtr()->getName());
    EXPECT_FLOAT_EQ (font.getHeight(), 40.0f);
    // The shared font comes at 14, so the box height of 40 has to be set by getComboBoxFont
    // itself.
    EXPECT_FLOAT_EQ (PresetLookAndFeel::makeEmbeddedFont().getHeight(), 14.0f);
}

TEST (PresetLook, PopupOpensWideAndRightOfTheBoxWhateverTheScale)
{
    PresetLookAndFeel look;
    juce::Component window;
    window.setBounds (300, 200, 1280, 750);
    juce::ComboBox box;
    window.addAndMakeVisible (box);
    box.setBounds (954, 20, 500, 110);
    box.setTransform (juce::AffineTransform::scale (0.5f));
    juce::Label label;

    const auto screen = box.getScreenBounds();
    // Halving { 954, 20, 500, 110 } gives { 477, 10, 250, 55 }, which is then moved by the
    // window's position. The popup test is about how this scaled area is used.
    ASSERT_EQ (screen, juce::Rectangle<int> (300 + 477, 200 + 10, 250, 55));

    const auto options = look.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getMinimumWidth(), 800);
    // Here that is { 827, 210, 500, 55 }. The offset of 50 and the width of 500 are not halved,
    // while the position and height come from the scaled box.
    EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (screen.getX() + 50, screen.getY(), 500, screen.getHeight()));
    // Placement rests on the screen rectangle, with no component attached. The zeros below are the
    // unset values of PopupMenu::Options.
    EXPECT_EQ (options.getTargetComponent(), nullptr);
    EXPECT_EQ (options.getStandardItemHeight(), 0);
    EXPECT_EQ (options.getMaximumNumColumns(), 0);
}

TEST (PresetLook, MenuBackgroundIsOneFlatFillWithoutOutline)
{
    PresetLookAndFeel look;
    juce::Image image (juce::Image::ARGB, 30, 20, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 30, 20);
    }

    // The zero-corner path fill leaves the far edge a hair short of opaque.
    for (const auto& p : { juce::Point<int> { 0, 0 }, { 29, 0 }, { 0, 19 }, { 29, 19 }, { 15, 10 } })
    {
        const auto c = image.getPixelAt (p.x, p.y);
        EXPECT_GE (c.getAlpha(), 250) << p.toString();
        EXPECT_NEAR (c.getRed(), menuBackground.getRed(), 2) << p.toString();
        EXPECT_NEAR (c.getGreen(), menuBackground.getGreen(), 2) << p.toString();
        EXPECT_NEAR (c.getBlue(), menuBackground.getBlue(), 2) << p.toString();
    }
    EXPECT_EQ (image.getPixelAt (15, 10), menuBackground);
}

TEST (PresetLook, HighlightIsAFixedFillOnlyForActiveRows)
{
    PresetLookAndFeel look;

    const auto highlighted = drawRow (look, { false, true, true });
    // With a one-pixel inset the fill covers x 1 to 198 and y 1 to 20, so these two points are its
    // opposite corners.
    EXPECT_EQ (highlighted.getPixelAt (1, 1), highlightFill);
    EXPECT_EQ (highlighted.getPixelAt (rowWidth - 2, rowHeight - 2), highlightFill);
    EXPECT_EQ (highlighted.getPixelAt (0, 0).getAlpha(), 0); // the row is inset by one

    // Highlighted but inactive, or not highlighted: no fill, white text.
    for (const bool active : { false, true })
    {
        // Active and highlighted are opposites here, which gives the two cases of one flag without
        // the other.
        const auto plain = drawRow (look, { false, active, ! active });
        EXPECT_EQ (plain.getPixelAt (1, 1).getAlpha(), 0);
        int drawn = 0;
        EXPECT_TRUE (drawnPixelsAre (plain, { 0, 0, rowWidth, rowHeight }, juce::Colours::white, drawn)) << "active " << active;
        // Without a minimum count, the colour check above would also pass on an empty row.
        EXPECT_GT (drawn, 10) << "the text is drawn";
    }
}

TEST (PresetLook, TickSitsInItsColumnAndTheTextDoesNotMove)
{
    PresetLookAndFeel look;
    const auto plain = drawRow (look, {});
    const auto ticked = drawRow (look, { false, true, false, true });

    // Row inset 1, side inset min (5, 200 / 20), then the 12-pixel icon column.
    const juce::Rectangle<int> iconColumn { 6, 0, 12, rowHeight };
    const juce::Rectangle<int> textArea { 18, 0, rowWidth - 18, rowHeight };

    // The column is kept free on unticked rows too, which is why the text does not shift when a
    // tick appears.
    EXPECT_FALSE (anythingDrawn (plain, iconColumn));
    EXPECT_TRUE (anythingDrawn (ticked, iconColumn));
    EXPECT_FALSE (anythingDrawn (ticked, { 0, 0, 6, rowHeight }));
    EXPECT_TRUE (samePixels (ticked.getClippedImage (textArea), plain, textArea));
}

TEST (PresetLook, SubMenuRowsShowAnArrowAtTheRightEdge)
{
    PresetLookAndFeel look;
    // Covers x 180 to 199. The short label at the left does not reach it, so whatever is drawn
    // there belongs to the arrow.
    const juce::Rectangle<int> rightEdge { rowWidth - 20, 0, 20, rowHeight };

    EXPECT_FALSE (anythingDrawn (drawRow (look, {}), rightEdge));

    const auto folder = drawRow (look, { false, true, false, false, true, "Bass" });
    int drawn = 0;
    EXPECT_TRUE (drawnPixelsAre (folder, rightEdge, juce::Colours::white, drawn));
    EXPECT_GT (drawn, 3);
}

TEST (PresetLook, SeparatorIsOneFaintLineInsetByFive)
{
    PresetLookAndFeel look;
    constexpr int height = 10;
    const auto image = drawRow (look, { true, true, false, false, false, {}, rowWidth, height });
    // A height of 10 gives 4.5, right between two rows, so the row is found with juce::roundToInt
    // and not written as a literal.
    const int lineY = juce::roundToInt (height * 0.5f - 0.5f);

    for (int y = 0; y < height; ++y)
    {
        const auto middle = image.getPixelAt (rowWidth / 2, y);
        if (y == lineY)
        {
            EXPECT_NEAR (middle.getAlpha(), 77, 2); // white at 0.3
            // The line covers x 5 to 194 inclusive. Its ends are checked from both sides, drawn at
            // 5 and 194 and clear at 4 and 195.
            EXPECT_NE (image.getPixelAt (5, y).getAlpha(), 0);
            EXPECT_NE (image.getPixelAt (rowWidth - 6, y).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (4, y).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (rowWidth - 5, y).getAlpha(), 0);
        }
        else
        {
            EXPECT_EQ (middle.getAlpha(), 0) << "row " << y;
        }
    }
}

TEST (PresetLook, NarrowRowsGetNoSideInset)
{
    PresetLookAndFeel look;
    // 19 wide: 19 / 20 is 0, no side inset; 20 wide: one pixel. The tick moves by one.
    const auto narrow = drawRow (look, { false, true, false, true, false, {}, 19, rowHeight });
    const auto wider = drawRow (look, { false, true, false, true, false, {}, 20, rowHeight });

    // Makes sure that there is a tick to compare, since two blank columns would match as well.
    ASSERT_TRUE (anythingDrawn (narrow, { 1, 0, 12, rowHeight }));
    // The icon column starts at 1 + 0 = 1 in the narrow row and at 1 + 1 = 2 in the wider one, and
    // the tick inside it must be identical.
    EXPECT_TRUE (samePixels (narrow.getClippedImage ({ 1, 0, 12, rowHeight }), wider, { 2, 0, 12, rowHeight }));
}
