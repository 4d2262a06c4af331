// Real-time load of one stereo instance, construction time and memory.
#include "processor/CorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 512;

// Takes the value in the parameter's own units; convertTo0to1 maps it to the 0 to 1 range that
// setValueNotifyingHost expects. The id must name an existing parameter, since getParameter
// returns null for an unknown one.
void setParameter (CorvaneAudioProcessor& p, const char* id, float value)
{
    auto* param = p.getValueTreeState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** Seconds of processing per second of stereo audio: the share of one core. */
void realtimeLoad (benchmark::State& state, double rate, bool ultra, bool power = false)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto p = std::make_unique<CorvaneAudioProcessor>();
    setParameter (*p, "ultraXButton", ultra ? 1.0f : 0.0f);
    setParameter (*p, "poweRButton", power ? 1.0f : 0.0f);
    // Stores rate and block size in the processor's base class, as a host does before
    // prepareToPlay, so that getSampleRate and getBlockSize already answer with them there.
    p->setRateAndBufferSizeDetails (rate, blockSize);
    p->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        // Refilled for each block because processBlock works in place; otherwise the output would
        // be fed back as the next input. The fill is inside the timed loop, so core_share includes
        // it.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.3f * static_cast<float> (std::sin (0.01 * (position + i))));
        position += blockSize;
        p->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // One block at 44.1 kHz is 512 / 44100 = 11.6 ms of audio. The rate flag divides audio by
    // elapsed time and the invert flag flips that: 0.58 ms per block gives a share of 0.05.
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / rate;
    state.counters["core_share"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Resident memory of this process in kB, from Linux's status file; 0 if the file or its VmRSS
// entry is absent.
long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    long value = 0;
    // Reads the first word of a line, then skips the rest, so that values are not taken for keys.
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            status >> value;
            return value;
        }
        status.ignore (1 << 12, '\n');
    }
    return 0;
}

// The instance dies at the end of each iteration, so the time covers construction and destruction;
// JUCE's own start-up stays outside the loop.
void construction (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        auto p = std::make_unique<CorvaneAudioProcessor>();
        benchmark::DoNotOptimize (p.get());
    }
}

void memory (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Keeps every instance alive until the second reading, so that their memory adds up; declared
    // after the JUCE initialiser, so they are destroyed before it.
    std::vector<std::unique_ptr<CorvaneAudioProcessor>> instances;
    const long before = residentKilobytes();
    for (auto _ : state)
    {
        instances.push_back (std::make_unique<CorvaneAudioProcessor>());
        instances.back()->setRateAndBufferSizeDetails (48000, blockSize);
        instances.back()->prepareToPlay (48000, blockSize);
    }
    state.counters["object_kB"] = static_cast<double> (sizeof (CorvaneAudioProcessor)) / 1024.0;
    state.counters["resident_kB_per_instance"] = static_cast<double> (residentKilobytes() - before) / static_cast<double> (instances.size());
}
} // namespace

// The machine is shared: repeated, with the minimum beside the median.
#define BRAKMORA_LOAD(name, ...) \
    BENCHMARK_CAPTURE (realtimeLoad, name, __VA_ARGS__) \
        ->Unit (benchmark::kMicrosecond) \
        ->Repetitions (7) \
        ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }) \
        ->ReportAggregatesOnly (true)

BRAKMORA_LOAD (stereo_44k1_plain_2x, 44100.0, false);
BRAKMORA_LOAD (stereo_44k1_ultra, 44100.0, true);
// "Power" on: only the latency's delay and, off "Ultra Mode", the 2x stages run.
BRAKMORA_LOAD (stereo_44k1_plain_2x_power_on, 44100.0, false, true);
BRAKMORA_LOAD (stereo_96k, 96000.0, true);
BRAKMORA_LOAD (stereo_192k, 192000.0, true);
BENCHMARK (construction)->Unit (benchmark::kMillisecond)->Iterations (10);
// The fixed count bounds how many prepared instances exist at once; what they share is spread over
// the eight.
BENCHMARK (memory)->Iterations (8);

BENCHMARK_MAIN();
