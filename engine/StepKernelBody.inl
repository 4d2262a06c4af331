// The 8-wide recurrent step with its sums kept in registers and the
// activations interleaved with them. Included inside an instruction-set
// namespace after that file has defined:
//   BRAKMORA_KERNEL   function attributes of this instruction set
//   V, width          the vector type and its lane count
//   vzero, vload, vstore, vadd, vmul, vdiv, vsqrt, vset1, vmin, vmax
//                     lane-wise operations (vmin and vmax return their second
//                     operand when either is NaN, as the x86 instructions do)
//   vinput            the network input for the input terms of N = 1
//   vbroadcast        one float from memory into every lane
//   Q, qzero, qload, qstore, qadd, qmul
//                     the same on four lanes, for the dense output
// and <utility> included before the namespace. Each lane runs exactly the
// scalar sequence of operations, so the result has the bits of every other
// width.
//
// Where the time goes: the recurrent sums are bound by the multiply and add
// pipes, while each activation is a chain of about twenty dependent
// operations with a square root and a division, which one unit serves.
// So the units are split into passes, and the activations of one pass run
// while the sums of the next are formed: their operations are spread between
// the iterations of that pass's loop over the hidden index. The last pass's
// activations run during the first pass of the next sample, whose sums reach
// the hidden values of the last pass only at its end.

constexpr int groups = hiddenSize / width;
// Three groups take twelve accumulators, as many as the sixteen registers
// leave room for.
constexpr int maxGroupsPerPass = 3;
constexpr int numPasses = (groups + maxGroupsPerPass - 1) / maxGroupsPerPass;
static_assert (hiddenSize % width == 0 && numPasses >= 2, "unsupported width");

/** First group of pass p; the earlier passes take the larger share. */
constexpr int passStart (int p) noexcept { return (p * groups + numPasses - 1) / numPasses; }
constexpr int passCount (int p) noexcept { return passStart (p + 1) - passStart (p); }
constexpr int lastPass = numPasses - 1;

// The first unit of the last pass: no sum reads the hidden values from here
// on once the last pass has formed its own.
constexpr int lastPassReadFrom = passStart (lastPass) * width;

/** Clamps into [-limit, limit], letting NaN through. */
BRAKMORA_KERNEL inline V clampLanes (V a, float limit) noexcept
{
    return vmax (vset1 (-limit), vmin (vset1 (limit), a));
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

/** The activations of a pass's units run as chains, one per gate and group
    and then one per group for the cell: each chain goes through eight stages
    of one to three dependent operations, and the next loop runs them a few
    iterations apart, so an operation's inputs have arrived when it is
    issued and the recurrent sums keep the pipes busy in between.
*/
constexpr int stagesPerChain = 8;
constexpr int chainsPerGroup = numGates + 1; // the gates, then the cell
constexpr int tasksPerGroup = chainsPerGroup * stagesPerChain;

/** Iteration of a stage, counted from its chain's start: one apart, and more
    for the square root and the division.
*/
constexpr int stageDelay (int stage) noexcept { return stage < 6 ? stage : 7 + 2 * (stage - 6); }

constexpr int cellStart = stageDelay (stagesPerChain - 1) + 2;

/** Iteration of task `index` of a group, counted from the group's start. */
constexpr int taskDelay (int index) noexcept
{
    return (index / stagesPerChain < numGates ? 0 : cellStart) + stageDelay (index % stagesPerChain);
}

constexpr int lastTaskDelay = taskDelay (tasksPerGroup - 1);

/** The activations, cell and hidden values of the units of one pass, from the
    pass's recurrent sums. Task m is stage m % stagesPerChain of chain
    (m / stagesPerChain) % chainsPerGroup of group m / tasksPerGroup.
*/
template <int N, int pass>
struct PassEnd
{
    static constexpr int first = passStart (pass), count = passCount (pass);
    static constexpr int numTasks = tasksPerGroup * count;

    explicit PassEnd (LstmLayer<N>& l) noexcept : layer (l) {}

    LstmLayer<N>& layer;
    const float* input = nullptr; // the network input of the sample
    float* hidden = nullptr;      // where the new hidden values go
    V sums[numGates][count];      // recurrent sums of the pass
    // Per chain: the activation's input, its square (then q, its root and
    // reciprocal), and the polynomial (then the activation).
    V a[chainsPerGroup][count], x2[chainsPerGroup][count], v[chainsPerGroup][count];

    template <int m>
    BRAKMORA_KERNEL inline void run() noexcept
    {
        using namespace activation;
        constexpr int j = m / tasksPerGroup;
        constexpr int chain = (m / stagesPerChain) % chainsPerGroup, stage = m % stagesPerChain;
        constexpr bool isCell = chain == numGates, isTanh = chain >= candidateGate;
        constexpr int u = (first + j) * width;

        if constexpr (stage == 0 && ! isCell)
        {
            a[chain][j] = vadd (vadd (sums[chain][j], vload (&layer.bias[chain][u])), inputTerm (layer, input, chain, u));
        }
        else if constexpr (stage == 0)
        {
            const V c = vadd (vmul (v[candidateGate][j], v[inputGate][j]), vmul (v[forgetGate][j], vload (&layer.cellState[u])));
            vstore (&layer.cellState[u], c);
            a[chain][j] = c;
        }
        else if constexpr (stage == 1)
        {
            a[chain][j] = clampLanes (a[chain][j], isTanh ? tanhInputLimit : sigmoidInputLimit);
            x2[chain][j] = vmul (a[chain][j], a[chain][j]);
        }
        else if constexpr (stage == 2)
        {
            v[chain][j] = vmul (vadd (vmul (x2[chain][j], vset1 (isTanh ? d3 : c3)), vset1 (isTanh ? d2 : c2)), x2[chain][j]);
        }
        else if constexpr (stage == 3)
        {
            v[chain][j] = vadd (vmul (vadd (v[chain][j], vset1 (isTanh ? d1 : c1)), x2[chain][j]), vset1 (isTanh ? 1.0f : 0.5f));
        }
        else if constexpr (stage == 4)
        {
            v[chain][j] = vmul (v[chain][j], a[chain][j]);
            x2[chain][j] = vadd (vmul (v[chain][j], v[chain][j]), vset1 (1.0f));
        }
        else if constexpr (stage == 5)
        {
            x2[chain][j] = vsqrt (x2[chain][j]);
        }
        else if constexpr (stage == 6)
        {
            x2[chain][j] = vdiv (vset1 (1.0f), x2[chain][j]);
        }
        else if constexpr (isCell)
        {
            vstore (hidden + u, vmul (vmul (x2[chain][j], v[chain][j]), v[outputGate][j]));
        }
        else
        {
            v[chain][j] = isTanh ? vmul (x2[chain][j], v[chain][j])
                                 : vadd (vset1 (0.5f), vmul (vmul (vset1 (0.5f), v[chain][j]), x2[chain][j]));
            vstore (&layer.gateValues[chain][u], v[chain][j]);
        }
    }

    /** Runs the tasks that fall to iteration k of a loop in which group j
        starts at iteration j * stagger.
    */
    template <int k, int stagger, int m = 0>
    BRAKMORA_KERNEL inline void runShare() noexcept
    {
        if constexpr (m < numTasks)
        {
            if constexpr ((m / tasksPerGroup) * stagger + taskDelay (m % tasksPerGroup) == k)
                run<m>();
            runShare<k, stagger, m + 1>();
        }
    }

    /** Runs every task, in the order a loop would. */
    template <int k = 0>
    BRAKMORA_KERNEL inline void runAll() noexcept
    {
        if constexpr (k <= count - 1 + lastTaskDelay)
        {
            runShare<k, 1>();
            runAll<k + 1>();
        }
    }
};

/** Work interleaved with a pass's loop: nothing. */
struct NoWork
{
    template <int k>
    BRAKMORA_KERNEL inline void at() noexcept
    {
    }
};

/** Work interleaved with a pass's loop: the previous pass's activations,
    its groups started evenly over the loop.
*/
template <class End>
struct EndWork
{
    End& end;
    static constexpr int stagger = (hiddenSize - lastTaskDelay - 4) / End::count;

    static_assert ((End::count - 1) * stagger + lastTaskDelay < hiddenSize, "every task must fall to an iteration");

    template <int k>
    BRAKMORA_KERNEL inline void at() noexcept { end.template runShare<k, stagger>(); }
};

/** y = the dense layer on h (four interleaved partial sums, plus the bias). */
BRAKMORA_KERNEL inline float denseOutput (const DenseLayer& dense, const float* h) noexcept
{
    Q sums = qzero();
    for (int u = 0; u < hiddenSize; u += 4)
        sums = qadd (sums, qmul (qload (dense.weights + u), qload (h + u)));

    alignas (16) float s[4];
    qstore (s, sums);
    return ((s[1] + s[3]) + (s[0] + s[2])) + dense.bias;
}

/** Work interleaved with the first pass of a sample in a block: the last
    pass's activations of the sample before, then that sample's output.
*/
template <class End>
struct PreviousSampleWork
{
    End& end;
    const DenseLayer& dense;
    const float* hidden; // the previous sample's hidden values
    float inputSample;   // the previous sample's input, for the skip connection
    float& output;

    // Each group in turn, soon enough for the loop to find its hidden values:
    // group j's last task runs before the iteration that reads them.
    static constexpr int stagger = 2;

    static constexpr bool inTime (int j = 0) noexcept
    {
        return j == End::count || (j * stagger + lastTaskDelay < (End::first + j) * width && inTime (j + 1));
    }

    static_assert (inTime(), "the last pass's hidden values must be stored before they are read");

    template <int k>
    BRAKMORA_KERNEL inline void at() noexcept
    {
        end.template runShare<k, stagger>();
        if constexpr (k == hiddenSize - 1)
            output = denseOutput (dense, hidden) + inputSample;
    }
};

template <int N, int first, int count, int k, class Work>
BRAKMORA_KERNEL inline void accumulate (const LstmLayer<N>& layer, const float* h, V (&acc)[numGates][count], Work& work) noexcept
{
    const V hk = vbroadcast (h + k);
#pragma GCC unroll 4
    for (int g = 0; g < numGates; ++g)
    {
        const float* row = layer.recurrentWeights[g][k] + first * width;
#pragma GCC unroll 4
        for (int j = 0; j < count; ++j)
            acc[g][j] = vadd (acc[g][j], vmul (vload (row + j * width), hk));
    }
    work.template at<k>();
}

/** The recurrent sums of one pass's units, accumulated from 0 in increasing
    hidden index, into end.sums, with other work between the iterations.
*/
template <int N, int pass, class Work, int... k>
BRAKMORA_KERNEL inline void sumPass (PassEnd<N, pass>& end, const float* h, Work& work, std::integer_sequence<int, k...>) noexcept
{
    constexpr int first = passStart (pass), count = passCount (pass);
    V acc[numGates][count];

    // Hides that every pass reads the same h, or the compiler would keep all
    // forty broadcasts from one pass to the next (spilling them).
#if defined(__GNUC__) || defined(__clang__)
    asm ("" : "+r"(h));
#endif

#pragma GCC unroll 4
    for (int g = 0; g < numGates; ++g)
#pragma GCC unroll 4
        for (int j = 0; j < count; ++j)
            acc[g][j] = vzero();

    (accumulate<N, first, count, k> (end.layer, h, acc, work), ...);

#pragma GCC unroll 4
    for (int g = 0; g < numGates; ++g)
#pragma GCC unroll 4
        for (int j = 0; j < count; ++j)
            end.sums[g][j] = acc[g][j];
}

template <int N, int pass, class Work>
BRAKMORA_KERNEL inline void sumPass (PassEnd<N, pass>& end, const float* h, Work& work) noexcept
{
    sumPass (end, h, work, std::make_integer_sequence<int, hiddenSize>());
}

/** All passes' ends of one layer. */
template <int N, int pass = 0>
struct PassEnds
{
    PassEnd<N, pass> end;
    PassEnds<N, pass + 1> rest;

    explicit PassEnds (LstmLayer<N>& layer) noexcept : end (layer), rest (layer) {}

    template <int p>
    BRAKMORA_KERNEL inline auto& get() noexcept
    {
        if constexpr (p == pass)
            return end;
        else
            return rest.template get<p>();
    }
};

template <int N>
struct PassEnds<N, numPasses>
{
    explicit PassEnds (LstmLayer<N>&) noexcept {}
};

/** Passes 1 to the last of one sample, each interleaved with the activations
    of the pass before; the last pass's activations are left to the caller.
*/
template <int N, int pass = 1>
BRAKMORA_KERNEL inline void laterPasses (PassEnds<N>& ends, const float* h) noexcept
{
    if constexpr (pass < numPasses)
    {
        EndWork<PassEnd<N, pass - 1>> work { ends.template get<pass - 1>() };
        sumPass (ends.template get<pass>(), h, work);
        laterPasses<N, pass + 1> (ends, h);
    }
}

/** Points every pass's end at the sample's input and at where its hidden values go. */
template <int N, int pass = 0>
BRAKMORA_KERNEL inline void setDestination (PassEnds<N>& ends, const float* input, float* hidden) noexcept
{
    if constexpr (pass < numPasses)
    {
        ends.template get<pass>().input = input;
        ends.template get<pass>().hidden = hidden;
        setDestination<N, pass + 1> (ends, input, hidden);
    }
}

template <int N>
BRAKMORA_KERNEL inline void stepLayer (LstmLayer<N>& layer, const float* input) noexcept
{
    alignas (32) float newHidden[hiddenSize];
    PassEnds<N> ends (layer);
    setDestination (ends, input, newHidden);
    // The last pass's hidden values can go straight to the layer: no sum reads them any more.
    ends.template get<lastPass>().hidden = layer.hiddenState;

    NoWork none;
    sumPass (ends.template get<0>(), layer.hiddenState, none);
    laterPasses (ends, layer.hiddenState);
    ends.template get<lastPass>().runAll();

    for (int u = 0; u < lastPassReadFrom; u += width)
        vstore (layer.hiddenState + u, vload (newHidden + u));
}

/** The network input of one sample: the sample in all four lanes for one
    input, else {sample, second input, 0, 0}.
*/
template <int N>
BRAKMORA_KERNEL inline void fillInput (float* frame, float sample, const float* second, int i) noexcept
{
    static_assert (N <= 2, "blocks run networks of one or two inputs");
    if constexpr (N == 1)
    {
        frame[0] = frame[1] = frame[2] = frame[3] = sample;
    }
    else
    {
        frame[0] = sample;
        frame[1] = second[i];
        frame[2] = frame[3] = 0.0f;
    }
}

/** Steps the network once per sample and writes the dense output plus the
    sample; output may equal samples. The samples overlap: the last pass of
    one runs inside the first pass of the next, so the hidden values live in
    two buffers taken in turn.
*/
template <int N>
BRAKMORA_KERNEL inline void runNetwork (LstmNetwork<N>& network, const float* samples, const float* second,
                                        float* output, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    auto& layer = network.lstm;
    alignas (32) float spare[hiddenSize];
    float* hidden[2] = { spare, layer.hiddenState }; // sample t writes hidden[t & 1]; the state before is hidden[1]
    alignas (16) float frames[2][4];
    PassEnds<N> ends (layer);
    auto& last = ends.template get<lastPass>();

    fillInput<N> (frames[0], samples[0], second, 0);
    NoWork none;
    sumPass (ends.template get<0>(), hidden[1], none);
    setDestination (ends, frames[0], hidden[0]);
    laterPasses (ends, hidden[1]);

    for (int t = 1; t < numSamples; ++t)
    {
        float* const before = hidden[(t - 1) & 1];
        float* const frame = frames[t & 1];
        const float previousSample = samples[t - 1];
        fillInput<N> (frame, samples[t], second, t);

        PreviousSampleWork<PassEnd<N, lastPass>> work { last, network.dense, before, previousSample, output[t - 1] };
        sumPass (ends.template get<0>(), before, work);
        setDestination (ends, frame, hidden[t & 1]);
        laterPasses (ends, before);
    }

    last.runAll();
    float* const final = hidden[(numSamples - 1) & 1];
    output[numSamples - 1] = denseOutput (network.dense, final) + samples[numSamples - 1];

    if (final != layer.hiddenState)
        for (int u = 0; u < hiddenSize; u += width)
            vstore (layer.hiddenState + u, vload (final + u));

    for (int lane = 0; lane < 4; ++lane)
        network.input[lane] = frames[(numSamples - 1) & 1][lane];
}
