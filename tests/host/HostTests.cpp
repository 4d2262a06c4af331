/*
 * Loads the built VST3 bundle through the hosting layer and drives it as a host would: it scans
 * it, sets parameters by text, prepares, feeds blocks and reads the state back. Tests usually open
 * an instance, set parameters, call prepare so that the latency report arrives, and then run
 * blocks in place. Parameters are found by their label, which carries the plug-in's own id. The
 * later helpers unwrap the host's state to reach the saved bytes of a single parameter, so that
 * tests can plant or read a value directly.
 */
#include "support/TestSignals.h"
#include "tools/hosting/PluginHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

using namespace brakmora;
using test::noise;

namespace
{
const juce::File bundle { BRAKMORA_BUILT_BUNDLE };

// One row of the expected table. The texts are what the plug-in shows at the normalised values 0
// and 1 and at its default.
struct ParameterInfo
{
    const char* id;
    const char* name;
    const char* minimumText;
    const char* maximumText;
    const char* defaultText;
};

// What a host must see, in host order.
const ParameterInfo expectedParameters[] = {
    { "outputKnob", "Output Knob", "0.1000", "1.0000", "1.0000" },
    { "driveKnob", "Drive", "0.1000", "1.0000", "0.3000" },
    { "intrimKnob", "Input Adj", "-12.0", "12.0", "0.0" },
    { "outtrimKnob", "Output Adj", "-12.0", "12.0", "0.0" },
    { "drymixKnob", "Dry Mix", "0.0", "100.0", "100.0" },
    { "lpKnob", "Low Pass", "2000.0", "20000.0", "20000.0" },
    { "hpKnob", "High Pass", "20.0", "500.0", "20.0" },
    { "boostKnob", "Boost", "0", "4", "0" },
    { "linkOnOfFButton", "AutoGain", "Off", "On", "Off" },
    { "ultraXButton", "Ultra Mode", "Off", "On", "On" },
    { "poweRButton", "Power", "Off", "On", "Off" },
};

// Uses EXPECT because ASSERT needs a function returning void. On failure the error is recorded and
// the caller receives a null pointer.
std::unique_ptr<juce::AudioPluginInstance> open (double rate = 48000, int block = 512)
{
    juce::String error;
    auto plugin = hosting::load (bundle, rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Throws on an unknown id because a reference cannot be null; GoogleTest reports the exception as
// a failure of the running test.
juce::AudioProcessorParameter& param (juce::AudioPluginInstance& p, const char* id)
{
    auto* found = hosting::findByLabel (p, id);
    if (found == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *found;
}

// Goes through the parameter's text conversion, so values are given in the units shown to the
// user, such as "0.8" for the drive, and not in the normalised range.
void set (juce::AudioPluginInstance& p, const char* id, const char* text)
{
    hosting::setFromText (param (p, id), text);
}

/** Every sample finite and either zero or a normal number. */
::testing::AssertionResult clean (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float v = b.getSample (c, i);
            // Zero has a class of its own, so silence passes. Subnormals are refused because
            // arithmetic on them can be very slow and eat into the time for a block.
            if (! std::isfinite (v) || std::fpclassify (v) == FP_SUBNORMAL)
                return ::testing::AssertionFailure() << "sample " << i << " of channel " << c << " is " << v;
        }
    return ::testing::AssertionSuccess();
}

/** Prepares afresh (a host re-prepares after a change) and lets the plug-in's
    latency report arrive, which the VST3 client sends through the message loop.
*/
void prepare (juce::AudioPluginInstance& p, double rate, int block)
{
    p.releaseResources();
    p.prepareToPlay (rate, block);
    // Without these 50 ms of message handling, getLatencySamples could still give the value from
    // before the change.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// Processes in place: the buffer holds the input on entry and the output on return.
void run (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& b)
{
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
}

juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}
} // namespace

TEST (Host, ScansAsAnEffectByZelvaroAndOpensTwice)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const auto types = hosting::describe (bundle);
    // Asserted first because getFirst gives null on an empty list. The list owns the description
    // that d refers to, so it must outlive d.
    ASSERT_EQ (types.size(), 1);
    const auto& d = *types.getFirst();
    EXPECT_EQ (d.name, "Brakmora");
    EXPECT_EQ (d.manufacturerName, "Zelvaro");
    EXPECT_EQ (d.version, "2.2");
    EXPECT_TRUE (d.category.contains ("Fx")) << d.category;
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    // Both instances are alive at the same time, so the plug-in has to work when loaded twice in
    // one process.
    auto first = open();
    auto second = open();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->getName(), "Brakmora");
    EXPECT_FALSE (first->acceptsMidi());
    EXPECT_FALSE (first->producesMidi());
}

TEST (Host, ParametersAsTheHostSeesThem)
{
    auto p = open();
    const auto& params = p->getParameters();
    // A mismatch stops the test here, before the loop indexes the list by the rows of the table.
    ASSERT_EQ (params.size(), static_cast<int> (std::size (expectedParameters)) + 1); // + the client's bypass

    for (int i = 0; i < static_cast<int> (std::size (expectedParameters)); ++i)
    {
        const auto& e = expectedParameters[i];
        auto* q = params[i];
        EXPECT_EQ (q->getName (100), e.name);
        EXPECT_EQ (q->getLabel(), e.id);
        EXPECT_EQ (q->getText (0.0f, 100), e.minimumText) << e.id;
        EXPECT_EQ (q->getText (1.0f, 100), e.maximumText) << e.id;
        EXPECT_EQ (q->getText (q->getDefaultValue(), 100), e.defaultText) << e.id;
        // A new instance must start at its defaults, so the current value has the default's text
        // too.
        EXPECT_EQ (q->getText (q->getValue(), 100), e.defaultText) << e.id;
        EXPECT_TRUE (q->isAutomatable());

        // Text round trips: the text of a value reads back to a value with the same text.
        for (float v : { 0.0f, 0.123f, 0.5f, 0.77f, 1.0f })
        {
            const auto text = q->getText (v, 100);
            // Texts are compared, not values, because a text with one decimal cannot hold the full
            // value. A second trip through the text must change nothing more.
            EXPECT_EQ (q->getText (q->getValueForText (text), 100), text) << e.id << " at " << v;
        }
    }

    // The bypass is the host client's own parameter and comes after the plug-in's, so the loops
    // over the table's length leave it out.
    auto* bypass = p->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, params.getLast());
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST (Host, PowerAndClientBypassPassTheInputAsLateAsTheLatency)
{
    // A host compensates the reported latency on every path, so "Power" and
    // its own bypass must pass the input exactly that late (and untouched),
    // or the track plays early.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (bool ultra : { true, false })
        {
            for (bool power : { true, false })
            {
                const auto what = juce::String (rate) + (ultra ? " ultra" : " plain") + (power ? " power" : " bypass");
                auto p = open (rate, 256);
                // The mode has to be set before prepare, since the latency is read straight after
                // it.
                set (*p, "ultraXButton", ultra ? "1" : "0");
                prepare (*p, rate, 256);
                const int latency = p->getLatencySamples();
                // Latency must be above zero at 44100 and 48000 and exactly zero at 96000.
                EXPECT_EQ (latency > 0, rate < 80000) << what;

                std::mt19937 rng (1);
                // Ten blocks of noise get the processing going, so that the switch happens in the
                // middle of sound and not from a fresh start.
                for (int i = 0; i < 10; ++i)
                {
                    auto b = noise (2, 256, rng);
                    run (*p, b);
                }

                // The parameter is named for power, but switching it to "1" is what makes the
                // plug-in pass its input through; it is off by default.
                if (power)
                    set (*p, "poweRButton", "1");
                else
                    p->getBypassParameter()->setValueNotifyingHost (1.0f);

                // Two silent blocks, 512 samples, let the change finish and push the old noise out
                // of the delay before the pulses are sent.
                juce::AudioBuffer<float> b (2, 256);
                for (int i = 0; i < 2; ++i)
                {
                    b.clear();
                    run (*p, b);
                }

                // A pulse lands exactly `latency` samples later, alone.
                b.clear();
                // Each channel gets its own position, level and sign, so swapped or mixed channels
                // would show. The second pulse stays within the block as long as the latency is
                // below 56.
                b.setSample (0, 100, 0.5f);
                b.setSample (1, 200, -0.25f);
                run (*p, b);
                for (int i = 0; i < 256; ++i)
                {
                    EXPECT_EQ (b.getSample (0, i), i == 100 + latency ? 0.5f : 0.0f) << what << " sample " << i;
                    EXPECT_EQ (b.getSample (1, i), i == 200 + latency ? -0.25f : 0.0f) << what << " sample " << i;
                }

                // And any signal comes out bit for bit.
                auto in = noise (2, 256, rng);
                auto out = in;
                run (*p, out);
                // The first samples of the block still belong to the block before, so the
                // comparison starts at latency: with a latency of 10, output 10 must equal input
                // 0.
                for (int c = 0; c < 2; ++c)
                    for (int i = latency; i < 256; ++i)
                        ASSERT_EQ (out.getSample (c, i), in.getSample (c, i - latency)) << what << " sample " << i;
            }
        }
    }
}

TEST (Host, AcceptsMonoAndStereoOnly)
{
    auto p = open();
    using S = juce::AudioChannelSet;
    EXPECT_TRUE (p->setBusesLayout (layout (S::mono(), S::mono())));
    EXPECT_EQ (p->getTotalNumOutputChannels(), 1);
    EXPECT_TRUE (p->setBusesLayout (layout (S::stereo(), S::stereo())));
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    // Input and output must have the same channel count, so mono to stereo and the reverse are
    // both refused.
    EXPECT_FALSE (p->setBusesLayout (layout (S::mono(), S::stereo())));
    EXPECT_FALSE (p->setBusesLayout (layout (S::stereo(), S::mono())));
    EXPECT_FALSE (p->setBusesLayout (layout (S::create5point1(), S::create5point1())));
    // A refused layout leaves the last accepted one, stereo, in place.
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);

    // Mono processes.
    ASSERT_TRUE (p->setBusesLayout (layout (S::mono(), S::mono())));
    p->prepareToPlay (48000, 512);
    std::mt19937 rng (2);
    auto b = noise (1, 512, rng);
    // The buffer is used again each time, so every output is the next input. Only the last one is
    // checked.
    for (int i = 0; i < 50; ++i)
        run (*p, b);
    EXPECT_TRUE (clean (b));
}

TEST (Host, LatencyByRateAndModeAndPulsesComeOutThatLate)
{
    // Holds the first latency seen below 80000 Hz; -1 means none yet. It lives outside both loops
    // so that 44100 and 48000, in both modes, are held to the same number.
    int twoTimes = -1;
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (bool ultra : { true, false })
        {
            auto p = open (rate, 512);
            set (*p, "ultraXButton", ultra ? "1" : "0");
            prepare (*p, rate, 512);
            const int latency = p->getLatencySamples();

            if (rate < 80000)
            {
                EXPECT_GT (latency, 0) << rate;
                if (twoTimes < 0)
                    twoTimes = latency;
                EXPECT_EQ (latency, twoTimes) << rate << " the 2x stage has one latency, whatever the mode";
            }
            else
            {
                EXPECT_EQ (latency, 0) << rate;
            }

            // Dry path only: let the dry share glide to 1 in silence, then a
            // smooth pulse (a Hann window, so its energy lies where the
            // half-band filters' delay is the reported one).
            set (*p, "drymixKnob", "0");
            juce::AudioBuffer<float> b (2, 512);
            // Gives at least a full second of silence at every rate: 48000 / 512 is cut to 93,
            // plus 2 makes 95 blocks or 48640 samples.
            for (int i = 0; i < static_cast<int> (rate / 512) + 2; ++i)
            {
                b.clear();
                run (*p, b);
            }
            b.clear();
            // The pulse covers samples 100 to 148 and reaches its peak of 1 in the middle, at 124.
            const int at = 100, width = 48;
            for (int i = 0; i <= width; ++i)
                for (int c = 0; c < 2; ++c)
                    b.setSample (c, at + i, 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * static_cast<float> (i) / width)));
            run (*p, b);

            // The peak, found to a fraction of a sample with a parabola through its neighbours.
            int peakAt = 0;
            // Stops at 510 so that the sample after the peak is still inside the block.
            for (int i = 1; i < 511; ++i)
                if (b.getSample (0, i) > b.getSample (0, peakAt))
                    peakAt = i;
            const float l = b.getSample (0, peakAt - 1), m = b.getSample (0, peakAt), r = b.getSample (0, peakAt + 1);
            // The vertex of the parabola through three neighbours. With l = 0.8, m = 1 and r = 0.9
            // the shift is 0.5 * -0.1 / -0.3, about 0.17 of a sample towards the larger neighbour.
            const double peak = peakAt + 0.5 * (l - r) / (l - 2 * m + r);
            // The input peak is at 124, so the difference is the measured delay, which may be off
            // by a quarter of a sample.
            EXPECT_NEAR (peak - (at + width / 2), latency, 0.25) << rate << (ultra ? " ultra" : " plain");
        }
    }
}

TEST (Host, StateSavedChangedRestoredAndSavedAgainIsIdentical)
{
    auto p = open();
    std::mt19937 rng (4);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    // Counts only the plug-in's own parameters, so the client's bypass stays at its default
    // throughout.
    const int count = static_cast<int> (std::size (expectedParameters));

    for (int i = 0; i < count; ++i)
        p->getParameters()[i]->setValueNotifyingHost (u (rng));

    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    std::vector<juce::String> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back (p->getParameters()[i]->getCurrentValueAsText());

    // New random values are set first, so that a restore that did nothing could not pass.
    for (int i = 0; i < count; ++i)
        p->getParameters()[i]->setValueNotifyingHost (u (rng));

    p->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ (p->getParameters()[i]->getCurrentValueAsText(), texts[static_cast<size_t> (i)]) << expectedParameters[i].id;

    juce::MemoryBlock again;
    p->getStateInformation (again);
    // Compares the whole state byte for byte, which also catches rounding that the shortened texts
    // would hide.
    EXPECT_EQ (again, saved);

    // A fresh instance takes the state as well.
    auto other = open();
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ (other->getParameters()[i]->getCurrentValueAsText(), texts[static_cast<size_t> (i)]);
}

TEST (Host, EveryRateAndBlockSizeGivesCleanOutput)
{
    std::mt19937 rng (5);
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (bool ultra : { true, false })
        {
            // Prepared once for the largest block. The smaller sizes then follow without another
            // prepare, since a host may send fewer samples than it announced.
            auto p = open (rate, 4096);
            set (*p, "ultraXButton", ultra ? "1" : "0");
            // The top boost step and full drive put the hardest load on the processing.
            set (*p, "boostKnob", "4");
            set (*p, "driveKnob", "1");
            prepare (*p, rate, 4096);

            for (int size : { 1, 2, 7, 64, 333, 512, 4096 })
            {
                // Aims for 8192 samples per size, with at least 2 and at most 400 blocks: size 512
                // gives 16 blocks, size 4096 gives 2, and size 1 is cut from 8192 to 400.
                const int blocks = std::max (2, 8192 / size);
                for (int i = 0; i < std::min (blocks, 400); ++i)
                {
                    auto b = noise (2, size, rng, 0.9f);
                    run (*p, b);
                    ASSERT_TRUE (clean (b)) << rate << " block " << size;
                }
            }
        }
    }
}

TEST (Host, RandomAutomationInSmallSubBlocks)
{
    auto p = open (44100, 512);
    p->prepareToPlay (44100, 512);
    std::mt19937 rng (6);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    const int count = static_cast<int> (std::size (expectedParameters));

    for (int i = 0; i < 2000; ++i)
    {
        // Three changes before every 32 samples. The same parameter may be drawn twice, and the
        // later value then stands.
        for (int k = 0; k < 3; ++k)
            p->getParameters()[static_cast<int> (rng() % static_cast<unsigned> (count))]->setValueNotifyingHost (u (rng));
        auto b = noise (2, 32, rng);
        run (*p, b);
        ASSERT_TRUE (clean (b)) << i;
        // A loose bound that catches a runaway level, which could still be made of finite numbers.
        ASSERT_LT (b.getMagnitude (0, 32), 50.0f) << i;
    }
}

TEST (Host, ParametersChangeFromAnotherThreadWhileBlocksRun)
{
    auto p = open (48000, 256);
    p->prepareToPlay (48000, 256);
    std::atomic<bool> stop { false };

    // The thread has its own generator, since a generator shared by two threads would be a data
    // race. The atomic flag is what ends its loop.
    std::thread automation ([&]
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        while (! stop)
        {
            // 11 is the number of rows in expectedParameters and must follow it when a parameter
            // is added; the client's bypass comes after them and is left alone.
            p->getParameters()[static_cast<int> (rng() % 11)]->setValueNotifyingHost (u (rng));
            std::this_thread::yield();
        }
    });

    std::mt19937 rng (8);
    for (int i = 0; i < 3000; ++i)
    {
        auto b = noise (2, 256, rng);
        run (*p, b);
        // EXPECT and not ASSERT: an early return would destroy the thread object before join,
        // which ends the whole process.
        EXPECT_TRUE (clean (b));
    }
    stop = true;
    automation.join();
}

TEST (Host, BoostChangesDoNotClick)
{
    for (bool ultra : { true, false })
    {
        auto p = open (48000, 256);
        set (*p, "ultraXButton", ultra ? "1" : "0");
        prepare (*p, 48000, 256);

        // A quiet sine. While a step changes, the largest sample-to-sample
        // change of the output stays near that of the steady output of the
        // steps on either side: the fade leaves no click.
        const double w = 2 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
        // Both n and previous live outside play and are captured by reference, so the sine keeps
        // its phase and the first difference of each call is taken against the last sample of the
        // call before. Restarting either would itself look like a click.
        long n = 0;
        float previous = 0.0f;

        const auto play = [&] (int blocks)
        {
            float largest = 0.0f;
            for (int i = 0; i < blocks; ++i)
            {
                juce::AudioBuffer<float> b (2, 256);
                for (int k = 0; k < 256; ++k, ++n)
                {
                    const auto x = 0.05f * static_cast<float> (std::sin (w * static_cast<double> (n)));
                    b.setSample (0, k, x);
                    b.setSample (1, k, x);
                }
                run (*p, b);
                for (int k = 0; k < 256; ++k)
                {
                    // Only the left channel is measured; both channels get the same input.
                    largest = std::max (largest, std::abs (b.getSample (0, k) - previous));
                    previous = b.getSample (0, k);
                }
            }
            return largest;
        };

        play (220); // start-up fade and gain ramps
        // 30 blocks are 7680 samples or 160 ms, many periods of the 220 Hz sine, so the steepest
        // part of the wave is included.
        float steady = play (30);
        for (const char* step : { "1", "2", "3", "4", "0" })
        {
            set (*p, "boostKnob", step);
            // Covers the 14 blocks, about 75 ms, right after the change, where a click would be.
            const float switching = play (14);
            const float after = play (30);
            // The louder side sets the limit, as a step may change the gain. With 0.01 before and
            // 0.02 after, the largest jump allowed is 1.25 * 0.02 + 0.001 = 0.026.
            EXPECT_LT (switching, 1.25f * std::max (steady, after) + 1e-3f) << (ultra ? "ultra" : "plain") << " to step " << step;
            steady = after;
        }
    }
}

namespace
{
/** The plug-in's own state blob inside the host's state: JUCE's VST3 hosting
    keeps the component state as base64 text in an XML element.
*/
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    // Stays empty if the state is not the expected XML or has no such element; valueOffset then
    // finds nothing and returns -1.
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

// The reverse of componentStateOf: puts a changed blob back into a copy of the host's state. The
// state must be one that componentStateOf could read, because the element is used without a null
// test.
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    auto* element = xml->getChildByName ("IComponent");
    // The old text goes first, or the new base64 would be appended to it.
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

/** The 8 bytes of the double that a parameter's "value" holds in a state
    blob, or -1.
*/
int valueOffset (const juce::MemoryBlock& blob, const char* id)
{
    // The id's text, the property name "value", a var of 9 bytes, a double.
    const auto needle = std::string (id) + '\0' + "value" + '\0' + "\x01\x09\x04";
    const auto* bytes = static_cast<const char*> (blob.getData());
    // The zero bytes count as part of the needle, which for "boostKnob" is 9 + 1 + 5 + 1 + 3 = 19
    // bytes long. The extra 8 in the condition keep the whole double inside the blob, so callers
    // can copy it from the returned offset.
    for (size_t i = 0; i + needle.size() + 8 <= blob.getSize(); ++i)
        if (std::memcmp (bytes + i, needle.data(), needle.size()) == 0)
            return static_cast<int> (i + needle.size());
    return -1;
}

float savedValue (juce::AudioPluginInstance& p, const char* id)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto component = componentStateOf (state);
    const auto at = valueOffset (component, id);
    // NaN stands for a value that was not found. It equals nothing, so a comparison in the calling
    // test then fails.
    double value = std::numeric_limits<double>::quiet_NaN();
    if (at >= 0)
        std::memcpy (&value, static_cast<const char*> (component.getData()) + at, sizeof value);
    return static_cast<float> (value);
}
} // namespace

TEST (Host, ComponentStateWithANaNBoostKeepsTheStepAndPlays)
{
    auto p = open (44100, 512);
    set (*p, "boostKnob", "3");
    set (*p, "driveKnob", "0.8");
    juce::MemoryBlock state;
    p->getStateInformation (state);

    auto component = componentStateOf (state);
    const int at = valueOffset (component, "boostKnob");
    ASSERT_GE (at, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Overwrites the 8 bytes in place, so the size and everything else in the blob stay valid. It
    // assumes that the blob stores doubles in this machine's byte order.
    std::memcpy (static_cast<char*> (component.getData()) + at, &nan, sizeof nan);

    // The live values now differ from the saved 3 and 0.8, so the result shows where each came
    // from: the boost must keep the live 1, while the drive must take the saved 0.8.
    set (*p, "boostKnob", "1");
    set (*p, "driveKnob", "0.2");
    const auto patched = withComponentState (state, component);
    p->setStateInformation (patched.getData(), static_cast<int> (patched.getSize()));
    EXPECT_EQ (param (*p, "boostKnob").getCurrentValueAsText(), "1");
    EXPECT_EQ (param (*p, "driveKnob").getCurrentValueAsText(), "0.8000");

    prepare (*p, 44100, 512);
    std::mt19937 rng (9);
    for (int i = 0; i < 40; ++i)
    {
        auto b = noise (2, 512, rng);
        run (*p, b);
        ASSERT_TRUE (clean (b)) << i;
    }
    // Saving again must write the kept step, so the NaN does not come back through the next state.
    EXPECT_EQ (savedValue (*p, "boostKnob"), 1.0f);
}

TEST (Host, NonFiniteAutomationIsDropped)
{
    auto p = open (48000, 256);
    set (*p, "driveKnob", "0.5");
    set (*p, "boostKnob", "2");
    prepare (*p, 48000, 256);
    std::mt19937 rng (10);

    // NaN passes the client's clamp into 0..1 and reaches the parameter,
    // which drops it. (An infinity is clamped by the client to an end of
    // the range before the plug-in sees it.)
    const std::pair<const char*, float> sent[] = {
        { "driveKnob", std::numeric_limits<float>::quiet_NaN() },
        { "boostKnob", std::numeric_limits<float>::quiet_NaN() },
        { "ultraXButton", std::numeric_limits<float>::quiet_NaN() },
        { "hpKnob", std::numeric_limits<float>::infinity() },
    };
    for (int i = 0; i < 60; ++i)
    {
        // Sends one bad value before each of the first four blocks, early enough for its effects
        // to show in the blocks that follow.
        if (i < 4)
            param (*p, sent[i].first).setValueNotifyingHost (sent[i].second);
        // A valid change after the NaN has to be accepted, which shows that dropping a bad value
        // does not block the parameter.
        if (i == 30)
            set (*p, "driveKnob", "0.9");
        auto b = noise (2, 256, rng);
        run (*p, b);
        ASSERT_TRUE (clean (b)) << i;
        if (i >= 20) // past the start-up sequence: audio plays
        {
            ASSERT_GT (b.getMagnitude (0, 256), 0.0f) << i;
        }
    }

    // The boost must still hold the 2 set at the start and Ultra Mode its default of on, which
    // proves that the NaN replaced neither.
    EXPECT_FLOAT_EQ (savedValue (*p, "driveKnob"), 0.9f);
    EXPECT_EQ (savedValue (*p, "boostKnob"), 2.0f);
    EXPECT_EQ (savedValue (*p, "ultraXButton"), 1.0f);
    const float hp = savedValue (*p, "hpKnob");
    // Either end of the range will do here; what counts is that no infinity was stored.
    EXPECT_TRUE (hp >= 20.0f && hp <= 500.0f) << hp;
}
