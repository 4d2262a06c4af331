// The arithmetic floor of the AVX step (see BaselineStep.h).
#include "BaselineStep.h"

#include <immintrin.h>
#include <utility>

#define BRAKMORA_KERNEL __attribute__ ((target ("avx")))

namespace brakmora::floorstep
{
namespace
{
    using V = __m256;
    constexpr int width = 8;

    // One step: 800 products and sums of the recurrent weights (passes of
    // three and two groups, as the engine runs them), plus 230 multiplies and
    // 170 adds of the activations, cell, input terms and dense output, here
    // on six registers of their own, one or two operations each an iteration.
    constexpr int extraMultiplies = 230;

    template <int first, int count, bool extra, int k>
    BRAKMORA_KERNEL inline void iteration (const LstmLayer<1>& layer, const float* h, __m256 (&acc)[numGates][count],
                                           __m256 (&e)[6]) noexcept
    {
        const __m256 hk = _mm256_broadcast_ss (h + k);
#pragma GCC unroll 4
        for (int g = 0; g < numGates; ++g)
#pragma GCC unroll 4
            for (int j = 0; j < count; ++j)
                acc[g][j] = _mm256_add_ps (acc[g][j], _mm256_mul_ps (_mm256_load_ps (layer.recurrentWeights[g][k] + (first + j) * width), hk));

        if constexpr (extra)
        {
            // 230 multiplies and 160 adds over the loop (10 more adds below);
            // factors and terms that cancel in pairs keep the values normal.
            constexpr int multiplies = k < extraMultiplies - 5 * hiddenSize ? 6 : 5;
#pragma GCC unroll 6
            for (int i = 0; i < multiplies; ++i)
                e[i % 3] = _mm256_mul_ps (e[i % 3], _mm256_set1_ps ((i / 3 + k) % 2 != 0 ? 1.5f : 1.0f / 1.5f));
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i)
                e[3 + i % 3] = _mm256_add_ps (e[3 + i % 3], _mm256_set1_ps ((i / 3 + k) % 2 != 0 ? 0.25f : -0.25f));
        }
    }

    template <int first, int count, bool extra, int... k>
    BRAKMORA_KERNEL inline void pass (LstmLayer<1>& layer, const float* h, __m256 (&e)[6], std::integer_sequence<int, k...>) noexcept
    {
        asm ("" : "+r"(h));
        __m256 acc[numGates][count];
        for (auto& gate : acc)
            for (auto& a : gate)
                a = _mm256_setzero_ps();

        (iteration<first, count, extra, k> (layer, h, acc, e), ...);

        for (int g = 0; g < numGates; ++g)
            for (int j = 0; j < count; ++j)
                _mm256_store_ps (&layer.gateValues[g][(first + j) * width], acc[g][j]);
    }
} // namespace

BRAKMORA_KERNEL __attribute__ ((flatten)) void step (LstmLayer<1>& layer, const float*) noexcept
{
    __m256 e[6];
    for (int i = 0; i < 6; ++i)
        e[i] = _mm256_set1_ps (1.0f + static_cast<float> (i));

    pass<0, 3, false> (layer, layer.hiddenState, e, std::make_integer_sequence<int, hiddenSize>());
    pass<3, 2, true> (layer, layer.hiddenState, e, std::make_integer_sequence<int, hiddenSize>());

    for (int i = 0; i < 5; ++i)
        e[i] = _mm256_add_ps (e[i], e[i + 1]);
    for (int i = 0; i < 5; ++i)
        e[i] = _mm256_add_ps (e[i], e[5]);
    for (int i = 0; i < 5; ++i)
        _mm256_store_ps (layer.cellState + i * width, e[i]);
}

} // namespace brakmora::floorstep

#undef BRAKMORA_KERNEL
