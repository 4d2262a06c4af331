// The whole channel model against an independent double-precision LSTM with
// exact sigmoid and tanh, within the error bound that the reference carries.
#include "ExactLstm.h"
#include "TestNetworks.h"
#include "engine/LstmModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace brakmora;


TEST (NetworkAccuracy, ChannelModelFollowsExactLstmWithinDerivedBound)
{
    // Recurrent weights small enough that errors die out instead of adding up
    // through the memory; the input weights drive the gates well into their
    // curved range.
    const auto file = test::randomModelFile (1, 11, { 2.5f, 0.008f, 1.0f, 0.3f });
    auto model = std::make_unique<LstmModel>();
    model->load (test::toBlock (file));
    test::ExactLstm exact (file);

    constexpr int numSamples = 20000;
    std::vector<float> input (numSamples), output (numSamples);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
    for (int i = 0; i < numSamples; ++i)
        input[static_cast<size_t> (i)] = static_cast<float> (0.8 * std::sin (i * 0.031) + 0.5 * std::sin (i * 0.0071)) + noise (rng);

    model->process (input.data(), output.data(), numSamples);

    double worst = 0, worstBound = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        double bound = 0;
        const double expected = exact.step (input[static_cast<size_t> (i)], bound);
        const double error = std::abs (output[static_cast<size_t> (i)] - expected);
        ASSERT_LE (error, bound) << "sample " << i;
        worst = std::max (worst, error);
        worstBound = std::max (worstBound, bound);
    }

    std::printf ("largest difference %.3g, largest bound %.3g\n", worst, worstBound);
    // The bound itself must be tight enough to catch a wrong gate or weight.
    EXPECT_LT (worstBound, 1e-3);
    EXPECT_GT (worst, 0.0);
}
