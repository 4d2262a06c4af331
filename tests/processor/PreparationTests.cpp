/*
 * Checks what preparing the processor chooses for a sample rate: the model pair, the oversampling
 * order and the latency reported to the host. Parameters are set before the prepare call, and the
 * result is then read through ProcessorInspector. The later tests take rates outside the table,
 * where an earlier choice must survive or no model is picked, and the behaviour once resources are
 * released. The expected latency is measured on a separate oversampler, so no sample count is
 * written down here.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace brakmora;

namespace
{
/** The 2x oversampler's latency at host rate, as the host sees it. */
int twoTimesLatency()
{
    // The second argument is an exponent, so 1 means 2^1 = 2 times. The last flag asks for a
    // whole-sample latency, which is why the cast to int below fits.
    juce::dsp::Oversampling<float> o (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    o.initProcessing (512);
    return static_cast<int> (o.getLatencyInSamples());
}
} // namespace

struct PreparationCase
{
    double rate;
    bool ultra;
    // The bank index is 5 * set + boost: set 3 with boost 3 is index 18.
    int set;
    // An exponent again: 1 runs at twice the rate, 0 at the host rate with no latency.
    int order;
};

class Preparation : public testing::TestWithParam<PreparationCase>
{
};

TEST_P (Preparation, ChoosesSetOrderAndLatency)
{
    const auto c = GetParam();
    auto p = test::makeProcessor();
    test::setParameter (*p, "ultraXButton", c.ultra ? 1.0f : 0.0f);
    test::setParameter (*p, "boostKnob", 3.0f);
    test::prepare (*p, c.rate, 512);

    ProcessorInspector inspect (*p);
    EXPECT_EQ (inspect.currentIndex(), 5 * c.set + 3);
    EXPECT_EQ (inspect.targetIndex(), 5 * c.set + 3);
    EXPECT_EQ (inspect.oversamplingOrder(), c.order);
    EXPECT_TRUE (inspect.modelsSelected());
    EXPECT_FALSE (inspect.modelConditioned());
    EXPECT_EQ (p->getLatencySamples(), c.order == 1 ? twoTimesLatency() : 0);
    // The dry and wet signals are mixed, so unequal delays would comb-filter the sum.
    EXPECT_EQ (inspect.dryOversamplerLatency(), inspect.wetOversamplerLatency());
    EXPECT_EQ (p->modelSwitchCountdown.load(), 3);
    EXPECT_TRUE (inspect.isPrepared());
    EXPECT_TRUE (inspect.hasFollowers());
}

// With ultra on, the set climbs with the rate; with it off, set 3 serves up to 96000 and set 4 the
// rest. The last argument builds unique test names such as 44100_ultra.
INSTANTIATE_TEST_SUITE_P (
    EveryRateAndMode,
    Preparation,
    testing::Values (PreparationCase { 44100, true, 0, 1 }, PreparationCase { 44100, false, 3, 1 },
                     PreparationCase { 48000, true, 1, 1 }, PreparationCase { 48000, false, 3, 1 },
                     PreparationCase { 88200, true, 2, 0 }, PreparationCase { 88200, false, 3, 0 },
                     PreparationCase { 96000, true, 3, 0 }, PreparationCase { 96000, false, 3, 0 },
                     PreparationCase { 176400, true, 4, 0 }, PreparationCase { 176400, false, 4, 0 },
                     PreparationCase { 192000, true, 4, 0 }, PreparationCase { 192000, false, 4, 0 }),
    [] (const auto& info) { return std::to_string (static_cast<int> (info.param.rate)) + (info.param.ultra ? "_ultra" : "_plain"); });

TEST (PreparationRules, TwoTimesOversamplerHasALatency)
{
    // If this were zero, the table could not tell order 1 from order 0 by latency.
    EXPECT_GT (twoTimesLatency(), 0);
}

TEST (PreparationRules, UnsupportedRateKeepsThePreviousPair)
{
    auto p = test::makeProcessor();
    test::setParameter (*p, "boostKnob", 2.0f);
    test::prepare (*p, 48000, 256);
    const int latency = p->getLatencySamples();

    test::prepare (*p, 22050, 256);
    ProcessorInspector inspect (*p);
    EXPECT_EQ (inspect.currentIndex(), 5 * 1 + 2);
    EXPECT_EQ (inspect.oversamplingOrder(), 1);
    EXPECT_EQ (p->getLatencySamples(), latency);
}

TEST (PreparationRules, FirstPreparationAtAnUnsupportedRateSkipsTheModels)
{
    auto p = test::makeProcessor();
    test::prepare (*p, 22050, 256);
    ProcessorInspector inspect (*p);
    EXPECT_EQ (inspect.currentIndex(), -1);
    EXPECT_FALSE (inspect.modelsSelected());
    EXPECT_EQ (p->getLatencySamples(), twoTimesLatency());

    // The chain still runs and stays finite, with no model and no per-block choice.
    for (int block = 0; block < 40; ++block)
    {
        auto buffer = test::sine (2, 256, 22050, 440, 0.5f, block * 256);
        test::process (*p, buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
    EXPECT_EQ (inspect.currentIndex(), -1);
}

TEST (PreparationRules, LowPassesStayBelowNyquistAtLowRates)
{
    // The low-pass default of 20000 lies above half of each rate (4000, 11025 and 16000). A cutoff
    // beyond Nyquist can make an IIR filter unstable, and the peak limit below catches such
    // growth.
    for (double rate : { 8000.0, 22050.0, 32000.0 })
    {
        auto p = test::makeProcessor();
        test::prepare (*p, rate, 256);
        for (int block = 0; block < 200; ++block)
        {
            auto buffer = test::noise (2, 256, static_cast<unsigned> (block));
            test::process (*p, buffer);
            ASSERT_LT (test::peak (buffer), 20.0f) << rate;
        }
    }
}

TEST (PreparationRules, ReleasedProcessorPassesAudioAndKeepsItsMeters)
{
    auto p = test::makeProcessor();
    test::prepare (*p, 44100, 256);
    for (int block = 0; block < 30; ++block)
    {
        auto buffer = test::sine (2, 256, 44100, 440, 0.5f, block * 256);
        test::process (*p, buffer);
    }
    const float left = p->meterLevelLeft, right = p->meterLevelRight;
    // A zero level would let the meter comparisons after the release pass without proving
    // anything.
    EXPECT_GT (left, 0.0f);

    p->releaseResources();
    EXPECT_FALSE (ProcessorInspector (*p).isPrepared());
    auto buffer = test::noise (2, 256, 9);
    const auto original = buffer;
    test::process (*p, buffer);
    EXPECT_TRUE (test::identical (buffer, original));
    EXPECT_EQ (p->meterLevelLeft.load(), left);
    EXPECT_EQ (p->meterLevelRight.load(), right);
}
