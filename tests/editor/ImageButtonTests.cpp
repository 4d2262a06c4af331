/*
 * Renders two image buttons from a small two-colour image and checks which half of the image lands
 * where. The simple button paints into its upper half and switches to the lower frame while held,
 * whereas the toggle fills its whole bounds and picks the frame from its toggle state. Button
 * states are set directly and the result is read from rendered pixels, except for the click test,
 * which needs the message loop.
 */
#include "EditorTestSupport.h"

#include "editor/Retrotogglebutton.h"
#include "editor/VirurIrovivuSimpleButton.h"

using namespace brakmora::test;

namespace
{
const juce::Colour upperColour { 200, 40, 40 };
const juce::Colour lowerColour { 40, 40, 200 };
const juce::Colour spareRowColour { 40, 200, 40 };

/** Two solid frames of 4 x 4, with an extra odd row at the bottom. */
juce::Image twoFrames (bool oddHeight = false)
{
    // With 9 rows, half the height is 4 in whole numbers, so both frames keep their 4 rows and row
    // 8 is left over.
    juce::Image image (juce::Image::ARGB, 4, oddHeight ? 9 : 8, true);
    image.clear ({ 0, 0, 4, 4 }, upperColour);
    image.clear ({ 0, 4, 4, 4 }, lowerColour);
    if (oddHeight)
        image.clear ({ 0, 8, 4, 1 }, spareRowColour);
    return image;
}

/** Colour in the middle of an area, away from the resampled edges. */
juce::Colour centreOf (const juce::Image& image, juce::Rectangle<int> area)
{
    // Scaling blends colours near frame borders, so an exact comparison is reliable in the middle
    // of an area.
    return image.getPixelAt (area.getCentreX(), area.getCentreY());
}
} // namespace

TEST (SimpleButton, DrawsUpperFrameIntoUpperHalfAndLowerFrameWhileHeld)
{
    VirurIrovivuSimpleButton button ("Save Button");
    button.buttonImage = twoFrames();
    button.setSize (20, 40);

    // The 4 x 4 frame is expected at 20 x 20, half the button's height. The lower half stays
    // transparent in the held state too.
    const juce::Rectangle<int> upperHalf { 0, 0, 20, 20 }, lowerHalf { 0, 20, 20, 20 };

    auto image = render (button);
    EXPECT_EQ (centreOf (image, upperHalf), upperColour);
    EXPECT_TRUE (fullyTransparent (image.getClippedImage (lowerHalf)));

    // Hovering changes nothing.
    button.setState (juce::Button::buttonOver);
    EXPECT_EQ (centreOf (render (button), upperHalf), upperColour);

    button.setState (juce::Button::buttonDown);
    image = render (button);
    EXPECT_EQ (centreOf (image, upperHalf), lowerColour);
    EXPECT_TRUE (fullyTransparent (image.getClippedImage (lowerHalf)));
}

TEST (SimpleButton, WholeBoundsTakeClicksTransparentHalfIncluded)
{
    VirurIrovivuSimpleButton button ("Next Preset Button");
    button.buttonImage = twoFrames();
    button.setSize (70, 140);
    // getComponentAt skips invisible components, and a new JUCE component starts out invisible.
    button.setVisible (true);

    // Row 130 lies in the half from 70 down, where nothing is painted. A hit test based on the
    // drawn pixels would refuse this point.
    EXPECT_TRUE (button.hitTest (35, 130));
    EXPECT_EQ (button.getComponentAt (35, 130), &button);
}

TEST (ToggleSwitch, UpperFrameWhenOnLowerWhenOffStretchedToBounds)
{
    Retrotogglebutton button ("ultraXButton");
    button.buttonImage = twoFrames (true);
    button.setSize (30, 24);

    EXPECT_EQ (centreOf (render (button), button.getLocalBounds()), lowerColour);

    // Switched on by code before it is ever shown: the upper frame at once.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = render (button);
    EXPECT_EQ (centreOf (on, button.getLocalBounds()), upperColour);
    // Rows 1 and 22 of 24 show that the frame reaches nearly to both ends, unlike the simple
    // button's half-height drawing.
    EXPECT_EQ (on.getPixelAt (15, 1), upperColour);
    EXPECT_EQ (on.getPixelAt (15, 22), upperColour);

    // The odd last row belongs to neither frame.
    button.setToggleState (false, juce::dontSendNotification);
    const auto off = render (button);
    // Looks at the whole column, because a source area one row too tall would bring the spare
    // colour in at the bottom edge.
    for (int y = 0; y < off.getHeight(); ++y)
        EXPECT_NE (off.getPixelAt (15, y), spareRowColour) << "row " << y;

    // Held down or hovered, the state alone decides.
    button.setState (juce::Button::buttonDown);
    EXPECT_EQ (centreOf (render (button), button.getLocalBounds()), lowerColour);
}

TEST (ToggleSwitch, ClickFlipsTheState)
{
    Retrotogglebutton button ("powerButton");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // triggerClick posts a message and returns, so neither the state nor the counter changes until
    // the dispatch loop has run. The test never turns on click toggling, so the class has to do
    // that itself.
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks, 1);
}

TEST (ImageButtons, NullImageDrawsNothing)
{
    VirurIrovivuSimpleButton simple ("Delete Button");
    // buttonImage is left as a default juce::Image, which is null. The toggle is switched on as
    // well, so the branch for the upper frame also meets a null image.
    simple.setSize (20, 40);
    Retrotogglebutton toggle ("linkOnOfFButton");
    toggle.setSize (20, 20);
    toggle.setToggleState (true, juce::dontSendNotification);

    EXPECT_TRUE (fullyTransparent (render (simple)));
    EXPECT_TRUE (fullyTransparent (render (toggle)));
}
