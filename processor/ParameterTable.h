#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brakmora
{

/** One host parameter. The ids are stored in every state blob and preset, so
    they are spelled exactly as hosts and files know them.
*/
struct ParameterSpec
{
    enum class Kind
    {
        continuous,
        toggle
    };

    const char* id;
    const char* hostName;
    Kind kind;
    float minimum, maximum, step; // continuous parameters only
    float defaultValue;           // 0 or 1 for toggles
};

/** The eleven parameters in host order. */
inline constexpr ParameterSpec parameterTable[] = {
    { "outputKnob", "Output Knob", ParameterSpec::Kind::continuous, 0.1f, 1.0f, 0.0001f, 1.0f },
    { "driveKnob", "Drive", ParameterSpec::Kind::continuous, 0.1f, 1.0f, 0.0001f, 0.3f },
    { "intrimKnob", "Input Adj", ParameterSpec::Kind::continuous, -12.0f, 12.0f, 0.1f, 0.0f },
    { "outtrimKnob", "Output Adj", ParameterSpec::Kind::continuous, -12.0f, 12.0f, 0.1f, 0.0f },
    { "drymixKnob", "Dry Mix", ParameterSpec::Kind::continuous, 0.0f, 100.0f, 0.1f, 100.0f },
    { "lpKnob", "Low Pass", ParameterSpec::Kind::continuous, 2000.0f, 20000.0f, 0.1f, 20000.0f },
    { "hpKnob", "High Pass", ParameterSpec::Kind::continuous, 20.0f, 500.0f, 0.1f, 20.0f },
    { "boostKnob", "Boost", ParameterSpec::Kind::continuous, 0.0f, 4.0f, 1.0f, 0.0f },
    { "linkOnOfFButton", "AutoGain", ParameterSpec::Kind::toggle, 0, 1, 1, 0.0f },
    { "ultraXButton", "Ultra Mode", ParameterSpec::Kind::toggle, 0, 1, 1, 1.0f },
    { "poweRButton", "Power", ParameterSpec::Kind::toggle, 0, 1, 1, 0.0f },
};

inline constexpr int numParameters = static_cast<int> (std::size (parameterTable));

/** Builds the parameter layout from the table: JUCE float and bool
    parameters with linear ranges, the id as label and JUCE's default value
    texts (as many decimals as the step has), each wrapped so that it never
    takes a value that is not a finite number (FiniteParameter).
*/
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout();

} // namespace brakmora
