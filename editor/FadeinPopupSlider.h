#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider that shows its value text in a bubble at its right while the mouse
    is over it. The bubble fades in and out over 200 ms and lives in the
    slider's top-level component, so it lies in front of the whole editor.
*/
class FadeinPopupSlider : public juce::Slider
{
public:
    FadeinPopupSlider (SliderStyle style, TextEntryBoxPosition textBoxPosition);
    ~FadeinPopupSlider() override;

    /** Shows the bubble; the base slider's own hover handling is not used. */
    void mouseEnter (const juce::MouseEvent&) override;

    /** Fades the bubble out and takes it off the top-level component. */
    void mouseExit (const juce::MouseEvent&) override;

    /** The bubble: the owner's value text, repainted on every value change. */
    class NumberPopup : public juce::BubbleComponent,
                        public juce::Slider::Listener
    {
    public:
        explicit NumberPopup (FadeinPopupSlider& owner);
        ~NumberPopup() override;

        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics&, int width, int height) override;
        void sliderValueChanged (juce::Slider*) override;

        /** Runs the bubble's fades. */
        juce::ComponentAnimator animator;

    private:
        FadeinPopupSlider& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberPopup)
    };

private:
    NumberPopup popup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeinPopupSlider)
};
