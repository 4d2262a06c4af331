// The engine's former AVX step: the rolled step that the 4-wide kernel still
// uses, compiled 8 wide as it was, in a namespace of its own.
#include "BaselineStep.h"
#include "engine/Activations.h"

#include <immintrin.h>

#define BRAKMORA_KERNEL __attribute__ ((target ("avx")))

namespace brakmora::baseline
{
namespace
{
    using V = __m256;
    constexpr int width = 8;

    BRAKMORA_KERNEL inline V vzero() noexcept { return _mm256_setzero_ps(); }
    BRAKMORA_KERNEL inline V vload (const float* p) noexcept { return _mm256_load_ps (p); }
    BRAKMORA_KERNEL inline void vstore (float* p, V v) noexcept { _mm256_store_ps (p, v); }
    BRAKMORA_KERNEL inline V vadd (V a, V b) noexcept { return _mm256_add_ps (a, b); }
    BRAKMORA_KERNEL inline V vmul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
    BRAKMORA_KERNEL inline V vdiv (V a, V b) noexcept { return _mm256_div_ps (a, b); }
    BRAKMORA_KERNEL inline V vsqrt (V a) noexcept { return _mm256_sqrt_ps (a); }
    BRAKMORA_KERNEL inline V vset1 (float x) noexcept { return _mm256_set1_ps (x); }
    BRAKMORA_KERNEL inline V vmin (V a, V b) noexcept { return _mm256_min_ps (a, b); }
    BRAKMORA_KERNEL inline V vmax (V a, V b) noexcept { return _mm256_max_ps (a, b); }
    BRAKMORA_KERNEL inline V vinput (const float* input) noexcept { return _mm256_broadcast_ss (input); }

#include "engine/StepKernelRolled.inl"
} // namespace

BRAKMORA_KERNEL void step (LstmLayer<1>& layer, const float* input) noexcept { stepLayer (layer, input); }

} // namespace brakmora::baseline

#undef BRAKMORA_KERNEL
