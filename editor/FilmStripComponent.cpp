#include "FilmStripComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int repaintsPerSecond = 30;
} // namespace

FilmStripComponent::FilmStripComponent (const std::atomic<float>* source, float alpha)
    : valueSource (source),
      opacity (alpha)
{
}

FilmStripComponent::~FilmStripComponent() = default;

void FilmStripComponent::setImage (juce::Image strip, std::size_t frames)
{
    filmStrip = strip;
    numFrames = frames;

    // A strip without frames (or with more frames than rows) has nothing to show.
    const bool drawable = filmStrip.isValid() && numFrames > 0
                          && numFrames <= static_cast<std::size_t> (filmStrip.getHeight());

    if (drawable)
        startTimerHz (repaintsPerSecond);
    else
        stopTimer();
}

void FilmStripComponent::timerCallback()
{
    repaint();
}

int FilmStripComponent::frameForLevel (float level) const
{
    if (! filmStrip.isValid() || numFrames == 0 || numFrames > static_cast<std::size_t> (filmStrip.getHeight()))
        return -1;

    if (std::isnan (level))
        return -1;

    const int frames = static_cast<int> (numFrames);
    const float product = std::max (level, 0.0f) * static_cast<float> (frames);

    // Compared before converting, so infinity and huge levels never reach the
    // float-to-int conversion; same result as truncating and then capping.
    const int index = product >= static_cast<float> (frames) ? frames - 1 : static_cast<int> (product);

    return index == frames - 1 ? index : index + 1;
}

void FilmStripComponent::paint (juce::Graphics& g)
{
    const int frame = frameForLevel (valueSource != nullptr ? valueSource->load() : 0.0f);

    if (frame < 0)
        return;

    const int frameHeight = filmStrip.getHeight() / static_cast<int> (numFrames);

    g.setOpacity (opacity);
    g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, filmStrip.getWidth(), frameHeight, false);
}
