/*
 * Checks block processing against a scalar network or a second model that is stepped beside it.
 * Most tests load a file of random weights, copy the model or its network, run the same signal
 * through both and compare. The copy has to be made first, because processing moves the hidden and
 * cell state on. Further tests cover the second input's ramp between blocks, empty blocks, reset
 * and allocations.
 */
#include "ScalarReference.h"
#include "TestNetworks.h"
#include "engine/LstmModel.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

using namespace brakmora;

namespace
{
std::vector<float> testSignal (int n, float scale = 0.7f)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = scale * static_cast<float> (std::sin (i * 0.05) + 0.3 * std::sin (i * 0.71));
    return x;
}

std::unique_ptr<LstmModel> randomModel (int inputSize, unsigned seed)
{
    auto model = std::make_unique<LstmModel>();
    model->load (test::toBlock (test::randomModelFile (inputSize, seed)));
    return model;
}

bool sameFloats (const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares bits, not values: 0.0 and -0.0 count as different, and a NaN equals a NaN of the
    // same bits. The size test comes first so that memcmp stays inside both vectors.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

TEST (LstmModel, NeverLoadedModelPassesInputThroughExactly)
{
    auto model = std::make_unique<LstmModel>();
    EXPECT_EQ (model->inputSize, 1);

    const auto input = testSignal (257, 3.0f);
    std::vector<float> out1 (input.size()), out2 (input.size());
    model->process (input.data(), out1.data(), 257);
    model->process (input.data(), 0.7f, out2.data(), 257);

    EXPECT_TRUE (sameFloats (out1, input));
    EXPECT_TRUE (sameFloats (out2, input));
}

TEST (LstmModel, OneInputFormIsTheReferenceNetworkPlusTheInput)
{
    auto model = randomModel (1, 3);
    auto reference = std::make_unique<LstmNetwork<1>> (model->network1);

    const auto input = testSignal (1000);
    std::vector<float> out (input.size()), expected (input.size());
    model->process (input.data(), out.data(), 1000);
    reference::processOneInput (*reference, input.data(), expected.data(), 1000);

    EXPECT_TRUE (sameFloats (out, expected));
}

TEST (LstmModel, InPlaceEqualsSeparateBuffers)
{
    for (int inputSize : { 1, 2 })
    {
        auto a = randomModel (inputSize, 4);
        // Both models start with the same weights and state, so a difference points to the shared
        // buffer, where an input sample is gone once the output is written over it.
        auto b = std::make_unique<LstmModel> (*a);

        const auto input = testSignal (500);
        std::vector<float> separate (input.size()), inPlace = input;

        if (inputSize == 1)
        {
            a->process (input.data(), separate.data(), 500);
            b->process (inPlace.data(), inPlace.data(), 500);
        }
        else
        {
            a->process (input.data(), 0.4f, separate.data(), 500);
            b->process (inPlace.data(), 0.4f, inPlace.data(), 500);
        }

        EXPECT_TRUE (sameFloats (separate, inPlace)) << inputSize;
    }
}

TEST (LstmModel, TwoInputFormRampsTheSecondInputAcrossTheBlock)
{
    auto model = randomModel (2, 9);
    auto reference = std::make_unique<LstmNetwork<2>> (model->network2);

    const float x[4] = { 0.1f, -0.2f, 0.3f, 0.05f };
    // The ramp starts from 0: 0.3 / 4 = 0.075 gives 0.075, 0.15, 0.225 and 0.3, so the last sample
    // of the block reaches the new value. The second block brings the same value and stays at 0.3.
    const float step = 0.3f / 4.0f;
    const float expectedRamp[8] = { 1 * step, 2 * step, 3 * step, 4 * step, 0.3f, 0.3f, 0.3f, 0.3f };

    float out[8];
    model->process (x, 0.3f, out, 4);
    EXPECT_TRUE (model->paramChanged);
    EXPECT_EQ (model->paramStep, step);
    model->process (x, 0.3f, out + 4, 4);
    EXPECT_FALSE (model->paramChanged);
    EXPECT_EQ (model->previousParam, 0.3f);

    for (int i = 0; i < 8; ++i)
    {
        reference->input[0] = x[i % 4];
        reference->input[1] = expectedRamp[i];
        reference->input[2] = reference->input[3] = 0.0f;
        reference::step (reference->lstm, reference->input);
        const float y = reference::dense (reference->dense, reference->lstm.hiddenState) + x[i % 4];
        EXPECT_EQ (out[i], y) << "sample " << i;
    }
}

TEST (LstmModel, TwoInputRampStaysExactAcrossLongBlocks)
{
    auto model = randomModel (2, 11);
    auto reference = std::make_unique<LstmNetwork<2>> (model->network2);
    float previous = 0.0f;

    // Lengths around the size in which the ramp is worked out.
    for (const auto& [length, param] : std::vector<std::pair<int, float>> { { 255, 0.8f }, { 256, 0.1f }, { 257, 0.1f },
                                                                             { 600, -0.4f }, { 1, 0.3f }, { 513, 0.9f } })
    {
        const auto input = testSignal (length);
        std::vector<float> out (input.size());
        model->process (input.data(), param, out.data(), length);

        const float step = (param - previous) / static_cast<float> (length);
        for (int i = 0; i < length; ++i)
        {
            reference->input[0] = input[static_cast<size_t> (i)];
            // The position is worked out from the start of the block, because adding step again
            // and again would round differently. With 0.8 over 255 samples, sample 0 gets about
            // 0.00314. An unchanged value, as in the block of 257, is used as it is.
            reference->input[1] = param != previous ? previous + static_cast<float> (i + 1) * step : param;
            reference->input[2] = reference->input[3] = 0.0f;
            reference::step (reference->lstm, reference->input);
            const float y = reference::dense (reference->dense, reference->lstm.hiddenState) + input[static_cast<size_t> (i)];
            ASSERT_EQ (std::memcmp (&out[static_cast<size_t> (i)], &y, sizeof y), 0) << "block of " << length << ", sample " << i;
        }
        // The next ramp starts from the requested value, even where rounding left the last ramp
        // sample slightly off it.
        previous = param;
    }
}

TEST (LstmModel, EmptyTwoInputBlockOnlyTakesTheNewValue)
{
    auto model = randomModel (2, 10);
    const auto before = std::make_unique<LstmModel> (*model);

    float out = 42.0f;
    // Without samples the null input is not read and no ramp runs, but the value is taken over.
    // The one-sample block below therefore starts at 0.6 instead of ramping up from 0.
    model->process (nullptr, 0.6f, &out, 0);
    EXPECT_EQ (out, 42.0f);
    EXPECT_EQ (model->previousParam, 0.6f);
    EXPECT_EQ (std::memcmp (&model->network2, &before->network2, sizeof model->network2), 0);

    const float x = 0.2f;
    model->process (&x, 0.6f, &out, 1);
    EXPECT_FALSE (model->paramChanged);
}

TEST (LstmModel, NotANumberParameterCountsAsAChange)
{
    auto model = randomModel (2, 12);
    const float x[2] = { 0.1f, 0.1f };
    float out[2];
    // A NaN is unequal to every number, so != sees a change here, while a test on the size of the
    // difference would not.
    model->process (x, std::nanf (""), out, 2);
    EXPECT_TRUE (model->paramChanged);
}

TEST (LstmModel, ResetClearsTheNetworkThatTheInputSizeSelects)
{
    for (int inputSize : { 1, 2, 3, 0 })
    {
        auto model = std::make_unique<LstmModel>();
        for (auto* layerState : { model->network1.lstm.hiddenState, model->network1.lstm.cellState,
                                  model->network2.lstm.hiddenState, model->network2.lstm.cellState })
            std::fill (layerState, layerState + hiddenSize, 0.5f);
        model->inputSize = inputSize;
        model->reset();

        // Size 1 clears the first network and the other sizes tried clear the second, each leaving
        // the other at 0.5. Unit 39 is the last of 40, so a clear that stops early is noticed.
        const bool firstCleared = inputSize == 1;
        EXPECT_EQ (model->network1.lstm.hiddenState[7], firstCleared ? 0.0f : 0.5f) << inputSize;
        EXPECT_EQ (model->network1.lstm.cellState[39], firstCleared ? 0.0f : 0.5f) << inputSize;
        EXPECT_EQ (model->network2.lstm.hiddenState[7], firstCleared ? 0.5f : 0.0f) << inputSize;
        EXPECT_EQ (model->network2.lstm.cellState[39], firstCleared ? 0.5f : 0.0f) << inputSize;
    }
}

TEST (LstmModel, ProcessAndResetAllocateNothing)
{
    auto model = randomModel (1, 13);
    auto input = testSignal (512);
    std::vector<float> out (512);

    // The counter starts after the model and vectors exist, so their own memory is not counted.
    test::AllocationCounter allocations;
    model->process (input.data(), out.data(), 512);
    model->process (input.data(), 0.5f, out.data(), 512);
    model->process (input.data(), input.data(), 512);
    model->reset();
    EXPECT_EQ (allocations.count(), 0u);
}
