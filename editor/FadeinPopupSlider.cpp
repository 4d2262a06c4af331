/*
 * Shows a slider's value in a bubble that exists as a member but joins the top-level component
 * only while the mouse is over the slider. Entering attaches, places and fades in the bubble;
 * leaving fades it out and detaches it. The bubble listens to its owner, so a value change during
 * a drag repaints the text, which is fetched afresh on each paint.
 */
#include "FadeinPopupSlider.h"

namespace
{
const juce::Colour bubbleColour { 57, 55, 48 };
const juce::Colour bubbleTextColour { 215, 203, 171 };

constexpr int contentWidth = 69;
constexpr int contentHeight = 25;
constexpr int distanceFromSlider = 15;
constexpr int arrowLength = 10;
constexpr int fadeMilliseconds = 200;
constexpr int frontOfSiblings = -1;
} // namespace

FadeinPopupSlider::FadeinPopupSlider (SliderStyle style, TextEntryBoxPosition textBoxPosition)
    : juce::Slider (style, textBoxPosition),
      popup (*this)
{
    // Same outline as body, so no outline shows.
    popup.setColour (juce::BubbleComponent::backgroundColourId, bubbleColour);
    popup.setColour (juce::BubbleComponent::outlineColourId, bubbleColour);
    popup.setAllowedPlacement (juce::BubbleComponent::right);
    addListener (&popup);
}

FadeinPopupSlider::~FadeinPopupSlider() = default;

void FadeinPopupSlider::mouseEnter (const juce::MouseEvent&)
{
    auto* topLevel = getTopLevelComponent();
    // Added hidden, so that fadeIn is what makes it visible, and added before setPosition, which
    // places the bubble in its parent's coordinates.
    topLevel->addChildComponent (popup, frontOfSiblings);
    popup.setPosition (this, distanceFromSlider, arrowLength);
    popup.animator.fadeIn (&popup, fadeMilliseconds);
}

void FadeinPopupSlider::mouseExit (const juce::MouseEvent&)
{
    // Fade first: only a bubble that is still showing leaves a fading snapshot.
    popup.animator.fadeOut (&popup, fadeMilliseconds);
    getTopLevelComponent()->removeChildComponent (&popup);
}

//==============================================================================
FadeinPopupSlider::NumberPopup::NumberPopup (FadeinPopupSlider& slider)
    : owner (slider)
{
}

FadeinPopupSlider::NumberPopup::~NumberPopup()
{
    // The popup is a member of its owner, so it is destroyed before the Slider base and the
    // listener list still exists here.
    owner.removeListener (this);
}

void FadeinPopupSlider::NumberPopup::getContentSize (int& width, int& height)
{
    width = contentWidth;
    height = contentHeight;
}

void FadeinPopupSlider::NumberPopup::paintContent (juce::Graphics& g, int width, int height)
{
    g.setColour (bubbleTextColour);
    g.drawFittedText (owner.getTextFromValue (owner.getValue()), 0, 0, width, height, juce::Justification::centred, 1);
}

void FadeinPopupSlider::NumberPopup::sliderValueChanged (juce::Slider*)
{
    repaint();
}
