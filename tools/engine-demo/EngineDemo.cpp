// Runs every embedded model over a synthesised plucked-string phrase and
// prints what each "Boost" step does to its level, as a quick check that the
// engine and its model files work on this machine.
#include "engine/ModelBank.h"
#include "engine/StepKernels.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace brakmora;

namespace
{
struct Banks
{
    LstmModel left[modelBankSize] {};
    LstmModel right[modelBankSize] {};
};

/** Two seconds of plucked notes (Karplus-Strong) at the given rate. */
std::vector<float> phrase (double sampleRate)
{
    const double notes[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 };
    std::vector<float> out (static_cast<size_t> (2.0 * sampleRate));
    // The fixed seed makes the phrase, and so the printed levels, repeat from run to run.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (size_t n = 0; n < 6; ++n)
    {
        // Notes start 0.3 s apart, so the sixth enters at 1.5 s and the earlier ones still ring
        // under it.
        const auto start = static_cast<size_t> (n * 0.3 * sampleRate);
        // One period of noise is the string: 82.41 Hz at 44100 Hz gives 535 samples, and this
        // length sets the pitch.
        std::vector<float> line (static_cast<size_t> (sampleRate / notes[n]));
        for (auto& s : line)
            s = noise (rng);
        for (size_t i = start, j = 0; i < out.size(); ++i, ++j)
        {
            // A reference, because the sample is played first and then overwritten for the next
            // pass round the line.
            auto& a = line[j % line.size()];
            const auto b = line[(j + 1) % line.size()];
            out[i] += 0.12f * a;
            // Averaging neighbours dulls the high partials first; twice 0.4985 is 0.997, so even
            // the lowest ones lose about 0.3 % per pass and the note dies away.
            a = 0.4985f * (a + b);
        }
    }
    return out;
}

double peakOf (const std::vector<float>& x)
{
    double p = 0;
    for (float v : x)
        p = std::max (p, static_cast<double> (std::abs (v)));
    return p;
}

// Needs at least one sample, since the sum is divided by the size.
double rmsOf (const std::vector<float>& x)
{
    double s = 0;
    for (float v : x)
        s += static_cast<double> (v) * v;
    return std::sqrt (s / static_cast<double> (x.size()));
}
} // namespace

int main()
{
    const auto t0 = std::chrono::steady_clock::now();
    auto banks = std::make_unique<Banks>();
    loadModelBanks (banks->left, banks->right);
    const auto loadMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count();

    std::printf ("Loaded 50 channel models in %.1f ms; recurrent step: %s\n", loadMs,
                 getSimdLevel() == SimdLevel::avx ? "8-wide AVX" : "4-wide SSE");

    // Indexed by model set, so the order must match the sets and there must be at least
    // numModelSets entries.
    const double rates[] = { 44100, 48000, 88200, 96000, 192000 };
    const float drive = 0.3f;

    for (int set = 0; set < numModelSets; ++set)
    {
        const auto input = phrase (rates[set]);
        for (int step = 0; step < numBoostSteps; ++step)
        {
            auto buffer = input;
            for (auto& s : buffer)
                s *= drive;
            // The model works in place, so the driven input is kept here for the "in" figures.
            const auto driven = buffer;

            // Only the process call is timed. For scale, real time at 48 kHz leaves about 20833 ns
            // per sample for one channel.
            const auto t = std::chrono::steady_clock::now();
            banks->left[bankIndex (set, step)].process (buffer.data(), buffer.data(), static_cast<int> (buffer.size()));
            const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - t).count();

            std::printf ("%-17s %6.1f kHz  in peak %.3f rms %.4f  out peak %.3f rms %.4f  %.0f ns/sample\n",
                         modelResourceName (bankIndex (set, step)), rates[set] / 1000.0, peakOf (driven), rmsOf (driven),
                         peakOf (buffer), rmsOf (buffer), ns / static_cast<double> (buffer.size()));
        }
    }
    return 0;
}
