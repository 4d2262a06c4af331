// The 4-wide recurrent step (x86-64 baseline SSE).
#include "StepKernels.h"
#include "Activations.h"

#include <immintrin.h>
#include <utility>

namespace brakmora::sse
{
namespace
{
#define BRAKMORA_KERNEL

    using V = __m128;
    constexpr int width = 4;

    inline V vzero() noexcept { return _mm_setzero_ps(); }
    inline V vload (const float* p) noexcept { return _mm_load_ps (p); }
    inline void vstore (float* p, V v) noexcept { _mm_store_ps (p, v); }
    inline V vadd (V a, V b) noexcept { return _mm_add_ps (a, b); }
    inline V vmul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
    inline V vdiv (V a, V b) noexcept { return _mm_div_ps (a, b); }
    inline V vsqrt (V a) noexcept { return _mm_sqrt_ps (a); }
    inline V vset1 (float x) noexcept { return _mm_set1_ps (x); }
    inline V vbroadcast (const float* p) noexcept { return _mm_load1_ps (p); }
    inline V vmin (V a, V b) noexcept { return _mm_min_ps (a, b); }
    inline V vmax (V a, V b) noexcept { return _mm_max_ps (a, b); }
    // The one-input network holds its sample in all four lanes.
    inline V vinput (const float* input) noexcept { return _mm_load_ps (input); }

    using Q = V;
    inline Q qzero() noexcept { return vzero(); }
    inline Q qload (const float* p) noexcept { return vload (p); }
    inline void qstore (float* p, Q v) noexcept { vstore (p, v); }
    inline Q qadd (Q a, Q b) noexcept { return vadd (a, b); }
    inline Q qmul (Q a, Q b) noexcept { return vmul (a, b); }

#include "StepKernelBody.inl"

#undef BRAKMORA_KERNEL
} // namespace

// Flattened: the passes and their interleaved work form one body, which keeps
// the sums in registers.
#define BRAKMORA_ENTRY __attribute__ ((flatten))

BRAKMORA_ENTRY void step (LstmLayer<1>& layer, const float* input) noexcept { stepLayer (layer, input); }
BRAKMORA_ENTRY void step (LstmLayer<2>& layer, const float* input) noexcept { stepLayer (layer, input); }
BRAKMORA_ENTRY void step (LstmLayer<3>& layer, const float* input) noexcept { stepLayer (layer, input); }

BRAKMORA_ENTRY void processBlock (LstmNetwork<1>& network, const float* input, float* output, int numSamples) noexcept
{
    runNetwork (network, input, nullptr, output, numSamples);
}

BRAKMORA_ENTRY void processBlock (LstmNetwork<2>& network, const float* input, const float* second, float* output,
                                  int numSamples) noexcept
{
    runNetwork (network, input, second, output, numSamples);
}

#undef BRAKMORA_ENTRY

} // namespace brakmora::sse
