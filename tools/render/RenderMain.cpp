// brakmora-render: renders a WAV file (or a built-in demo phrase) through the
// Brakmora VST3 plug-in, hosted as a DAW would host it.
#include "DemoPhrase.h"
#include "tools/hosting/PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace
{
// Goes to stdout with exit code 0 when help is asked for, and to stderr with exit code 2 when
// parse() refuses the command line.
const char* const usage =
    "usage: brakmora-render [options] [id=value ...]\n"
    "  --plugin PATH    the Brakmora.vst3 bundle (default ~/.vst3/Brakmora.vst3)\n"
    "  --input FILE     audio to render (WAV or AIFF); without it a demo phrase of plucked strings\n"
    "  --output FILE    where to write the result (default brakmora-render.wav)\n"
    "  --rate HZ        sample rate to run at (default: the input's rate, 48000 for the demo)\n"
    "  --block N        block size (default 512)\n"
    "  --bits B         16, 24 or 32f (default 32f: 32-bit float, unquantised)\n"
    "  id=value         a parameter in its own units, set before the render, e.g. driveKnob=0.6 boostKnob=3\n"
    "  id=value@S       the same at S seconds into the input, at the start of the block that holds that\n"
    "                   time, as a host's automation does; several per parameter allowed\n";

/** A parameter value that the render sets at a time, as automation would. */
struct TimedValue
{
    // The order of id, value and seconds matters: parse() fills these three by position in a
    // braced list and leaves the rest at their defaults.
    juce::String id, value;
    double seconds = 0;
    // Null until main() looks the id up. It points into the loaded plug-in instance, so it is
    // usable only while that instance lives.
    juce::AudioProcessorParameter* parameter = nullptr;
    juce::int64 sample = 0; // where the time falls at the render rate
    // Stays -1 until the render loop delivers the value. The final report prints both fields.
    int appliedBlock = -1;
    juce::int64 appliedAt = -1; // first sample of that block
};

/** A finite, non-negative number of seconds, or nothing. */
std::optional<double> parseSeconds (const juce::String& text)
{
    const auto raw = text.trim();
    // Empty text has to be refused here: strtod would return 0 with end on the terminator, and the
    // test below would accept that as zero seconds.
    if (raw.isEmpty())
        return std::nullopt;
    // end will point into raw's own buffer, so raw must stay alive and unchanged until the check.
    // A number followed by anything else, such as "1.5x", leaves end on the "x" and is refused.
    // strtod also reads "inf" and "nan", hence the finite test.
    char* end = nullptr;
    const double seconds = std::strtod (raw.toRawUTF8(), &end);
    if (end == nullptr || *end != 0 || ! std::isfinite (seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

// The settings of one run. The initialisers are the defaults that apply when an option is not
// given.
struct Options
{
    juce::File plugin = brakmora::hosting::installedBundle();
    std::optional<juce::File> input;
    juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile ("brakmora-render.wav");
    // Empty means the input file's own rate, or 48000 for the demo phrase.
    std::optional<double> rate;
    int block = 512;
    int bits = 32; // 32 is float
    // Repeating an id here replaces its earlier value, whereas the timed list keeps every entry.
    juce::StringPairArray parameters;
    std::vector<TimedValue> timed;
};

// Walks the arguments once, left to right, so a later option overrides an earlier one. Returns
// nothing for an unknown argument, a malformed time, an unknown bit depth, or a rate or block size
// out of range. Parameter ids are not checked here, because that needs the loaded plug-in.
std::optional<Options> parse (const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Takes the following argument and moves i past it, so each branch must call this exactly
        // once. At the end of the list it gives an empty string; for --rate and --block that reads
        // as 0, which the range check refuses.
        const auto value = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (a == "--plugin")
            o.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (a == "--input")
            o.input = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (a == "--output")
            o.output = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (a == "--rate")
            o.rate = value().getDoubleValue();
        else if (a == "--block")
            o.block = value().getIntValue();
        else if (a == "--bits")
        {
            const auto bits = value();
            if (bits == "16" || bits == "24")
                o.bits = bits.getIntValue();
            else if (bits == "32f")
                o.bits = 32;
            else
                return std::nullopt;
        }
        else if (a.containsChar ('=') && ! a.startsWith ("-"))
        {
            const auto id = a.upToFirstOccurrenceOf ("=", false, false);
            const auto rest = a.fromFirstOccurrenceOf ("=", false, false);
            if (rest.containsChar ('@'))
            {
                const auto seconds = parseSeconds (rest.fromLastOccurrenceOf ("@", false, false));
                if (! seconds)
                    return std::nullopt;
                o.timed.push_back ({ id, rest.upToLastOccurrenceOf ("@", false, false), *seconds });
            }
            else
            {
                o.parameters.set (id, rest);
            }
        }
        else
            return std::nullopt;
    }

    // The rate test is a negated "inside the range" so that NaN, which fails every comparison, is
    // refused too.
    if ((o.rate && ! (*o.rate >= 8000.0 && *o.rate <= 384000.0)) || o.block < 1 || o.block > 65536)
        return std::nullopt;
    return o;
}

// Gain to decibels: 0.5 gives about -6.0. Zero has no finite logarithm, so silence reads as -200.
double dbOf (double gain) { return gain > 0 ? 20.0 * std::log10 (gain) : -200.0; }

struct Level
{
    double peak = 0, rms = 0;
};

// The peak is the largest over the channels, while the RMS pools the samples of all channels: a
// stereo signal with one silent side reads about 3 dB below its other side. The range must lie
// inside the buffer.
Level levelOf (const juce::AudioBuffer<float>& b, int start, int length)
{
    Level l;
    double sum = 0;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        l.peak = std::max (l.peak, static_cast<double> (b.getMagnitude (c, start, length)));
        for (int i = 0; i < length; ++i)
            sum += static_cast<double> (b.getSample (c, start + i)) * b.getSample (c, start + i);
    }
    // The max keeps an empty range from dividing by zero; it then reads as 0.
    l.rms = std::sqrt (sum / std::max (1, length * b.getNumChannels()));
    return l;
}

/** Reads the input and brings it to the render rate. */
bool readInput (const juce::File& file, std::optional<double> rate, juce::AudioBuffer<float>& audio, double& audioRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The length limit is there because AudioBuffer counts its samples in int, and the length is
    // cast to that below.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    // Keeps one or two channels; from a file with more, only the first two are read.
    juce::AudioBuffer<float> raw (static_cast<int> (juce::jlimit (1u, 2u, reader->numChannels)), static_cast<int> (reader->lengthInSamples));
    reader->read (&raw, 0, raw.getNumSamples(), 0, true, raw.getNumChannels() > 1);
    audioRate = rate.value_or (reader->sampleRate);

    // An exact comparison is enough: without a requested rate, audioRate is a plain copy of the
    // reader's.
    if (audioRate == reader->sampleRate)
    {
        audio = std::move (raw);
        return true;
    }

    // Input samples consumed per output sample. From 44100 to 48000 Hz it is 0.91875, so the
    // output has more samples than the input for the same duration.
    const double ratio = reader->sampleRate / audioRate;
    audio.setSize (raw.getNumChannels(), static_cast<int> (raw.getNumSamples() / ratio));
    for (int c = 0; c < raw.getNumChannels(); ++c)
    {
        // A new one for each channel, since it carries filter history that must not leak from one
        // channel into the next.
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (ratio, raw.getReadPointer (c), audio.getWritePointer (c), audio.getNumSamples(),
                              raw.getNumSamples(), 0);
    }
    return true;
}
} // namespace

// Gathers the input, loads and configures the plug-in, renders block by block, then writes and
// reports. Returns 2 for a fault in the command line, including an unknown parameter or a time
// past the end, and 1 when a file or the plug-in fails.
int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::fputs (usage, stdout);
        return 0;
    }

    const auto options = parse (args);
    if (! options)
    {
        std::fputs (usage, stderr);
        return 2;
    }

    // Sets up the message manager that the dispatch loop below needs. Declared before the plug-in
    // so that it is destroyed after it.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::AudioBuffer<float> input;
    // With an input file, readInput() overwrites this with the rate it settled on.
    double rate = options->rate.value_or (48000.0);
    if (options->input)
    {
        if (! readInput (*options->input, options->rate, input, rate))
        {
            std::fprintf (stderr, "cannot read %s\n", options->input->getFullPathName().toRawUTF8());
            return 1;
        }
    }
    else
    {
        input = brakmora::render::makeDemoPhrase (rate);
    }

    juce::String error;
    auto plugin = brakmora::hosting::load (options->plugin, rate, options->block, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load the plug-in: %s\n", error.toRawUTF8());
        return 1;
    }

    const int channels = input.getNumChannels();
    // The input has one or two channels, and the plug-in is asked for the same layout on both
    // sides because the blocks are processed in place.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin->setBusesLayout (layout))
    {
        std::fprintf (stderr, "the plug-in refuses %d channels\n", channels);
        return 1;
    }

    // Set before prepareToPlay(), so the first block already runs with these values.
    for (const auto& id : options->parameters.getAllKeys())
    {
        auto* parameter = brakmora::hosting::findByLabel (*plugin, id);
        if (parameter == nullptr)
        {
            std::fprintf (stderr, "no parameter %s\n", id.toRawUTF8());
            return 2;
        }
        brakmora::hosting::setFromText (*parameter, options->parameters[id]);
    }

    // Timed values in time order (the command line's order for equal times).
    auto timed = options->timed;
    for (auto& t : timed)
    {
        t.parameter = brakmora::hosting::findByLabel (*plugin, t.id);
        if (t.parameter == nullptr)
        {
            std::fprintf (stderr, "no parameter %s\n", t.id.toRawUTF8());
            return 2;
        }
        // The small addition absorbs rounding in the product: 52799.99999999999 becomes sample
        // 52800 instead of 52799.
        t.sample = static_cast<juce::int64> (std::floor (t.seconds * rate + 1e-7));
        // At 48000 Hz a two-second input ends at sample 95999, so a time of exactly 2 is refused.
        if (t.sample >= input.getNumSamples())
        {
            std::fprintf (stderr, "%s=%s@%g is past the end of the input (%.3f s)\n", t.id.toRawUTF8(), t.value.toRawUTF8(),
                          t.seconds, input.getNumSamples() / rate);
            return 2;
        }
    }
    // The render loop moves through this list with a single forward index and relies on the order.
    std::stable_sort (timed.begin(), timed.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });

    plugin->setNonRealtime (true);
    plugin->releaseResources();
    plugin->prepareToPlay (rate, options->block);
    // The plug-in reports its latency through the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // Read once, after the messages have run, because both the render length and the final
    // alignment depend on it.
    const int latency = plugin->getLatencySamples();

    // Run the input and then the latency's worth of silence, and drop the
    // first `latency` output samples, so the output lines up with the input.
    const int total = input.getNumSamples() + latency;
    // Holds the input and is overwritten by the result. With 96000 input samples and a latency of
    // 64 it has 96064, of which 64 to 96063 are kept.
    juce::AudioBuffer<float> output (channels, total);
    output.clear();
    for (int c = 0; c < channels; ++c)
        output.copyFrom (c, 0, input, c, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    const bool showProgress = total > static_cast<int> (20 * rate);
    // Integer division makes -1 / 5 zero, so the first progress line appears at 5 percent or
    // later.
    int shown = -1;
    size_t nextTimed = 0;
    for (int start = 0; start < total; start += options->block)
    {
        // Refers to a stretch of output without copying, so processBlock() writes straight into
        // it. The last block may be shorter: 96064 samples in blocks of 512 end with one of 320.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), channels, start, std::min (options->block, total - start));

        // The host delivers a change at the start of the block it falls in.
        for (; nextTimed < timed.size() && timed[nextTimed].sample < start + block.getNumSamples(); ++nextTimed)
        {
            // A change can land up to a block early. One second at 48000 Hz is sample 48000, which
            // falls in block 93 of 512 samples, so it is applied from sample 47616.
            auto& t = timed[nextTimed];
            brakmora::hosting::setFromText (*t.parameter, t.value);
            t.appliedBlock = start / options->block;
            t.appliedAt = start;
        }

        plugin->processBlock (block, midi);

        const int percent = static_cast<int> (100.0 * (start + block.getNumSamples()) / total);
        if (showProgress && percent / 5 != shown / 5)
        {
            shown = percent;
            std::fprintf (stderr, "\rrendering %3d%%", percent);
        }
    }
    if (showProgress)
        std::fputc ('\n', stderr);
    plugin->releaseResources();

    juce::AudioBuffer<float> aligned (channels, input.getNumSamples());
    for (int c = 0; c < channels; ++c)
        aligned.copyFrom (c, 0, output, c, latency, input.getNumSamples());

    // FileOutputStream appends to a file that exists, so an old result has to go first.
    options->output.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (options->output), rate, static_cast<unsigned> (channels), options->bits, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (aligned, 0, aligned.getNumSamples()))
    {
        std::fprintf (stderr, "cannot write %s\n", options->output.getFullPathName().toRawUTF8());
        return 1;
    }
    // Destroying the writer completes the WAV header and closes the file before success is
    // reported.
    writer.reset();

    // Measured on the float samples, so a peak above 0 dBFS still shows when the file is written
    // at 16 or 24 bits.
    const auto in = levelOf (input, 0, input.getNumSamples());
    const auto out = levelOf (aligned, 0, aligned.getNumSamples());
    std::printf ("plug-in   %s %s (%s)\n", plugin->getName().toRawUTF8(), plugin->getPluginDescription().version.toRawUTF8(),
                 options->plugin.getFullPathName().toRawUTF8());
    std::printf ("input     %s, %d channel%s, %.2f s\n",
                 options->input ? options->input->getFullPathName().toRawUTF8() : "demo phrase (plucked strings)",
                 channels, channels == 1 ? "" : "s", input.getNumSamples() / rate);
    std::printf ("rate      %.0f Hz, blocks of %d\n", rate, options->block);
    std::printf ("latency   %d samples (compensated)\n", latency);
    for (const auto& id : options->parameters.getAllKeys())
        std::printf ("parameter %s = %s\n", id.toRawUTF8(), options->parameters[id].toRawUTF8());
    // Shows the requested time beside the block and sample where the value really took effect.
    for (const auto& t : timed)
        std::printf ("automation %s = %s at %.3f s: block %d, from sample %lld\n", t.id.toRawUTF8(), t.value.toRawUTF8(),
                     t.seconds, t.appliedBlock, static_cast<long long> (t.appliedAt));
    std::printf ("level in  peak %.1f dBFS, RMS %.1f dBFS\n", dbOf (in.peak), dbOf (in.rms));
    std::printf ("level out peak %.1f dBFS, RMS %.1f dBFS\n", dbOf (out.peak), dbOf (out.rms));
    std::printf ("wrote     %s (%s)\n", options->output.getFullPathName().toRawUTF8(),
                 options->bits == 32 ? "32-bit float WAV" : options->bits == 24 ? "24-bit WAV" : "16-bit WAV");
    return 0;
}
