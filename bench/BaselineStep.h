#pragma once

#include "engine/LstmLayer.h"

namespace brakmora
{

/** The AVX step as the engine had it before its passes were interleaved: gates
    two at a time over all units, a rolled epilogue. Kept as a contender for
    the engine benchmark only; same bits as the engine.
*/
namespace baseline
{
    void step (LstmLayer<1>&, const float* input) noexcept;
}

/** The arithmetic floor of the AVX step: as many independent 8-wide
    multiplies (1,025) and adds (960) as one step, the same reads of the
    recurrent weights and the same broadcasts of h, no square root or
    division and no chain longer than the pipes hide; with the dense output
    that its driver runs, about 1,030 and 970. Not a network: it writes
    nonsense into the gate values and cell state. Its object file holds
    exactly 1,025 vmulps and 960 vaddps.
*/
namespace floorstep
{
    void step (LstmLayer<1>&, const float* input) noexcept;
}

} // namespace brakmora
