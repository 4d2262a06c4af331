// Cost of the one-input channel model per sample, for the scalar reference
// and each vector width, and the real-time load that means for one stereo
// instance (fraction of one core).
#include "engine/ModelBank.h"
#include "engine/ScalarReference.h"
#include "engine/StepKernels.h"

#include <ModelData.h>
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace brakmora;

namespace
{
constexpr int blockSize = 512;

std::unique_ptr<LstmModel> embeddedModel (const char* name)
{
    int size = 0;
    const auto* data = ModelData::getNamedResource (name, size);
    auto model = std::make_unique<LstmModel>();
    model->load (juce::MemoryBlock (data, static_cast<size_t> (size)));
    return model;
}

std::vector<float> signal()
{
    std::vector<float> x (blockSize);
    for (int i = 0; i < blockSize; ++i)
        x[static_cast<size_t> (i)] = 0.3f * static_cast<float> (std::sin (i * 0.0627));
    return x;
}

void reportLoad (benchmark::State& state)
{
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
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
    auto x = signal();
    std::vector<float> y (blockSize);
    for (auto _ : state)
    {
        reference::processOneInput (model->network1, x.data(), y.data(), blockSize);
        benchmark::DoNotOptimize (y.data());
    }
    reportLoad (state);
}

void vectorStep (benchmark::State& state, SimdLevel level)
{
    if (setSimdLevel (level) != level)
    {
        state.SkipWithError ("this CPU lacks the instruction set");
        return;
    }

    auto model = embeddedModel ("Mordu_3_96_json");
    auto x = signal();
    for (auto _ : state)
    {
        model->process (x.data(), x.data(), blockSize);
        benchmark::DoNotOptimize (x.data());
    }
    reportLoad (state);
    setSimdLevel (SimdLevel::avx);
}
} // namespace

BENCHMARK (scalarReference)->Name ("OneInputProcess/ScalarReference");
BENCHMARK_CAPTURE (vectorStep, sse, SimdLevel::sse)->Name ("OneInputProcess/Sse");
BENCHMARK_CAPTURE (vectorStep, avx, SimdLevel::avx)->Name ("OneInputProcess/Avx");

BENCHMARK_MAIN();
