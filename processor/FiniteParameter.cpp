/*
 * Queries are forwarded to the wrapped parameter, which holds the only copy of the value, and
 * writes are filtered on their way to it.
 */
#include "FiniteParameter.h"

#include <cmath>

namespace brakmora
{

namespace
{
    juce::AudioProcessorParameterWithIDAttributes attributesOf (const juce::RangedAudioParameter& p)
    {
        // The base class answers for these itself, so they are copied once at construction.
        return juce::AudioProcessorParameterWithIDAttributes()
            .withLabel (p.label)
            .withCategory (p.category)
            .withMeta (p.isMetaParameter())
            .withAutomatable (p.isAutomatable())
            .withInverted (p.isOrientationInverted());
    }
} // namespace

// The base class is initialised before the member, so the pointer is still full while its id, name
// and attributes are read; the move empties it afterwards. It must not be null.
FiniteParameter::FiniteParameter (std::unique_ptr<juce::RangedAudioParameter> parameterToWrap)
    : RangedAudioParameter (juce::ParameterID { parameterToWrap->paramID, parameterToWrap->getVersionHint() },
                            parameterToWrap->name, attributesOf (*parameterToWrap)),
      wrapped (std::move (parameterToWrap))
{
}

FiniteParameter::~FiniteParameter() = default;

float FiniteParameter::getValue() const { return wrapped->getValue(); }

void FiniteParameter::setValue (float newValue)
{
    // Infinities are dropped like NaN, but a finite value outside 0 to 1 still reaches the wrapped
    // parameter.
    if (std::isfinite (newValue))
        wrapped->setValue (newValue);
}

float FiniteParameter::getDefaultValue() const { return wrapped->getDefaultValue(); }
int FiniteParameter::getNumSteps() const { return wrapped->getNumSteps(); }
bool FiniteParameter::isDiscrete() const { return wrapped->isDiscrete(); }
bool FiniteParameter::isBoolean() const { return wrapped->isBoolean(); }

juce::String FiniteParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return wrapped->getText (normalisedValue, maximumStringLength);
}

float FiniteParameter::getValueForText (const juce::String& text) const { return wrapped->getValueForText (text); }

const juce::NormalisableRange<float>& FiniteParameter::getNormalisableRange() const
{
    return wrapped->getNormalisableRange();
}

} // namespace brakmora
