#include "VirurIrovivuSimpleButton.h"

VirurIrovivuSimpleButton::VirurIrovivuSimpleButton (const juce::String& name)
    : juce::Button (name)
{
}

VirurIrovivuSimpleButton::~VirurIrovivuSimpleButton() = default;

void VirurIrovivuSimpleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const int frameHeight = buttonImage.getHeight() / 2;
    const int sourceY = shouldDrawButtonAsDown ? frameHeight : 0;

    // The frames are square and the button twice as tall as wide: the frame
    // fills the upper half, the lower half stays clear (but still clickable).
    g.drawImage (buttonImage, 0, 0, getWidth(), getHeight() / 2, 0, sourceY, buttonImage.getWidth(), frameHeight, false);
}
