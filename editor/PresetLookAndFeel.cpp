/*
 * Styles a combo box and the popup menu it opens. JUCE asks getOptionsForComboBoxPopupMenu where
 * to open the menu, then calls drawPopupMenuBackground for the window and drawPopupMenuItem for
 * its rows. Row text and box text both come from makeEmbeddedFont, but only the box sets its own
 * height. Each row is drawn by cutting pieces off one rectangle, so the order of the cuts decides
 * the layout.
 */
#include "PresetLookAndFeel.h"

#include <BinaryData.h>

namespace
{
const juce::Colour menuBackground { 138, 130, 110 };
const juce::Colour menuWindowColour { 62, 64, 66 };
const juce::Colour highlightFill { 57, 55, 48 };
const juce::Colour rowTextColour = juce::Colours::white;

constexpr float boxFontHeight = 40.0f;
constexpr float separatorAlpha = 0.3f;
constexpr int separatorInset = 5;
constexpr int rowInset = 1;
constexpr int maximumSideInset = 5;
constexpr int sideInsetDivisor = 20;
constexpr int iconColumnWidth = 12;
constexpr int gapAfterIcon = 5;
constexpr int textRightGap = 3;
constexpr int tickInsetDivisor = 5;         // a fifth of the icon column each side
constexpr float arrowHeightToAscent = 0.6f; // of the popup menu font
constexpr float arrowDepthToHeight = 0.6f;
constexpr float arrowStrokeThickness = 2.0f;

constexpr int popupMinimumWidth = 800;
constexpr int popupOffsetX = 50;
constexpr int popupTargetWidth = 500;
} // namespace

// The corner size of 0 is shared by the menu background, the row highlight and the separator, so
// all three have square corners.
PresetLookAndFeel::PresetLookAndFeel()
    : menuCornerSize (0.0f)
{
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::PopupMenu::backgroundColourId, menuWindowColour);
}

PresetLookAndFeel::~PresetLookAndFeel() = default;

juce::Font PresetLookAndFeel::makeEmbeddedFont()
{
    // Built on every call: the typeface lives as long as a font refers to it.
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::VogieSemiBoldExpanded_ttf,
                                                                static_cast<size_t> (BinaryData::VogieSemiBoldExpanded_ttfSize)));
}

void PresetLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (menuBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), menuCornerSize);
}

void PresetLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String&, const juce::Drawable* icon,
                                           const juce::Colour*)
{
    if (isSeparator)
    {
        auto r = area.reduced (separatorInset, 0);
        // Leaves a one-pixel line in the middle of the row: at height 9, round(4.5 - 0.5) = 4 rows
        // are cut off and the fifth is filled.
        r.removeFromTop (juce::roundToInt (static_cast<float> (r.getHeight()) * 0.5f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (separatorAlpha));
        g.fillRoundedRectangle (r.removeFromTop (1).toFloat(), menuCornerSize);
        return;
    }

    auto r = area.reduced (rowInset);

    // An inactive row gets no highlight even under the mouse. The colour chosen in either branch
    // stays set for the tick, the submenu arrow and the text below.
    if (isHighlighted && isActive)
    {
        g.setColour (highlightFill);
        g.fillRoundedRectangle (r.toFloat(), menuCornerSize);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (rowTextColour);
    }

    // The side inset shrinks only in narrow menus: a width of 800 gives min(5, 40) = 5, a width of
    // 60 gives 3.
    r.reduce (juce::jmin (maximumSideInset, area.getWidth() / sideInsetDivisor), 0);

    g.setFont (makeEmbeddedFont());

    // The icon column is cut off even when the row has neither icon nor tick, so that ticked and
    // plain rows start their text at the same x. A row with an icon starts 5 pixels further right.
    const auto iconArea = r.removeFromLeft (iconColumnWidth).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (gapAfterIcon);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick keeps its proportions inside the column less a fifth on each side: 12 - 2 x 2.4
        // = 7.2 pixels wide.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / static_cast<float> (tickInsetDivisor), 0), true));
    }

    if (hasSubMenu)
    {
        const auto arrowH = arrowHeightToAscent * getPopupMenuFont().getAscent();
        // Cutting the arrow's width off r also keeps the text out from under it. With an ascent of
        // 15 the arrow is 9 high, its column 9 wide and its point 5.4 to the right of x.
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowH)).getX());
        const auto halfH = static_cast<float> (r.getCentreY());

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * arrowDepthToHeight, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);

        g.strokePath (path, juce::PathStrokeType (arrowStrokeThickness));
    }

    r.removeFromRight (textRightGap);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);
}

juce::Font PresetLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    auto font = makeEmbeddedFont();
    font.setHeight (boxFontHeight);
    return font;
}

juce::PopupMenu::Options PresetLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label&)
{
    const auto screen = box.getScreenBounds();

    // For a box whose left screen edge is at 100, the target area runs from 150 to 650, and the
    // menu may extend past it because its minimum width is 800.
    return juce::PopupMenu::Options()
        .withMinimumWidth (popupMinimumWidth)
        .withTargetScreenArea ({ screen.getX() + popupOffsetX, screen.getY(), popupTargetWidth, screen.getHeight() });
}
