// The 8-wide recurrent step. Only the functions below carry the AVX target
// (no FMA), so nothing shared with the baseline code is compiled for AVX;
// the dispatcher calls them only when the CPU supports AVX.
#include "StepKernels.h"
#include "Activations.h"

#include <immintrin.h>
#include <utility>

#if defined(__GNUC__) || defined(__clang__)
 #define BRAKMORA_KERNEL __attribute__ ((target ("avx")))
 // Flattened: the passes and their interleaved work form one body, which
 // keeps the sums in registers.
 #define BRAKMORA_ENTRY __attribute__ ((target ("avx"), flatten))
#else
 #define BRAKMORA_KERNEL
 #define BRAKMORA_ENTRY
#endif

namespace brakmora::avx
{
namespace
{
    using V = __m256;
    constexpr int width = 8;

    BRAKMORA_KERNEL inline V vzero() noexcept { return _mm256_setzero_ps(); }
    // Rows are 32-byte aligned except the 16-byte aligned network input.
    BRAKMORA_KERNEL inline V vload (const float* p) noexcept { return _mm256_load_ps (p); }
    BRAKMORA_KERNEL inline void vstore (float* p, V v) noexcept { _mm256_store_ps (p, v); }
    BRAKMORA_KERNEL inline V vadd (V a, V b) noexcept { return _mm256_add_ps (a, b); }
    BRAKMORA_KERNEL inline V vmul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
    BRAKMORA_KERNEL inline V vdiv (V a, V b) noexcept { return _mm256_div_ps (a, b); }
    BRAKMORA_KERNEL inline V vsqrt (V a) noexcept { return _mm256_sqrt_ps (a); }
    BRAKMORA_KERNEL inline V vset1 (float x) noexcept { return _mm256_set1_ps (x); }
    BRAKMORA_KERNEL inline V vbroadcast (const float* p) noexcept { return _mm256_broadcast_ss (p); }
    BRAKMORA_KERNEL inline V vmin (V a, V b) noexcept { return _mm256_min_ps (a, b); }
    BRAKMORA_KERNEL inline V vmax (V a, V b) noexcept { return _mm256_max_ps (a, b); }
    BRAKMORA_KERNEL inline V vinput (const float* input) noexcept { return _mm256_broadcast_ss (input); }

    // Four lanes, for the dense output's four partial sums.
    using Q = __m128;
    BRAKMORA_KERNEL inline Q qzero() noexcept { return _mm_setzero_ps(); }
    BRAKMORA_KERNEL inline Q qload (const float* p) noexcept { return _mm_load_ps (p); }
    BRAKMORA_KERNEL inline void qstore (float* p, Q v) noexcept { _mm_store_ps (p, v); }
    BRAKMORA_KERNEL inline Q qadd (Q a, Q b) noexcept { return _mm_add_ps (a, b); }
    BRAKMORA_KERNEL inline Q qmul (Q a, Q b) noexcept { return _mm_mul_ps (a, b); }

#include "StepKernelBody.inl"
} // namespace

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

} // namespace brakmora::avx

#undef BRAKMORA_KERNEL
#undef BRAKMORA_ENTRY
