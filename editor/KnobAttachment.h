#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a knob and its host parameter in step both ways, as JUCE's slider
    attachment does: the knob takes the parameter's range, value text and
    default (double-click), a drag is one gesture, and every change of the
    parameter from elsewhere moves the knob on the message thread.

    Unlike JUCE's attachment, the knob always shows the value the parameter
    holds, never the one a change message carries: a host can send a value
    that the parameter refuses (NaN or an infinity), and a slider given NaN
    never settles (NaN differs from itself, so its value source re-sends it
    forever).
*/
class KnobAttachment : private juce::Slider::Listener
{
public:
    KnobAttachment (juce::RangedAudioParameter& parameter, juce::Slider& slider);
    ~KnobAttachment() override;

private:
    void showParameterValue();

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::RangedAudioParameter& parameter;
    juce::Slider& slider;
    juce::ParameterAttachment attachment;
    bool showingParameterValue = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobAttachment)
};
