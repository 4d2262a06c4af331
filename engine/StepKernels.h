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

/** Runs a network over a block at the width in force: for each sample the
    step with input {x, x, x, x} (one input) or {x, second[i], 0, 0} (two
    inputs), then output[i] = dense output + x. Gives the bits of stepping
    sample by sample; output may equal input.
*/
void processBlock (LstmNetwork<1>&, const float* input, float* output, int numSamples) noexcept;
void processBlock (LstmNetwork<2>&, const float* input, const float* second, float* output, int numSamples) noexcept;

namespace sse
{
    void step (LstmLayer<1>&, const float* input) noexcept;
    void step (LstmLayer<2>&, const float* input) noexcept;
    void step (LstmLayer<3>&, const float* input) noexcept;
    void processBlock (LstmNetwork<1>&, const float* input, float* output, int numSamples) noexcept;
    void processBlock (LstmNetwork<2>&, const float* input, const float* second, float* output, int numSamples) noexcept;
} // namespace sse

namespace avx
{
    void step (LstmLayer<1>&, const float* input) noexcept;
    void step (LstmLayer<2>&, const float* input) noexcept;
    void step (LstmLayer<3>&, const float* input) noexcept;
    void processBlock (LstmNetwork<1>&, const float* input, float* output, int numSamples) noexcept;
    void processBlock (LstmNetwork<2>&, const float* input, const float* second, float* output, int numSamples) noexcept;
} // namespace avx

} // namespace brakmora
