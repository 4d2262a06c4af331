#pragma once

#include "ProcessorInspector.h"
#include "support/TestSignals.h"
#include "processor/CorvaneAudioProcessor.h"

#include <cmath>
#include <memory>
#include <random>

namespace brakmora::test
{

inline std::unique_ptr<CorvaneAudioProcessor> makeProcessor()
{
    return std::make_unique<CorvaneAudioProcessor>();
}

/** Prepares the way JUCE's plug-in clients do: rate and block size first. */
inline void prepare (CorvaneAudioProcessor& p, double sampleRate, int blockSize)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

inline juce::RangedAudioParameter& parameter (CorvaneAudioProcessor& p, const juce::String& id)
{
    auto* param = p.getValueTreeState().getParameter (id);
    if (param == nullptr)
        throw std::runtime_error ("no parameter " + id.toStdString());
    return *param;
}

/** Sets a parameter to a value in its own range, as the host would. */
inline void setParameter (CorvaneAudioProcessor& p, const juce::String& id, float value)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

inline float parameterValue (CorvaneAudioProcessor& p, const juce::String& id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}

inline void process (CorvaneAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;
    return true;
}

inline float peak (const juce::AudioBuffer<float>& b)
{
    return b.getMagnitude (0, b.getNumSamples());
}

} // namespace brakmora::test
