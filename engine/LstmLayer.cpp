/*
 * Sends the recurrent step and the block loops to the SSE or AVX kernels according to one
 * process-wide atomic width, and holds the layer's weight import, state reset and dense sum. Each
 * dispatcher reads the width once per call, so a block never changes kernels midway. The weight
 * import reorders file rows into the per-gate layout of the layer.
 */
#include "LstmLayer.h"
#include "ModelFileError.h"
#include "StepKernels.h"

#include <algorithm>
#include <atomic>
#include <immintrin.h>

namespace brakmora
{

namespace
{
    SimdLevel bestSupportedLevel() noexcept
    {
        return cpuSupportsAvx() ? SimdLevel::avx : SimdLevel::sse;
    }

    std::atomic<SimdLevel> activeLevel { bestSupportedLevel() };

    constexpr int numFileRows = numGates * hiddenSize;
} // namespace

bool cpuSupportsAvx() noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    // Also checks that the OS saves the upper register halves.
    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}

SimdLevel getSimdLevel() noexcept
{
    // Relaxed order is enough: the level guards no other data, and both kernels work on the same
    // layer layout.
    return activeLevel.load (std::memory_order_relaxed);
}

SimdLevel setSimdLevel (SimdLevel level) noexcept
{
    // Running AVX code on a CPU without it would fault, so the request is lowered before it is
    // stored.
    if (level == SimdLevel::avx && ! cpuSupportsAvx())
        level = SimdLevel::sse;

    activeLevel.store (level, std::memory_order_relaxed);
    return level;
}

template <int N>
void LstmLayer<N>::step (const float* input) noexcept
{
    if (getSimdLevel() == SimdLevel::avx)
        avx::step (*this, input);
    else
        sse::step (*this, input);
}

void processBlock (LstmNetwork<1>& network, const float* input, float* output, int numSamples) noexcept
{
    if (getSimdLevel() == SimdLevel::avx)
        avx::processBlock (network, input, output, numSamples);
    else
        sse::processBlock (network, input, output, numSamples);
}

void processBlock (LstmNetwork<2>& network, const float* input, const float* second, float* output, int numSamples) noexcept
{
    if (getSimdLevel() == SimdLevel::avx)
        avx::processBlock (network, input, second, output, numSamples);
    else
        sse::processBlock (network, input, second, output, numSamples);
}

template <int N>
void LstmLayer<N>::setInputWeights (const std::vector<std::vector<float>>& transposed)
{
    // Both size checks run before the first write, so a rejected matrix leaves inputWeights as it
    // was. Surplus columns and rows are accepted and ignored.
    if (transposed.size() < static_cast<size_t> (N))
        throw ModelFileError ("input weights have " + std::to_string (transposed.size()) + " columns, "
                              + std::to_string (N) + " needed");

    for (int n = 0; n < N; ++n)
        if (transposed[static_cast<size_t> (n)].size() < static_cast<size_t> (numFileRows))
            throw ModelFileError ("input weights have " + std::to_string (transposed[static_cast<size_t> (n)].size())
                                  + " rows, " + std::to_string (numFileRows) + " needed");

    // Gate 0, unit 5 reads file row 40 * 1 + 5 = 45, because the file puts its input block first.
    for (int gate = 0; gate < numGates; ++gate)
        for (int n = 0; n < N; ++n)
            for (int u = 0; u < hiddenSize; ++u)
                inputWeights[gate][n][u] = transposed[static_cast<size_t> (n)][static_cast<size_t> (fileRowOf (gate, u))];
}

template <int N>
void LstmLayer<N>::clearState() noexcept
{
    std::fill (std::begin (hiddenState), std::end (hiddenState), 0.0f);
    std::fill (std::begin (cellState), std::end (cellState), 0.0f);
}

float DenseLayer::forward (const float* hidden) const noexcept
{
    // Lane l holds the partial sum S_l over the units u with u mod 4 == l.
    __m128 sums = _mm_setzero_ps();

    // 40 units make ten groups of four with no remainder. The aligned loads need hidden on a
    // 16-byte boundary.
    for (int u = 0; u < hiddenSize; u += 4)
        sums = _mm_add_ps (sums, _mm_mul_ps (_mm_load_ps (weights + u), _mm_load_ps (hidden + u)));

    alignas (16) float s[4];
    _mm_store_ps (s, sums);
    // Float addition is not associative, so regrouping these sums or adding the bias earlier could
    // change the last bits.
    return ((s[1] + s[3]) + (s[0] + s[2])) + bias;
}

template struct LstmLayer<1>;
template struct LstmLayer<2>;
template struct LstmLayer<3>;

} // namespace brakmora
