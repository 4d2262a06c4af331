/*
 * Carries parameter changes to a button and clicks back to the parameter, with
 * showingParameterValue keeping the two directions apart.
 */
#include "SwitchAttachment.h"

SwitchAttachment::SwitchAttachment (juce::RangedAudioParameter& p, juce::Button& b)
    : parameter (p),
      button (b),
      attachment (p, [this] (float) { showParameterValue(); })
{
    // Set first, then listened to: taking the parameter's state is no click.
    showParameterValue();
    button.addListener (this);
}

SwitchAttachment::~SwitchAttachment()
{
    button.removeListener (this);
}

void SwitchAttachment::showParameterValue()
{
    // The synchronous notification calls buttonClicked during setToggleState; the flag keeps that
    // from being written back as a user gesture.
    const juce::ScopedValueSetter<bool> showing (showingParameterValue, true);
    button.setToggleState (parameter.convertFrom0to1 (parameter.getValue()) >= 0.5f, juce::sendNotificationSync);
}

void SwitchAttachment::buttonClicked (juce::Button*)
{
    if (! showingParameterValue)
        attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}
