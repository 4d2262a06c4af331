/*
 * Checks the table of embedded models: how an index becomes a resource name, that both channels
 * receive equal models, and that running one channel leaves the other alone. Tests that just read
 * share one loaded pair of banks, while the test that processes audio loads its own pair, because
 * processing changes a model's state.
 */
#include "engine/ModelBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace brakmora;

namespace
{
struct Banks
{
    LstmModel left[modelBankSize] {};
    LstmModel right[modelBankSize] {};
};

const Banks& loadedBanks()
{
    // Loads on the first call and keeps the banks until the program ends. They are handed out as
    // const, so no test can disturb the state that another compares against.
    static const auto banks = []
    {
        auto b = std::make_unique<Banks>();
        loadModelBanks (b->left, b->right);
        return b;
    }();
    return *banks;
}

std::vector<float> pluck (int n)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = static_cast<float> (0.4 * std::exp (-i / 2000.0) * std::sin (i * 0.0627));
    return x;
}
} // namespace

TEST (ModelBank, ResourceNamesFollowSetAndStep)
{
    EXPECT_STREQ (modelResourceName (0), "Mordu_1_44_json");
    // The second argument plus one gives the first number of the name, and the first argument
    // selects the last number: (1, 2) gives 3 and 48. Index 24 is the last valid one.
    EXPECT_STREQ (modelResourceName (bankIndex (1, 2)), "Mordu_3_48_json");
    EXPECT_STREQ (modelResourceName (12), "Mordu_3_88_json");
    EXPECT_STREQ (modelResourceName (bankIndex (3, 4)), "Mordu_5_96_json");
    EXPECT_STREQ (modelResourceName (24), "Mordu_5_192_json");
    EXPECT_EQ (modelResourceName (25), nullptr);
    EXPECT_EQ (modelResourceName (-1), nullptr);
}

TEST (ModelBank, BothBanksHoldTheSameOneInputModels)
{
    const auto& banks = loadedBanks();

    for (int k = 0; k < modelBankSize; ++k)
    {
        EXPECT_EQ (banks.left[k].inputSize, 1) << k;
        EXPECT_EQ (std::memcmp (&banks.left[k], &banks.right[k], sizeof (LstmModel)), 0) << k;
        // Two banks left empty would also be equal, so one weight must be nonzero. The comparison
        // with the previous model below catches one file being loaded into neighbouring places.
        EXPECT_NE (banks.left[k].network1.lstm.recurrentWeights[0][0][0], 0.0f) << k;
        if (k > 0)
        {
            EXPECT_NE (std::memcmp (&banks.left[k].network1, &banks.left[k - 1].network1, sizeof (LstmNetwork<1>)), 0) << k;
        }
    }
}

TEST (ModelBank, ChannelsRunIndependently)
{
    auto banks = std::make_unique<Banks>();
    loadModelBanks (banks->left, banks->right);
    const auto input = pluck (4096);

    for (int k = 0; k < modelBankSize; ++k)
    {
        std::vector<float> left (input.size()), right (input.size());
        banks->left[k].process (input.data(), left.data(), 4096);
        // The right model is untouched by the left one's run ...
        EXPECT_EQ (std::memcmp (&banks->right[k], &loadedBanks().right[k], sizeof (LstmModel)), 0) << k;
        // ... and gives the same output from the same state.
        banks->right[k].process (input.data(), right.data(), 4096);
        EXPECT_EQ (std::memcmp (left.data(), right.data(), left.size() * sizeof (float)), 0) << k;

        for (float y : left)
            ASSERT_TRUE (std::isfinite (y) && std::abs (y) < 4.0f) << k;
    }
}
