#pragma once

#include "ProcessorInspector.h"
#include "support/TestSignals.h"
#include "processor/CorvaneAudioProcessor.h"
#include "processor/ParameterTable.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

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

/** The state blob the processor gives now. */
inline juce::MemoryBlock stateOf (CorvaneAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

/** A tree written as a state blob, as a host or preset file holds it. */
inline juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    out.flush();
    return block;
}

/** Every parameter's value in its own range, in table order. */
inline std::vector<float> allValues (CorvaneAudioProcessor& p)
{
    std::vector<float> v;
    for (const auto& spec : parameterTable)
        v.push_back (parameterValue (p, spec.id));
    return v;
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
