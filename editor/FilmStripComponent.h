#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstddef>

/** A meter that shows one frame of a vertical filmstrip, chosen from a level it
    reads through a pointer, and redraws itself 30 times a second. Frame 0 is
    never drawn: silence shows frame 1, and the top two steps share the last
    frame.
*/
class FilmStripComponent : public juce::Component,
                           public juce::Timer
{
public:
    /** The level is not owned and must outlive the meter. */
    FilmStripComponent (const std::atomic<float>* valueSource, float opacity);
    ~FilmStripComponent() override;

    /** The strip (frames stacked top to bottom, frame 0 emptiest) and its frame
        count; starts the 30 Hz repaints. With no frames nothing is drawn and
        nothing repainted.
    */
    void setImage (juce::Image strip, std::size_t frames);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** The frame a level shows, or -1 for none (no strip, or a level that is
        not a number).
    */
    int frameForLevel (float level) const;

private:
    const std::atomic<float>* valueSource;
    juce::Image filmStrip;
    std::size_t numFrames = 0;
    float opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripComponent)
};
