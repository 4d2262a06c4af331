/*
 * Links a slider and a parameter through two paths that meet in showingParameterValue. A parameter
 * change arrives through the attachment, and showParameterValue reads the parameter and moves the
 * slider; a user's move arrives through the listener callbacks and is written to the parameter.
 * The flag stops the first path from triggering the second.
 */
#include "KnobAttachment.h"

namespace
{
using FloatRange = juce::NormalisableRange<float>;

/** One of a float range's conversions for a slider's double range, which
    may have other ends.
*/
juce::NormalisableRange<double>::ValueRemapFunction remap (FloatRange range, float (FloatRange::*convert) (float) const noexcept)
{
    // The lambda owns a copy of the range and is mutable because each call overwrites that copy's
    // ends with the ones the slider passes in.
    return [range, convert] (double start, double end, double value) mutable
    {
        range.start = static_cast<float> (start);
        range.end = static_cast<float> (end);
        return static_cast<double> ((range.*convert) (static_cast<float> (value)));
    };
}
} // namespace

KnobAttachment::KnobAttachment (juce::RangedAudioParameter& p, juce::Slider& s)
    : parameter (p),
      slider (s),
      attachment (p, [this] (float) { showParameterValue(); })
{
    slider.valueFromTextFunction = [&p] (const juce::String& text) { return static_cast<double> (p.convertFrom0to1 (p.getValueForText (text))); };
    slider.textFromValueFunction = [&p] (double value) { return p.getText (p.convertTo0to1 (static_cast<float> (value)), 0); };
    slider.setDoubleClickReturnValue (true, p.convertFrom0to1 (p.getDefaultValue()));

    // The parameter's own conversions, in double precision for the slider.
    const auto& range = p.getNormalisableRange();
    juce::NormalisableRange<double> sliderRange { static_cast<double> (range.start), static_cast<double> (range.end),
                                                  remap (range, &juce::NormalisableRange<float>::convertFrom0to1),
                                                  remap (range, &juce::NormalisableRange<float>::convertTo0to1),
                                                  remap (range, &juce::NormalisableRange<float>::snapToLegalValue) };
    // The constructor that takes functions leaves interval and skew at their defaults, so they are
    // copied separately.
    sliderRange.interval = static_cast<double> (range.interval);
    sliderRange.skew = static_cast<double> (range.skew);
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    showParameterValue();
    // setValue notifies only on a change, so this call makes sure the slider reacts even if it
    // already held the parameter's value.
    slider.valueChanged();
    slider.addListener (this);
}

KnobAttachment::~KnobAttachment()
{
    slider.removeListener (this);
}

void KnobAttachment::showParameterValue()
{
    // The synchronous notification reaches sliderValueChanged before setValue returns, while the
    // flag is still set, so the value is not written back to the parameter.
    const juce::ScopedValueSetter<bool> showing (showingParameterValue, true);
    slider.setValue (parameter.convertFrom0to1 (parameter.getValue()), juce::sendNotificationSync);
}

void KnobAttachment::sliderValueChanged (juce::Slider*)
{
    if (! showingParameterValue)
        attachment.setValueAsPartOfGesture (static_cast<float> (slider.getValue()));
}

void KnobAttachment::sliderDragStarted (juce::Slider*) { attachment.beginGesture(); }
void KnobAttachment::sliderDragEnded (juce::Slider*) { attachment.endGesture(); }
