#include "FilmStripKnobLook.h"

#include <cmath>

FilmStripKnobLook::FilmStripKnobLook (const Strip& strip)
    : frameWidth (strip.frameWidth),
      frameHeight (strip.frameHeight),
      lastFrame (strip.lastFrame)
{
    knobImage = juce::ImageCache::getFromMemory (strip.data, strip.dataSize);
}

FilmStripKnobLook::~FilmStripKnobLook() = default;

int FilmStripKnobLook::frameFor (const juce::Slider& slider) const
{
    const double value = slider.getValue();
    const double minimum = slider.getMinimum();
    const double maximum = slider.getMaximum();

    // An empty range has no position to show: the first frame.
    if (! (maximum > minimum))
        return 0;

    const double proportion = (value - minimum) / (maximum - minimum);
    const double frame = std::ceil (proportion * lastFrame);

    // NaN (which passes jlimit) shows the first frame, as an empty range does.
    if (std::isnan (frame))
        return 0;

    // The slider keeps its value in range; held here too so the source
    // rectangle can never leave the strip.
    return static_cast<int> (juce::jlimit (0.0, lastFrame, frame));
}

void FilmStripKnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int, int, float, float, float, juce::Slider& slider)
{
    if (! knobImage.isValid())
        return;

    const int sourceY = frameFor (slider) * frameHeight;
    g.drawImage (knobImage, x, y, frameWidth, frameHeight, 0, sourceY, frameWidth, frameHeight, false);
}
