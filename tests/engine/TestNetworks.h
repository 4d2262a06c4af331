/*
 * Fills networks with uniform random weights and builds the JSON form of a model, both from a
 * seeded generator so that a test can repeat its data. A model is put together by makeModelFile,
 * which asks a callback for each weight; randomModelFile supplies a random callback, and toBlock
 * turns text or JSON into the bytes a loader would read.
 */
#pragma once

// Helpers that fill networks with reproducible random weights and build model
// files in memory.

#include "engine/LstmLayer.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <random>

namespace brakmora::test
{

// Each field is a half-width: a value a means a uniform draw from -a to a. The dense field covers
// both the weights and the bias of the output layer.
struct WeightScale
{
    float input = 1.0f;
    float recurrent = 0.2f;
    float bias = 0.5f;
    float dense = 0.2f;
};

// Draws run in a fixed order from the caller's generator, so reordering these loops would give
// other networks for the same seed. The hidden and cell state are left as they were.
template <int N>
void randomise (LstmNetwork<N>& network, std::mt19937& rng, WeightScale scale = {})
{
    auto uniform = [&rng] (float a) { return std::uniform_real_distribution<float> (-a, a) (rng); };
    auto& l = network.lstm;

    for (auto& gate : l.inputWeights)
        for (auto& row : gate)
            for (auto& w : row)
                w = uniform (scale.input);
    for (auto& gate : l.recurrentWeights)
        for (auto& row : gate)
            for (auto& w : row)
                w = uniform (scale.recurrent);
    for (auto& gate : l.bias)
        for (auto& b : gate)
            b = uniform (scale.bias);
    for (auto& w : network.dense.weights)
        w = uniform (scale.dense);
    network.dense.bias = uniform (scale.dense);
}

/** A model file whose every number comes from value (key, row, column). */
inline nlohmann::json makeModelFile (int inputSize, int columns,
                                     const std::function<float (const std::string&, int, int)>& value)
{
    // The 160 rows are 4 gates times 40 hidden units. The width comes from columns while the
    // header states inputSize, so a caller can make the two disagree.
    auto matrix = [&] (const std::string& key, int rows, int cols)
    {
        auto m = nlohmann::json::array();
        for (int r = 0; r < rows; ++r)
        {
            auto row = nlohmann::json::array();
            for (int c = 0; c < cols; ++c)
                row.push_back (value (key, r, c));
            m.push_back (row);
        }
        return m;
    };
    auto vector = [&] (const std::string& key, int size)
    {
        auto v = nlohmann::json::array();
        for (int r = 0; r < size; ++r)
            v.push_back (value (key, r, 0));
        return v;
    };

    return {
        { "model_data",
          { { "model", "SimpleRNN" }, { "input_size", inputSize }, { "skip", 1 }, { "output_size", 1 },
            { "unit_type", "LSTM" }, { "num_layers", 1 }, { "hidden_size", 40 }, { "bias_fl", true } } },
        { "state_dict",
          { { "rec.weight_ih_l0", matrix ("rec.weight_ih_l0", 160, columns) },
            { "rec.weight_hh_l0", matrix ("rec.weight_hh_l0", 160, 40) },
            { "rec.bias_ih_l0", vector ("rec.bias_ih_l0", 160) },
            { "rec.bias_hh_l0", vector ("rec.bias_hh_l0", 160) },
            { "lin.weight", matrix ("lin.weight", 1, 40) },
            { "lin.bias", vector ("lin.bias", 1) } } }
    };
}

inline juce::MemoryBlock toBlock (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}

inline juce::MemoryBlock toBlock (const nlohmann::json& file)
{
    return toBlock (file.dump());
}

/** A model file with random weights in the given ranges. */
inline nlohmann::json randomModelFile (int inputSize, unsigned seed, WeightScale scale = {})
{
    std::mt19937 rng (seed);
    // The braces in makeModelFile are evaluated left to right, which fixes the order of the draws
    // for a given seed.
    return makeModelFile (inputSize, inputSize, [&] (const std::string& key, int, int)
    {
        // The file has two bias vectors per gate, so each gets half the range: with 0.5, each lies
        // within 0.25 of zero and their sum within 0.5.
        const float a = key == "rec.weight_ih_l0" ? scale.input
                      : key == "rec.weight_hh_l0" ? scale.recurrent
                      : key.rfind ("rec.bias", 0) == 0 ? scale.bias * 0.5f
                                                      : scale.dense;
        return std::uniform_real_distribution<float> (-a, a) (rng);
    });
}

} // namespace brakmora::test
