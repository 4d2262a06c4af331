/*
 * Checks the envelope follower by itself and then the two meter levels built on the processor.
 * Buffers go straight to updateMeters through the inspector, so the readings depend on the given
 * samples alone and not on the model chain. Levels carry over from one feed to the next, which the
 * release test relies on; the other tests start from a newly prepared processor.
 */
#include "ProcessorTestSupport.h"
#include "processor/EnvelopeFollower.h"

#include <gtest/gtest.h>

using namespace brakmora;

namespace
{
juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
    return b;
}

struct Meters
{
    // The processor member is created by its initialiser before this body runs, so the mono layout
    // can be set here, ahead of the preparation.
    explicit Meters (int channels)
    {
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            p->setBusesLayout (mono);
        }
        test::prepare (*p, 44100, 512);
    }

    void feed (const juce::AudioBuffer<float>& b) { ProcessorInspector (*p).updateMeters (b); }
    float left() const { return p->meterLevelLeft; }
    float right() const { return p->meterLevelRight; }

    std::unique_ptr<CorvaneAudioProcessor> p = test::makeProcessor();
};
} // namespace

TEST (EnvelopeFollower, InstantAttackAndExponentialRelease)
{
    EnvelopeFollower f (44100.0f);
    EXPECT_EQ (f.process (-0.8f), 0.8f);
    // This is the release share for a time constant of 0.1 s. One zero sample after 0.8 takes off
    // 0.8 * 0.000227, leaving about 0.79982.
    const float release = 1.0f - std::exp (-1.0f / (44100.0f * 0.1f));
    EXPECT_NEAR (release, 0.00022674f, 1e-8f);
    EXPECT_EQ (f.process (0.0f), (0.0f - 0.8f) * release + 0.8f);
    EXPECT_EQ (f.process (std::nanf ("")) != f.getEnvelope(), true); // a NaN takes the release step: envelope becomes NaN
    // Preparing again must also clear the envelope, which is NaN by now and would otherwise stay
    // so through each later release step.
    f.prepare (48000.0f);
    EXPECT_EQ (f.getEnvelope(), 0.0f);
    EXPECT_EQ (f.process (0.25f), 0.25f);
}

TEST (Meters, SilenceStaysAtZero)
{
    Meters m (2);
    m.feed (constant (2, 512, 0.0f));
    EXPECT_EQ (m.left(), 0.0f);
    EXPECT_EQ (m.right(), 0.0f);
}

TEST (Meters, ConstantHalfReadsAboutPointNinetyFiveAndOne)
{
    Meters m (2);
    // 4096 samples are about 93 ms. By then the right meter reads exactly twice the level, while
    // the left one is still slightly below that.
    m.feed (constant (2, 4096, 0.5f));
    EXPECT_NEAR (m.left(), 0.9499f, 1e-4f);
    EXPECT_EQ (m.right(), 1.0f);

    // The same level with the opposite sign must read exactly the same, as the meters follow the
    // magnitude.
    Meters negative (2);
    negative.feed (constant (2, 4096, -0.5f));
    EXPECT_EQ (negative.left(), m.left());
    EXPECT_EQ (negative.right(), m.right());
}

TEST (Meters, SteadySineAfterOneSecond)
{
    Meters stereo (2), mono (1);
    const auto s = test::sine (2, 44100, 44100, 1000, 1.0f);
    stereo.feed (s);
    juce::AudioBuffer<float> one (1, 44100);
    // The mono processor gets a copy of the left channel. Its two meters agree with each other,
    // whereas in stereo the left one reads lower than the right.
    one.copyFrom (0, 0, s, 0, 0, 44100);
    mono.feed (one);

    EXPECT_NEAR (stereo.left(), 1.895f, 0.003f);
    EXPECT_NEAR (stereo.right(), 1.997f, 0.003f);
    EXPECT_NEAR (mono.left(), 1.994f, 0.003f);
    EXPECT_NEAR (mono.right(), 1.994f, 0.003f);
}

TEST (Meters, FallToOneOverEInFiftyMilliseconds)
{
    Meters m (2);
    m.feed (constant (2, 4096, 0.5f));
    const float left = m.left(), right = m.right();
    // 0.05 s are 2205 samples of silence. The quotient should be about 0.368, and dividing by the
    // level before makes the result independent of where each meter started.
    m.feed (constant (2, static_cast<int> (0.05 * 44100), 0.0f));
    EXPECT_NEAR (m.left() / left, 1.0 / std::exp (1.0), 0.01);
    EXPECT_NEAR (m.right() / right, 1.0 / std::exp (1.0), 0.01);
}
