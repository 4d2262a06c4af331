#pragma once

// Test signals shared by the processor, editor and host tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

namespace brakmora::test
{

/** Uniform noise in [-peak, peak] on every channel, drawn from rng. */
inline juce::AudioBuffer<float> noise (int channels, int samples, std::mt19937& rng, float peak = 0.5f)
{
    std::uniform_real_distribution<float> d (-peak, peak);
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, d (rng));
    return b;
}

/** Noise from its own generator with the given seed. */
inline juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed, float peak = 0.5f)
{
    std::mt19937 rng (seed);
    return noise (channels, samples, rng, peak);
}

/** A sine on every channel, starting at sample `offset` of an endless one. */
inline juce::AudioBuffer<float> sine (int channels, int samples, double sampleRate, double hz, float peak, int offset = 0)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, peak * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * (offset + i) / sampleRate)));
    return b;
}

} // namespace brakmora::test
