// The arithmetic floor of the AVX step (see BaselineStep.h).
#include "BaselineStep.h"

#include <immintrin.h>
#include <utility>

#define BRAKMORA_KERNEL __attribute__ ((target ("avx")))

namespace brakmora::floorstep
{
namespace
{
    constexpr int width = 8;

    // One step: 800 products and sums of the recurrent weights (passes of
    // three and two groups, as the engine runs them), then the 225
    // multiplies and 160 adds of the input terms, activations, cell and
    // hidden values, spread over twelve registers so that no chain is longer
    // than the pipes hide. The driver adds the dense output, as for the real
    // step.
    constexpr int extraMultiplies = 225, extraAdds = 160, extraRegisters = 12;

    template <int first, int count, int k>
    BRAKMORA_KERNEL inline void iteration (const LstmLayer<1>& layer, const float* h, __m256 (&acc)[numGates][count]) noexcept
    {
        const __m256 hk = _mm256_broadcast_ss (h + k);
#pragma GCC unroll 4
        for (int g = 0; g < numGates; ++g)
#pragma GCC unroll 4
            for (int j = 0; j < count; ++j)
                acc[g][j] = _mm256_add_ps (acc[g][j], _mm256_mul_ps (_mm256_load_ps (layer.recurrentWeights[g][k] + (first + j) * width), hk));
    }

    template <int first, int count, int... k>
    BRAKMORA_KERNEL inline void pass (LstmLayer<1>& layer, const float* h, std::integer_sequence<int, k...>) noexcept
    {
        asm ("" : "+r"(h));
        __m256 acc[numGates][count];
        for (auto& gate : acc)
            for (auto& a : gate)
                a = _mm256_setzero_ps();

        (iteration<first, count, k> (layer, h, acc), ...);

        for (int g = 0; g < numGates; ++g)
            for (int j = 0; j < count; ++j)
                _mm256_store_ps (&layer.gateValues[g][(first + j) * width], acc[g][j]);
    }
} // namespace

BRAKMORA_KERNEL __attribute__ ((flatten)) void step (LstmLayer<1>& layer, const float*) noexcept
{
    pass<0, 3> (layer, layer.hiddenState, std::make_integer_sequence<int, hiddenSize>());
    pass<3, 2> (layer, layer.hiddenState, std::make_integer_sequence<int, hiddenSize>());

    // Values from memory, or the compiler would work the chains out itself;
    // factors and terms that cancel in pairs keep them normal.
    __m256 e[extraRegisters];
    for (int i = 0; i < extraRegisters; ++i)
        e[i] = _mm256_load_ps (&layer.bias[i % numGates][(i / numGates) * width]);

#pragma GCC unroll 256
    for (int i = 0; i < extraMultiplies; ++i)
    {
        e[i % extraRegisters] = _mm256_mul_ps (e[i % extraRegisters], _mm256_set1_ps ((i / extraRegisters) % 2 != 0 ? 1.5f : 1.0f / 1.5f));
        if (i < extraAdds)
            e[(i + 6) % extraRegisters] = _mm256_add_ps (e[(i + 6) % extraRegisters],
                                                         _mm256_set1_ps ((i / extraRegisters) % 2 != 0 ? 0.25f : -0.25f));
    }

    for (int i = 0; i < extraRegisters; ++i)
        _mm256_store_ps (i < numGates ? layer.cellState + i * width : &layer.gateValues[i % numGates][(i / numGates) * width], e[i]);
}

} // namespace brakmora::floorstep

#undef BRAKMORA_KERNEL
