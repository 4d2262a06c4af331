#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a switch and its on/off host parameter in step both ways, as JUCE's
    button attachment does: the switch is on while the value is 0.5 or more,
    set with a synchronous notification (so its onClick runs on a real
    change), and a click writes the new state as one complete gesture.

    Unlike JUCE's attachment, the switch always shows the state the parameter
    holds, never the value a change message carries, which can be one the
    parameter refused (NaN or an infinity from a host).
*/
class SwitchAttachment : private juce::Button::Listener
{
public:
    SwitchAttachment (juce::RangedAudioParameter& parameter, juce::Button& button);
    ~SwitchAttachment() override;

private:
    void showParameterValue();

    void buttonClicked (juce::Button*) override;

    juce::RangedAudioParameter& parameter;
    juce::Button& button;
    juce::ParameterAttachment attachment;
    bool showingParameterValue = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchAttachment)
};
