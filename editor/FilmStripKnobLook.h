#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A knob look that draws one frame of a vertical filmstrip instead of JUCE's
    vector knob: frame 0 (top) at the slider's minimum, the last frame at its
    maximum. The seven knob looks of the editor are this look with their own
    strip and frame geometry.
*/
class FilmStripKnobLook : public juce::LookAndFeel_V4
{
public:
    /** An embedded strip and the geometry of its frames. The geometry is the
        artwork's, not derived from the image.
    */
    struct Strip
    {
        const char* data;
        int dataSize;
        int frameWidth;
        int frameHeight;
        double lastFrame; // frame count less one
    };

    ~FilmStripKnobLook() override;

    /** Draws the frame for the slider's value, unscaled, with its top-left
        corner at (x, y); the passed size, position and angles are not used.
    */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** The frame drawn for a slider: the ceiling of its linear proportion times
        the last frame index, so frame 0 shows only at exactly the minimum.
    */
    int frameFor (const juce::Slider&) const;

protected:
    explicit FilmStripKnobLook (const Strip&);

private:
    juce::Image knobImage;
    const int frameWidth, frameHeight;
    const double lastFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnobLook)
};
