// The recurrent step with rolled loops, one sample at a time: gates one or two
// at a time over all units, then their activations. Compact, for the 4-wide
// step, whose interleaved form (StepKernelBody.inl) needs four passes and
// outgrows the CPU's decoded-instruction cache. Included inside an
// instruction-set namespace after that file has defined:
//   BRAKMORA_KERNEL   function attributes of this instruction set
//   V, width          the vector type and its lane count
//   vzero, vload, vstore, vadd, vmul, vdiv, vsqrt, vset1, vmin, vmax
//                     lane-wise operations (vmin and vmax return their second
//                     operand when either is NaN, as the x86 instructions do)
//   vinput            the network input for the input terms of N = 1
// Each lane runs exactly the scalar sequence of operations, so every width
// gives the same bits.

constexpr int groups = hiddenSize / width;
// Enough independent accumulators to keep both adders busy.
constexpr int gatesPerPass = groups >= 8 ? 1 : 2;
static_assert (hiddenSize % width == 0 && numGates % gatesPerPass == 0, "unsupported width");

/** Clamps into [-limit, limit], letting NaN through. */
BRAKMORA_KERNEL inline V clampLanes (V a, float limit) noexcept
{
    return vmax (vset1 (-limit), vmin (vset1 (limit), a));
}

BRAKMORA_KERNEL inline V sigmoidLanes (V input) noexcept
{
    using namespace activation;
    const V a = clampLanes (input, sigmoidInputLimit);
    const V x2 = vmul (a, a);
    const V p = vadd (vmul (vadd (vmul (vadd (vmul (x2, vset1 (c3)), vset1 (c2)), x2), vset1 (c1)), x2), vset1 (0.5f));
    const V s = vmul (p, a);
    const V q = vadd (vmul (s, s), vset1 (1.0f));
    const V r = vdiv (vset1 (1.0f), vsqrt (q));
    return vadd (vset1 (0.5f), vmul (vmul (vset1 (0.5f), s), r));
}

BRAKMORA_KERNEL inline V tanhLanes (V input) noexcept
{
    using namespace activation;
    const V a = clampLanes (input, tanhInputLimit);
    const V x2 = vmul (a, a);
    const V p = vadd (vmul (vadd (vmul (vadd (vmul (x2, vset1 (d3)), vset1 (d2)), x2), vset1 (d1)), x2), vset1 (1.0f));
    const V t = vmul (p, a);
    const V q = vadd (vmul (t, t), vset1 (1.0f));
    const V r = vdiv (vset1 (1.0f), vsqrt (q));
    return vmul (r, t);
}

/** Input term of one gate for units u .. u + width - 1: the products summed from 0 in input order. */
template <int N>
BRAKMORA_KERNEL inline V inputTerm (const LstmLayer<N>& layer, const float* input, int gate, int u) noexcept
{
    if constexpr (N == 1)
    {
        return vmul (vload (&layer.inputWeights[gate][0][u]), vinput (input));
    }
    else
    {
        V sum = vzero();
        for (int n = 0; n < N; ++n)
            sum = vadd (sum, vmul (vload (&layer.inputWeights[gate][n][u]), vset1 (input[n])));
        return sum;
    }
}

template <int N>
BRAKMORA_KERNEL inline void stepLayer (LstmLayer<N>& layer, const float* input) noexcept
{
    const float* h = layer.hiddenState;

    for (int firstGate = 0; firstGate < numGates; firstGate += gatesPerPass)
    {
        // Recurrent sums, accumulated from 0 in increasing hidden index.
        V acc[gatesPerPass][groups];

#pragma GCC unroll 10
        for (int g = 0; g < gatesPerPass; ++g)
#pragma GCC unroll 10
            for (int j = 0; j < groups; ++j)
                acc[g][j] = vzero();

        for (int k = 0; k < hiddenSize; ++k)
        {
            const V hk = vset1 (h[k]);
#pragma GCC unroll 10
            for (int g = 0; g < gatesPerPass; ++g)
            {
                const float* row = layer.recurrentWeights[firstGate + g][k];
#pragma GCC unroll 10
                for (int j = 0; j < groups; ++j)
                    acc[g][j] = vadd (acc[g][j], vmul (vload (row + j * width), hk));
            }
        }

        for (int g = 0; g < gatesPerPass; ++g)
        {
            const int gate = firstGate + g;

            for (int j = 0; j < groups; ++j)
            {
                const int u = j * width;
                const V a = vadd (vadd (acc[g][j], vload (&layer.bias[gate][u])), inputTerm (layer, input, gate, u));

                if (gate != candidateGate)
                {
                    vstore (&layer.gateValues[gate][u], sigmoidLanes (a));
                    continue;
                }

                // The candidate comes last: every gate has read the old h by now.
                const V candidate = tanhLanes (a);
                vstore (&layer.gateValues[gate][u], candidate);
                const V c = vadd (vmul (candidate, vload (&layer.gateValues[inputGate][u])),
                                  vmul (vload (&layer.gateValues[forgetGate][u]), vload (&layer.cellState[u])));
                vstore (&layer.cellState[u], c);
                vstore (&layer.hiddenState[u], vmul (tanhLanes (c), vload (&layer.gateValues[outputGate][u])));
            }
        }
    }
}
