#pragma once

#include <vector>

namespace brakmora
{

/** Sizes shared by every network of the engine. */
constexpr int hiddenSize = 40;
constexpr int numGates = 4;

/** Gate order inside a layer: the three sigmoid gates first, the candidate last. */
enum Gate : int
{
    forgetGate = 0,
    inputGate = 1,
    outputGate = 2,
    candidateGate = 3
};

/** The row of the 160-row model-file arrays that holds unit u of a layer gate.
    The file stores its blocks as input, forget, candidate, output; the layer as
    forget, input, output, candidate.
*/
constexpr int fileRowOf (int gate, int unit) noexcept
{
    constexpr int fileBlock[numGates] = { 1, 0, 3, 2 };
    return hiddenSize * fileBlock[gate] + unit;
}

/** A 40-unit LSTM layer with N inputs (N = 1, 2 or 3).

    A plain fixed-size value: no heap, no virtuals, all zero when value-initialised.
    Every run of 40 floats is aligned so the vector steps can load whole groups.
*/
template <int N>
struct LstmLayer
{
    static_assert (N >= 1 && N <= 3, "an LstmLayer takes one to three inputs");
    static constexpr int numInputs = N;

    alignas (32) float hiddenState[hiddenSize];
    alignas (32) float inputWeights[numGates][N][hiddenSize];               // W[gate][n][u]
    alignas (32) float inputProducts[hiddenSize];
    alignas (32) float recurrentWeights[numGates][hiddenSize][hiddenSize];  // U[gate][k][u]
    alignas (32) float bias[numGates][hiddenSize];
    alignas (32) float gateValues[numGates][hiddenSize];
    alignas (32) float cellState[hiddenSize];

    /** Advances the hidden and cell state by one sample. input points at the
        owning network's 16-byte aligned four-lane input vector.
    */
    void step (const float* input) noexcept;

    /** Writes inputWeights from the transposed file matrix: N rows of at least
        160 values, row n holding input n's weight of every file row.
        Throws ModelFileError when the matrix is too small.
    */
    void setInputWeights (const std::vector<std::vector<float>>& transposed);

    /** Clears the running state (hidden and cell); weights stay. */
    void clearState() noexcept;
};

/** The output layer: one value from the 40 hidden values. */
struct DenseLayer
{
    float bias;
    alignas (16) float weights[hiddenSize];

    /** y = sum of weights[u] * h[u] as four interleaved partial sums, plus bias. */
    float forward (const float* hidden) const noexcept;
};

/** Input vector, dense output layer and recurrent layer of one network. */
template <int N>
struct LstmNetwork
{
    alignas (16) float input[4];
    DenseLayer dense;
    LstmLayer<N> lstm;
};

extern template struct LstmLayer<1>;
extern template struct LstmLayer<2>;
extern template struct LstmLayer<3>;

} // namespace brakmora
