// Cost of the one-input channel model per sample: the scalar reference, each
// vector width of LstmModel::process, the former AVX step and the arithmetic
// floor of the AVX step, with the real-time load that means for one stereo
// instance (fraction of one core).
//
// The machine is shared, so the contenders run interleaved in random order,
// repeated, and the minimum and median are reported; cycles_per_sample counts
// time-stamp counter ticks. Run pinned to one core:
//   taskset -c 3 build/bench/engine_bench
#include "BaselineStep.h"
#include "engine/ModelBank.h"
#include "engine/ScalarReference.h"
#include "engine/StepKernels.h"

#include <ModelData.h>
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <x86intrin.h>

using namespace brakmora;

namespace
{
constexpr int blockSize = 512;
constexpr int signalLength = 96000;

std::unique_ptr<LstmModel> embeddedModel (const char* name)
{
    int size = 0;
    const auto* data = ModelData::getNamedResource (name, size);
    auto model = std::make_unique<LstmModel>();
    model->load (juce::MemoryBlock (data, static_cast<size_t> (size)));
    return model;
}

/** Noise plus a sine, as a guitar-level signal. */
const std::vector<float>& signal()
{
    static const std::vector<float> x = []
    {
        std::vector<float> s (signalLength);
        std::mt19937 rng (17);
        std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
        for (int i = 0; i < signalLength; ++i)
            s[static_cast<size_t> (i)] = 0.3f * static_cast<float> (std::sin (i * 0.0627)) + noise (rng);
        return s;
    }();
    return x;
}

/** Runs process (input, output, count) on consecutive blocks of the signal. */
template <class Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    const auto& x = signal();
    std::vector<float> y (blockSize);
    size_t position = 0;

    const auto start = __rdtsc();
    for (auto _ : state)
    {
        process (x.data() + position, y.data(), blockSize);
        benchmark::DoNotOptimize (y.data());
        position = (position + blockSize) % (signalLength - blockSize);
    }
    const auto ticks = static_cast<double> (__rdtsc() - start);

    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    state.counters["cycles_per_sample"] = ticks / samples;
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                          benchmark::Counter::OneK::kIs1000);
    // Two channels at the given rate: seconds of work per second of audio,
    // the fraction of one core that one stereo instance needs.
    state.counters["load_stereo_88k2"] = benchmark::Counter (samples / (2 * 88200.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["load_stereo_192k"] = benchmark::Counter (samples / (2 * 192000.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void scalarReference (benchmark::State& state)
{
    auto model = embeddedModel ("Mordu_3_96_json");
    runBlocks (state, [&] (const float* x, float* y, int n) { reference::processOneInput (model->network1, x, y, n); });
}

void channelModel (benchmark::State& state, SimdLevel level)
{
    if (setSimdLevel (level) != level)
    {
        state.SkipWithError ("this CPU lacks the instruction set");
        return;
    }

    auto model = embeddedModel ("Mordu_3_96_json");
    runBlocks (state, [&] (const float* x, float* y, int n) { model->process (x, y, n); });
    setSimdLevel (cpuSupportsAvx() ? SimdLevel::avx : SimdLevel::sse);
}

/** A step function driven sample by sample, as the channel model did before blocks. */
void sampleBySample (benchmark::State& state, void (*step) (LstmLayer<1>&, const float*) noexcept)
{
    if (! cpuSupportsAvx())
    {
        state.SkipWithError ("this CPU lacks AVX");
        return;
    }

    auto model = embeddedModel ("Mordu_3_96_json");
    auto& network = model->network1;
    runBlocks (state, [&] (const float* x, float* y, int n)
               {
                   for (int i = 0; i < n; ++i)
                   {
                       network.input[0] = network.input[1] = network.input[2] = network.input[3] = x[i];
                       step (network.lstm, network.input);
                       y[i] = network.dense.forward (network.lstm.hiddenState) + x[i];
                   }
               });
}

double minimum (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }

template <class T>
auto* contender (T* benchmark)
{
    return benchmark->Repetitions (15)->ComputeStatistics ("min", minimum)->ReportAggregatesOnly (true);
}
} // namespace

int main (int argc, char** argv)
{
    contender (benchmark::RegisterBenchmark ("OneInputProcess/ScalarReference", scalarReference))->Repetitions (3);
    contender (benchmark::RegisterBenchmark ("OneInputProcess/Sse", channelModel, SimdLevel::sse));
    contender (benchmark::RegisterBenchmark ("OneInputProcess/Avx", channelModel, SimdLevel::avx));
    contender (benchmark::RegisterBenchmark ("OneInputProcess/AvxBaseline", sampleBySample, &baseline::step));
    contender (benchmark::RegisterBenchmark ("OneInputProcess/AvxFloor", sampleBySample, &floorstep::step));

    // Interleave the contenders unless told otherwise, so that a busy moment
    // of the machine does not fall on one of them only.
    std::vector<char*> args (argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of (args.begin(), args.end(), [] (const char* a) { return std::string (a).rfind ("--benchmark_enable_random_interleaving", 0) == 0; }))
        args.insert (args.begin() + 1, interleave.data());
    int count = static_cast<int> (args.size());

    benchmark::Initialize (&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
