#pragma once

#include "LstmLayer.h"

namespace brakmora
{

/** Vector widths the recurrent step can run at. Every width gives the same
    bits: each lane performs the same sequence of operations.
*/
enum class SimdLevel
{
    sse, // 4 units at a time, x86-64 baseline
    avx  // 8 units at a time, chosen when the CPU and OS support AVX
};

/** True when this CPU and OS can run the AVX step. */
bool cpuSupportsAvx() noexcept;

/** The width the engine uses now: AVX when supported, else SSE. */
SimdLevel getSimdLevel() noexcept;

/** Forces a width (tests and benchmarks). A width the CPU lacks falls back to
    SSE. Returns the width in force afterwards. Not for use while audio runs.
*/
SimdLevel setSimdLevel (SimdLevel) noexcept;

namespace sse
{
    void step (LstmLayer<1>&, const float* input) noexcept;
    void step (LstmLayer<2>&, const float* input) noexcept;
    void step (LstmLayer<3>&, const float* input) noexcept;
} // namespace sse

namespace avx
{
    void step (LstmLayer<1>&, const float* input) noexcept;
    void step (LstmLayer<2>&, const float* input) noexcept;
    void step (LstmLayer<3>&, const float* input) noexcept;
} // namespace avx

} // namespace brakmora
