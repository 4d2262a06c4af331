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
    multiplies (1,030) and adds (970) as one step with its dense output, the
    same reads of the recurrent weights and the same broadcasts of h, no
    square root or division and no chain longer than the pipes hide. Not a
    network: it writes nonsense into the gate values and cell state.
*/
namespace floorstep
{
    void step (LstmLayer<1>&, const float* input) noexcept;
}

} // namespace brakmora
