#include "DemoPhrase.h"

#include <cmath>
#include <random>
#include <vector>

namespace brakmora::render
{

namespace
{
    struct Note
    {
        double start;              // seconds
        std::vector<double> midi;  // a chord strums its notes a few ms apart
        float velocity;
        double length;             // seconds before the string is damped
    };

    double hzOf (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }

    /** One plucked string into the buffer: a noise burst circulating in a
        delay line with a two-point average (the string's loss) and a
        fractional delay for the exact pitch.
    */
    void pluck (juce::AudioBuffer<float>& out, double sampleRate, double startSeconds, double hz, float level,
                double lengthSeconds, float pan, std::mt19937& rng)
    {
        const double period = sampleRate / hz;
        const auto size = static_cast<size_t> (period) + 2;
        std::vector<float> line (size);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        // A softened burst: brighter for harder picking.
        float previous = 0.0f;
        const float brightness = 0.35f + 0.6f * level;
        for (auto& s : line)
            s = previous = previous + brightness * (noise (rng) - previous);

        const auto first = static_cast<int> (startSeconds * sampleRate);
        const auto dampAt = static_cast<int> (lengthSeconds * sampleRate);
        const float gains[2] = { level * std::sqrt (1.0f - pan), level * std::sqrt (pan) };
        const double fraction = period - std::floor (period);
        float loss = 0.996f;
        size_t read = 0;

        for (int i = 0; first + i < out.getNumSamples(); ++i)
        {
            const size_t next = (read + 1) % size;
            const float y = line[read];
            const float averaged = 0.5f * (y + line[next]);
            line[read] = loss * static_cast<float> ((1.0 - fraction) * averaged + fraction * y);
            read = next;

            if (i == dampAt)
                loss = 0.95f; // a palm on the strings
            if (i > dampAt + static_cast<int> (0.05 * sampleRate))
                break;

            for (int c = 0; c < out.getNumChannels(); ++c)
                out.addSample (c, first + i, gains[c % 2] * y);
        }
    }
} // namespace

juce::AudioBuffer<float> makeDemoPhrase (double sampleRate)
{
    // E minor riff: power chords and a lead line, at 120 BPM.
    const double beat = 0.5;
    const std::vector<Note> notes = {
        { 0 * beat, { 40, 47, 52 }, 0.9f, 0.45 },   { 1 * beat, { 40, 47, 52 }, 0.7f, 0.2 },
        { 1.5 * beat, { 40, 47, 52 }, 0.7f, 0.2 },  { 2 * beat, { 43, 50, 55 }, 0.9f, 0.9 },
        { 4 * beat, { 45, 52, 57 }, 0.9f, 0.45 },   { 5 * beat, { 45, 52, 57 }, 0.6f, 0.2 },
        { 5.5 * beat, { 47, 54, 59 }, 0.8f, 0.9 },  { 7 * beat, { 38, 45, 50 }, 0.85f, 0.9 },
        { 8.5 * beat, { 64 }, 0.6f, 0.4 },          { 9 * beat, { 67 }, 0.65f, 0.4 },
        { 9.5 * beat, { 69 }, 0.7f, 0.4 },          { 10 * beat, { 71 }, 0.8f, 1.2 },
        { 11.5 * beat, { 69 }, 0.55f, 0.3 },        { 12 * beat, { 67 }, 0.6f, 0.45 },
        { 12.5 * beat, { 64 }, 0.7f, 1.6 },         { 14 * beat, { 40, 47, 52, 55, 59, 64 }, 1.0f, 2.4 },
    };

    juce::AudioBuffer<float> out (2, static_cast<int> ((17 * beat) * sampleRate));
    out.clear();
    std::mt19937 rng (2024);

    for (const auto& note : notes)
    {
        for (size_t k = 0; k < note.midi.size(); ++k)
        {
            const double strum = 0.012 * static_cast<double> (k);
            const float pan = 0.35f + 0.3f * static_cast<float> (k) / static_cast<float> (note.midi.size());
            pluck (out, sampleRate, note.start + strum, hzOf (note.midi[k]), 0.28f * note.velocity,
                   note.length, pan, rng);
        }
    }

    return out;
}

} // namespace brakmora::render
