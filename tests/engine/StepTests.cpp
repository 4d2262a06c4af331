/*
 * Checks the LSTM step code bit for bit against a scalar reference at SSE and AVX width, and pins
 * down a few exact results. Two networks start as copies of each other with the same random
 * weights; one goes through the code under test and the other through the reference, and their
 * states and outputs are compared as raw bytes after each step or block. The SIMD level is chosen
 * by a free function and not per network, so the helpers select it first and ask for AVX again at
 * the end.
 */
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
// Compares bytes rather than values, so +0 and -0 count as different and a NaN equals a NaN with
// the same bits.
template <int N>
bool sameState (const LstmLayer<N>& a, const LstmLayer<N>& b)
{
    return std::memcmp (a.hiddenState, b.hiddenState, sizeof a.hiddenState) == 0
        && std::memcmp (a.cellState, b.cellState, sizeof a.cellState) == 0;
}

// A single input is copied to all four lanes. With two or three inputs the unused lanes are zero,
// so N = 2 gives { x, p1, 0, 0 } and ignores p2.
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
    // The returned level is the one in force. If it differs from the request, the comparison would
    // only repeat the other width, so the test is skipped.
    if (setSimdLevel (level) != level)
        GTEST_SKIP() << "this CPU has no AVX";

    std::mt19937 rng (seed);
    auto vectorNet = std::make_unique<LstmNetwork<N>>();
    // Large weights drive the gates into saturation as well as the middle.
    test::randomise (*vectorNet, rng, { 2.0f, 0.4f, 1.5f, 0.3f });
    // Copied after the weights are drawn, so both networks begin with equal weights and equal
    // state.
    auto referenceNet = std::make_unique<LstmNetwork<N>> (*vectorNet);

    std::uniform_real_distribution<float> small (-1.0f, 1.0f), large (-40.0f, 40.0f), huge (-5000.0f, 5000.0f);

    for (int i = 0; i < 3000; ++i)
    {
        // Now and then an input large enough to saturate the activations.
        const float x = i % 211 == 0 ? huge (rng) : i % 97 == 0 ? large (rng) : small (rng);
        // The two draws in this call may happen in either order, so the reference gets its input
        // by copying the bytes, not by drawing again. Among the first samples, 0 is huge, 97 and
        // 194 are large and 211 is huge.
        fillInput (*vectorNet, x, small (rng), large (rng));
        std::memcpy (referenceNet->input, vectorNet->input, sizeof vectorNet->input);

        vectorNet->lstm.step (vectorNet->input);
        reference::step (referenceNet->lstm, referenceNet->input);

        ASSERT_TRUE (sameState (vectorNet->lstm, referenceNet->lstm)) << "sample " << i;
        const float y = vectorNet->dense.forward (vectorNet->lstm.hiddenState);
        const float yRef = reference::dense (referenceNet->dense, referenceNet->lstm.hiddenState);
        ASSERT_EQ (std::memcmp (&y, &yRef, sizeof y), 0) << "sample " << i;
    }

    // DefaultWidthIsTheWidestTheCpuRuns reads the level later in the same process, so the SSE run
    // must not leave the narrow width selected.
    setSimdLevel (SimdLevel::avx);
}

/** Runs processBlock at one width over blocks of many lengths, in place and
    into a separate buffer, against the scalar reference stepped sample by
    sample: the outputs and the state after every block must have the same
    bits. Blocks of one and two samples never reach the loop that overlaps
    consecutive samples; the longer ones do.
*/
template <int N>
void expectBlocksMatchReference (SimdLevel level, unsigned seed)
{
    if (setSimdLevel (level) != level)
        GTEST_SKIP() << "this CPU has no AVX";

    std::mt19937 rng (seed);
    auto blockNet = std::make_unique<LstmNetwork<N>>();
    test::randomise (*blockNet, rng, { 2.0f, 0.4f, 1.5f, 0.3f });
    auto referenceNet = std::make_unique<LstmNetwork<N>> (*blockNet);

    std::uniform_real_distribution<float> small (-1.0f, 1.0f), huge (-5000.0f, 5000.0f);
    // The networks are not reset between entries, so each block starts from the state the one
    // before it left behind.
    const struct
    {
        int length;
        bool inPlace;
    } blocks[] = { { 1, false }, { 2, true }, { 3, false }, { 1, true }, { 5, false }, { 16, true },
                   { 97, false }, { 2, false }, { 512, true }, { 31, false }, { 256, false }, { 7, true } };

    for (const auto& block : blocks)
    {
        std::vector<float> x (static_cast<size_t> (block.length)), second (x.size()), out (x.size()), expected (x.size());
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The first huge sample is at index 40, so short blocks hold only small values, while
            // the block of 97 has two huge ones, at 40 and 81.
            x[i] = i % 41 == 40 ? huge (rng) : small (rng);
            second[i] = small (rng);
        }

        // The reference has to run first: with an in-place block, processBlock overwrites x, which
        // is also the dry signal added to each expected sample.
        for (size_t i = 0; i < x.size(); ++i)
        {
            fillInput (*referenceNet, x[i], second[i], 0.0f);
            reference::step (referenceNet->lstm, referenceNet->input);
            expected[i] = reference::dense (referenceNet->dense, referenceNet->lstm.hiddenState) + x[i];
        }

        float* const output = block.inPlace ? x.data() : out.data();
        if constexpr (N == 1)
            processBlock (*blockNet, x.data(), output, block.length);
        else
            processBlock (*blockNet, x.data(), second.data(), output, block.length);

        ASSERT_EQ (std::memcmp (output, expected.data(), expected.size() * sizeof (float)), 0) << "block of " << block.length;
        ASSERT_TRUE (sameState (blockNet->lstm, referenceNet->lstm)) << "block of " << block.length;
    }

    // An empty block changes nothing.
    const auto before = std::make_unique<LstmNetwork<N>> (*blockNet);
    // With a length of 0 the null pointers must not be read or written.
    if constexpr (N == 1)
        processBlock (*blockNet, nullptr, nullptr, 0);
    else
        processBlock (*blockNet, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE (sameState (before->lstm, blockNet->lstm));
    EXPECT_EQ (std::memcmp (before->input, blockNet->input, sizeof before->input), 0);

    setSimdLevel (SimdLevel::avx);
}
} // namespace

class VectorStep : public testing::TestWithParam<SimdLevel>
{
};

TEST_P (VectorStep, MatchesScalarReferenceBitForBitOneInput) { expectVectorStepMatchesReference<1> (GetParam(), 1); }
TEST_P (VectorStep, MatchesScalarReferenceBitForBitTwoInputs) { expectVectorStepMatchesReference<2> (GetParam(), 2); }
TEST_P (VectorStep, MatchesScalarReferenceBitForBitThreeInputs) { expectVectorStepMatchesReference<3> (GetParam(), 3); }
TEST_P (VectorStep, BlocksMatchScalarReferenceBitForBitOneInput) { expectBlocksMatchReference<1> (GetParam(), 4); }
TEST_P (VectorStep, BlocksMatchScalarReferenceBitForBitTwoInputs) { expectBlocksMatchReference<2> (GetParam(), 5); }

// The lambda supplies the suffix of each test name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (Widths, VectorStep, testing::Values (SimdLevel::sse, SimdLevel::avx),
                          [] (const auto& info) { return info.param == SimdLevel::sse ? "Sse" : "Avx"; });

TEST (Step, DefaultWidthIsTheWidestTheCpuRuns)
{
    EXPECT_EQ (getSimdLevel(), cpuSupportsAvx() ? SimdLevel::avx : SimdLevel::sse);
}

TEST (Step, AllZeroNetworkStaysExactlyZero)
{
    // The test relies on zero weights and zero state at the start. Every gate sum is then 0 for
    // these inputs: the sigmoid gives 0.5, tanh gives 0, the new cell is 0.5 * 0 + 0.5 * 0 and the
    // hidden state 0.5 * 0. Nothing is rounded, so exact comparison is right.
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

        // A NaN stays because each new cell is computed from the old one and the hidden state
        // feeds the gates, so ten ordinary inputs cannot wash it out. Infinity only pushes sigmoid
        // and tanh to their finite limits.
        for (int i = 0; i < 10; ++i)
        {
            fillInput (*net, 0.1f, 0, 0);
            net->lstm.step (net->input);
        }

        const bool latched = std::isnan (bad);
        EXPECT_EQ (std::isnan (net->lstm.hiddenState[0]), latched) << bad;
        EXPECT_EQ (std::isnan (net->lstm.cellState[0]), latched) << bad;

        // Clearing the state is enough to recover, since the steps leave the weights alone.
        net->lstm.clearState();
        fillInput (*net, 0.1f, 0, 0);
        net->lstm.step (net->input);
        for (int u = 0; u < hiddenSize; ++u)
            EXPECT_TRUE (std::isfinite (net->lstm.hiddenState[u]));
    }
}
