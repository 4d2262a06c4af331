// The 4-wide recurrent step (x86-64 baseline SSE), with rolled loops.
#include "StepKernels.h"
#include "Activations.h"

#include <immintrin.h>

namespace brakmora::sse
{
namespace
{
#define BRAKMORA_KERNEL

    using V = __m128;
    constexpr int width = 4;

    inline V vzero() noexcept { return _mm_setzero_ps(); }
    // The address must be 16-byte aligned, or the load faults.
    inline V vload (const float* p) noexcept { return _mm_load_ps (p); }
    inline void vstore (float* p, V v) noexcept { _mm_store_ps (p, v); }
    inline V vadd (V a, V b) noexcept { return _mm_add_ps (a, b); }
    inline V vmul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
    inline V vdiv (V a, V b) noexcept { return _mm_div_ps (a, b); }
    inline V vsqrt (V a) noexcept { return _mm_sqrt_ps (a); }
    inline V vset1 (float x) noexcept { return _mm_set1_ps (x); }
    // When either operand is NaN the result is b, and vmax behaves alike. Operand order therefore
    // matters: vmin (limit, a) lets a NaN in a through, as clampInput does.
    inline V vmin (V a, V b) noexcept { return _mm_min_ps (a, b); }
    inline V vmax (V a, V b) noexcept { return _mm_max_ps (a, b); }
    // The one-input network holds its sample in all four lanes.
    inline V vinput (const float* input) noexcept { return _mm_load_ps (input); }

#include "StepKernelRolled.inl"

#undef BRAKMORA_KERNEL
} // namespace

void step (LstmLayer<1>& layer, const float* input) noexcept { stepLayer (layer, input); }
void step (LstmLayer<2>& layer, const float* input) noexcept { stepLayer (layer, input); }
void step (LstmLayer<3>& layer, const float* input) noexcept { stepLayer (layer, input); }

void processBlock (LstmNetwork<1>& network, const float* input, float* output, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Read before output[i] is written, since both may be the same buffer and the skip
        // connection needs the original sample.
        const float x = input[i];
        // The copy also gives vinput the aligned address that the caller's buffer need not have.
        network.input[0] = network.input[1] = network.input[2] = network.input[3] = x;
        stepLayer (network.lstm, network.input);
        // Must follow the step, because forward reads the hidden state just updated. A dense
        // result of 0.25 with x = 0.5 gives 0.75.
        output[i] = network.dense.forward (network.lstm.hiddenState) + x;
    }
}

void processBlock (LstmNetwork<2>& network, const float* input, const float* second, float* output, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = input[i];
        network.input[0] = x;
        network.input[1] = second[i];
        // Lanes 2 and 3 carry no input here and are set to zero, unlike the one-input case, which
        // repeats x.
        network.input[2] = network.input[3] = 0.0f;
        stepLayer (network.lstm, network.input);
        output[i] = network.dense.forward (network.lstm.hiddenState) + x;
    }
}

} // namespace brakmora::sse
