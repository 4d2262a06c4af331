#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A momentary push button drawn from a two-frame image (upper frame up,
    lower frame while held down), stretched into the upper half of its bounds.
    Everything but the drawing is JUCE's Button.
*/
class VirurIrovivuSimpleButton : public juce::Button
{
public:
    /** The name is also the button's text, which is never drawn. */
    explicit VirurIrovivuSimpleButton (const juce::String& name);
    ~VirurIrovivuSimpleButton() override;

    /** Two equal frames stacked vertically; assigned by the owner before the
        button is first drawn. Null draws nothing.
    */
    juce::Image buttonImage;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VirurIrovivuSimpleButton)
};
