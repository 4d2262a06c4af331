/*
 * Runs an LSTM network sample by sample, with its state kept in the layer so that a later call
 * continues where the last one stopped. A step turns the previous hidden state and the input into
 * gate values, then updates the cell state and from it the hidden state; the dense layer reduces
 * that to one number. Float addition rounds at each operation, so reordering the terms changes the
 * result.
 */
#pragma once

// A plain scalar model of the recurrent step in the documented operation
// order: one unit at a time, every product and sum its own float operation.
// The vector steps must match it bit for bit.

#include "engine/LstmLayer.h"

#include <cmath>

namespace brakmora::reference
{

/** Clamps into [-limit, limit]; NaN stays NaN. */
inline float clamp (float a, float limit)
{
    if (std::isnan (a))
        return a;
    return a > limit ? limit : (a < -limit ? -limit : a);
}

inline float sigmoid (float input)
{
    // The polynomial times a approximates sinh(a / 2), and s / sqrt(s * s + 1) turns that into
    // tanh(a / 2). At the limit s * s is about 3.4e38, just below the largest float. Slightly
    // beyond it the square would overflow, r would become 0 and the result 0.5 instead of 1.
    const float a = clamp (input, 3709.64282f);
    const float x2 = a * a;
    const float p = ((x2 * 1.90805372e-06f + 0.000255174498f) * x2 + 0.0208503678f) * x2 + 0.5f;
    const float s = p * a;
    const float q = s * s + 1.0f;
    const float r = 1.0f / std::sqrt (q);
    return 0.5f + (0.5f * s) * r;
}

inline float tanh (float input)
{
    // Works like sigmoid, with t approximating sinh(a); past the limit an overflowing square would
    // give 0 instead of 1.
    const float a = clamp (input, 1855.99353f);
    const float x2 = a * a;
    const float p = ((x2 * 0.000243153292f + 0.00818199944f) * x2 + 0.166769937f) * x2 + 1.0f;
    const float t = p * a;
    const float q = t * t + 1.0f;
    const float r = 1.0f / std::sqrt (q);
    return r * t;
}

template <int N>
void step (LstmLayer<N>& layer, const float* input)
{
    float previousH[hiddenSize];
    for (int k = 0; k < hiddenSize; ++k)
        previousH[k] = layer.hiddenState[k];

    const auto preActivation = [&] (int gate, int u)
    {
        float z = 0.0f;
        for (int k = 0; k < hiddenSize; ++k)
            z = z + layer.recurrentWeights[gate][k][u] * previousH[k];

        float inputTerm;
        if (N == 1)
        {
            inputTerm = layer.inputWeights[gate][0][u] * input[0];
        }
        else
        {
            inputTerm = 0.0f;
            for (int n = 0; n < N; ++n)
                inputTerm = inputTerm + layer.inputWeights[gate][n][u] * input[n];
        }

        // The recurrent sum takes the bias first and the input term last; several inputs are
        // summed among themselves before they join.
        return (z + layer.bias[gate][u]) + inputTerm;
    };

    // These gates must be ready before the next loop, whose cell update reads the input and forget
    // gates.
    for (int gate : { forgetGate, inputGate, outputGate })
        for (int u = 0; u < hiddenSize; ++u)
            layer.gateValues[gate][u] = sigmoid (preActivation (gate, u));

    for (int u = 0; u < hiddenSize; ++u)
    {
        const float g = tanh (preActivation (candidateGate, u));
        layer.gateValues[candidateGate][u] = g;
        layer.cellState[u] = (g * layer.gateValues[inputGate][u]) + (layer.gateValues[forgetGate][u] * layer.cellState[u]);
    }

    for (int u = 0; u < hiddenSize; ++u)
        layer.hiddenState[u] = tanh (layer.cellState[u]) * layer.gateValues[outputGate][u];
}

inline float dense (const DenseLayer& d, const float* h)
{
    // Products go to four partial sums by unit index modulo 4, so units 0, 4, 8 and so on share
    // s[0]. The pairs 1 + 3 and 0 + 2 are joined before the bias.
    float s[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int u = 0; u < hiddenSize; ++u)
        s[u % 4] = s[u % 4] + d.weights[u] * h[u];
    return ((s[1] + s[3]) + (s[0] + s[2])) + d.bias;
}

/** The one-input channel model over a block, with the scalar step. */
inline void processOneInput (LstmNetwork<1>& network, const float* input, float* output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Read before output[i] is written, so both pointers may name the same buffer.
        const float x = input[i];
        for (auto& lane : network.input)
            lane = x;
        step (network.lstm, network.input);
        output[i] = dense (network.dense, network.lstm.hiddenState) + x;
    }
}

} // namespace brakmora::reference
