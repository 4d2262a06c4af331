#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brakmora
{

/** A host parameter that only ever holds finite values.

    JUCE's float and bool parameters store whatever normalised value they are
    given, and NaN passes every clamp and snap on the way, so one NaN from a
    host's automation reaches the parameter state's raw value, the state tree
    and the editor. This wraps such a parameter with the same id, name and
    attributes, answers everything from it, and drops a value that is not a
    finite number: the parameter keeps its last finite value (its default
    before any). Dropping it neither allocates nor locks.

    The value a change message carries is still the one that was sent, since
    JUCE passes it on unchecked; listeners that show a value read the
    parameter's own (the editor's attachments do).
*/
class FiniteParameter : public juce::RangedAudioParameter
{
public:
    explicit FiniteParameter (std::unique_ptr<juce::RangedAudioParameter> parameterToWrap);
    ~FiniteParameter() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

private:
    std::unique_ptr<juce::RangedAudioParameter> wrapped;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};

} // namespace brakmora
