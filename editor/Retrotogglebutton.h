#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An on/off switch drawn from a two-frame image (upper frame on, lower frame
    off), stretched to its bounds. A click toggles it, as any ToggleButton.
*/
class Retrotogglebutton : public juce::ToggleButton
{
public:
    /** The text is never drawn. */
    explicit Retrotogglebutton (const juce::String& buttonText);
    ~Retrotogglebutton() override;

    /** Two equal frames stacked vertically; assigned by the owner before the
        switch is first drawn. Null draws nothing.
    */
    juce::Image buttonImage;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Retrotogglebutton)
};
