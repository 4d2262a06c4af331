/*
 * Turns each row of the constant parameter table into one JUCE parameter inside a finite-value
 * wrapper, and adds them to the layout in the order of the rows.
 */
#include "ParameterTable.h"
#include "FiniteParameter.h"

namespace brakmora
{

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& p : parameterTable)
    {
        const juce::ParameterID id { p.id, 0 };

        if (p.kind == ParameterSpec::Kind::continuous)
        {
            layout.add (std::make_unique<FiniteParameter> (std::make_unique<juce::AudioParameterFloat> (
                id, p.hostName, juce::NormalisableRange<float> (p.minimum, p.maximum, p.step), p.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel (p.id))));
        }
        else
        {
            // A toggle's range fields are not read here; any default but zero means on.
            layout.add (std::make_unique<FiniteParameter> (std::make_unique<juce::AudioParameterBool> (
                id, p.hostName, p.defaultValue != 0.0f, juce::AudioParameterBoolAttributes().withLabel (p.id))));
        }
    }

    return layout;
}

} // namespace brakmora
