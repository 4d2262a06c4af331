#include "ScalarReference.h"
#include "TestNetworks.h"
#include "engine/StepKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace brakmora;

namespace
{
template <int N>
bool sameState (const LstmLayer<N>& a, const LstmLayer<N>& b)
{
    return std::memcmp (a.hiddenState, b.hiddenState, sizeof a.hiddenState) == 0
        && std::memcmp (a.cellState, b.cellState, sizeof a.cellState) == 0;
}

template <int N>
void fillInput (LstmNetwork<N>& net, float x, float p1, float p2)
{
    if constexpr (N == 1)
        net.input[0] = net.input[1] = net.input[2] = net.input[3] = x;
    else
    {
        net.input[0] = x;
        net.input[1] = p1;
        net.input[2] = N == 3 ? p2 : 0.0f;
        net.input[3] = 0.0f;
    }
}

/** Runs the vector step of one width and the scalar reference side by side. */
template <int N>
void expectVectorStepMatchesReference (SimdLevel level, unsigned seed)
{
    if (setSimdLevel (level) != level)
        GTEST_SKIP() << "this CPU has no AVX";

    std::mt19937 rng (seed);
    auto vectorNet = std::make_unique<LstmNetwork<N>>();
    // Large weights drive the gates into saturation as well as the middle.
    test::randomise (*vectorNet, rng, { 2.0f, 0.4f, 1.5f, 0.3f });
    auto referenceNet = std::make_unique<LstmNetwork<N>> (*vectorNet);

    std::uniform_real_distribution<float> small (-1.0f, 1.0f), large (-40.0f, 40.0f), huge (-5000.0f, 5000.0f);

    for (int i = 0; i < 3000; ++i)
    {
        // Now and then an input large enough to saturate the activations.
        const float x = i % 211 == 0 ? huge (rng) : i % 97 == 0 ? large (rng) : small (rng);
        fillInput (*vectorNet, x, small (rng), large (rng));
        std::memcpy (referenceNet->input, vectorNet->input, sizeof vectorNet->input);

        vectorNet->lstm.step (vectorNet->input);
        reference::step (referenceNet->lstm, referenceNet->input);

        ASSERT_TRUE (sameState (vectorNet->lstm, referenceNet->lstm)) << "sample " << i;
        const float y = vectorNet->dense.forward (vectorNet->lstm.hiddenState);
        const float yRef = reference::dense (referenceNet->dense, referenceNet->lstm.hiddenState);
        ASSERT_EQ (std::memcmp (&y, &yRef, sizeof y), 0) << "sample " << i;
    }

    setSimdLevel (SimdLevel::avx);
}
} // namespace

class VectorStep : public testing::TestWithParam<SimdLevel>
{
};

TEST_P (VectorStep, MatchesScalarReferenceBitForBitOneInput) { expectVectorStepMatchesReference<1> (GetParam(), 1); }
TEST_P (VectorStep, MatchesScalarReferenceBitForBitTwoInputs) { expectVectorStepMatchesReference<2> (GetParam(), 2); }
TEST_P (VectorStep, MatchesScalarReferenceBitForBitThreeInputs) { expectVectorStepMatchesReference<3> (GetParam(), 3); }

INSTANTIATE_TEST_SUITE_P (Widths, VectorStep, testing::Values (SimdLevel::sse, SimdLevel::avx),
                          [] (const auto& info) { return info.param == SimdLevel::sse ? "Sse" : "Avx"; });

TEST (Step, DefaultWidthIsTheWidestTheCpuRuns)
{
    EXPECT_EQ (getSimdLevel(), cpuSupportsAvx() ? SimdLevel::avx : SimdLevel::sse);
}

TEST (Step, AllZeroNetworkStaysExactlyZero)
{
    auto net = std::make_unique<LstmNetwork<1>>();

    for (float x : { 0.0f, 1.0f, -3.5f, 1.0e6f })
    {
        fillInput (*net, x, 0, 0);
        net->lstm.step (net->input);

        for (int u = 0; u < hiddenSize; ++u)
        {
            EXPECT_EQ (net->lstm.gateValues[forgetGate][u], 0.5f);
            EXPECT_EQ (net->lstm.gateValues[inputGate][u], 0.5f);
            EXPECT_EQ (net->lstm.gateValues[outputGate][u], 0.5f);
            EXPECT_EQ (net->lstm.gateValues[candidateGate][u], 0.0f);
            EXPECT_EQ (net->lstm.cellState[u], 0.0f);
            EXPECT_EQ (net->lstm.hiddenState[u], 0.0f);
        }
        EXPECT_EQ (net->dense.forward (net->lstm.hiddenState), 0.0f);
    }
}

TEST (Step, NotANumberLatchesUntilTheStateIsClearedWhileInfinitySaturates)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        std::mt19937 rng (7);
        auto net = std::make_unique<LstmNetwork<1>>();
        test::randomise (*net, rng);

        fillInput (*net, bad, 0, 0);
        net->lstm.step (net->input);

        for (int i = 0; i < 10; ++i)
        {
            fillInput (*net, 0.1f, 0, 0);
            net->lstm.step (net->input);
        }

        const bool latched = std::isnan (bad);
        EXPECT_EQ (std::isnan (net->lstm.hiddenState[0]), latched) << bad;
        EXPECT_EQ (std::isnan (net->lstm.cellState[0]), latched) << bad;

        net->lstm.clearState();
        fillInput (*net, 0.1f, 0, 0);
        net->lstm.step (net->input);
        for (int u = 0; u < hiddenSize; ++u)
            EXPECT_TRUE (std::isfinite (net->lstm.hiddenState[u]));
    }
}
