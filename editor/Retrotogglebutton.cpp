/*
 * Paints one half of a two-frame image according to the toggle state.
 */
#include "Retrotogglebutton.h"

Retrotogglebutton::Retrotogglebutton (const juce::String& buttonText)
    : juce::ToggleButton (buttonText)
{
}

Retrotogglebutton::~Retrotogglebutton() = default;

void Retrotogglebutton::paintButton (juce::Graphics& g, bool, bool)
{
    // Integer halving ignores the spare row of an odd height: 101 gives two frames of 50.
    const int frameHeight = buttonImage.getHeight() / 2;
    const int sourceY = getToggleState() ? 0 : frameHeight;

    g.drawImage (buttonImage, 0, 0, getWidth(), getHeight(), 0, sourceY, buttonImage.getWidth(), frameHeight, false);
}
