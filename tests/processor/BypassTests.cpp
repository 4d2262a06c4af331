// "Power" and the host's bypass: the input passes untouched but as late as the
// reported latency, and the delays the chain keeps stay current across a switch.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace brakmora;

namespace
{
enum class Via
{
    power,
    hostBypass
};

const char* nameOf (Via via) { return via == Via::power ? "power" : "bypass"; }

/** Blocks of noise, now and then with NaN and infinities, and every input
    sample kept in order, so a block's output can be checked against what went
    in any number of samples before.
*/
struct Stream
{
    explicit Stream (int numChannels) : channels (numChannels), history (static_cast<size_t> (numChannels)) {}

    juce::AudioBuffer<float> next (int n, bool nonFinite = false)
    {
        auto b = test::noise (channels, n, rng, 0.7f);
        if (nonFinite)
        {
            const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity() };
            for (int i = 0; i < 3 && i < n; ++i)
                b.setSample (i % channels, static_cast<int> (rng() % static_cast<unsigned> (n)), bad[i]);
            b.setSample (0, n - 1, bad[0]); // still in the delay when the block ends
        }
        for (int c = 0; c < channels; ++c)
            history[static_cast<size_t> (c)].insert (history[static_cast<size_t> (c)].end(), b.getReadPointer (c), b.getReadPointer (c) + n);
        return b;
    }

    long size() const { return static_cast<long> (history[0].size()); }
    float at (int channel, long index) const { return index < 0 ? 0.0f : history[static_cast<size_t> (channel)][static_cast<size_t> (index)]; }

    int channels;
    std::vector<std::vector<float>> history;
    std::mt19937 rng { 11 };
};

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

std::unique_ptr<CorvaneAudioProcessor> makeProcessor (int channels, bool ultra, double rate, int blockSize)
{
    auto p = test::makeProcessor();
    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (p->setBusesLayout (mono));
    }
    test::setParameter (*p, "ultraXButton", ultra ? 1.0f : 0.0f);
    test::prepare (*p, rate, blockSize);
    return p;
}

/** One block with "Power" on or under the host's bypass, as the case says. */
void runSwitchedOn (CorvaneAudioProcessor& p, Via via, juce::AudioBuffer<float>& b)
{
    juce::MidiBuffer midi;
    if (via == Via::power)
        p.processBlock (b, midi);
    else
        p.processBlockBypassed (b, midi);
}

constexpr int announcedBlock = 64;
} // namespace

struct InTimeCase
{
    double rate;
    bool ultra;
    int channels;
    Via via;
    bool delayed; // the rate runs the 2x stage, which has a latency
};

void PrintTo (const InTimeCase& c, std::ostream* os)
{
    *os << c.rate << (c.ultra ? " ultra " : " plain ") << c.channels << " ch " << nameOf (c.via);
}

class PassesInTime : public testing::TestWithParam<InTimeCase>
{
};

TEST_P (PassesInTime, OutputIsTheInputAsLateAsTheReportedLatency)
{
    const auto c = GetParam();
    auto p = makeProcessor (c.channels, c.ultra, c.rate, announcedBlock);
    const int latency = p->getLatencySamples();
    EXPECT_EQ (latency > 0, c.delayed) << latency;

    // The chain runs first, so the delays hold audio when the switch goes on.
    Stream stream (c.channels);
    for (int block = 0; block < 30; ++block)
    {
        auto b = stream.next (announcedBlock);
        test::process (*p, b);
    }
    const float left = p->meterLevelLeft, right = p->meterLevelRight;
    const int counter = p->modelSwitchCountdown;

    if (c.via == Via::power)
        test::setParameter (*p, "poweRButton", 1.0f);

    // Odd sizes, and one block longer than announced.
    for (int n : { announcedBlock, 1, 7, 5 * announcedBlock + 3, 3, announcedBlock })
    {
        const long start = stream.size();
        auto b = stream.next (n, true);
        runSwitchedOn (*p, c.via, b);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (b.getSample (ch, i), stream.at (ch, start + i - latency)))
                    << "sample " << start + i << " of channel " << ch << ": " << b.getSample (ch, i)
                    << " where the input " << latency << " samples before was " << stream.at (ch, start + i - latency);
    }

    EXPECT_EQ (p->meterLevelLeft.load(), left);
    EXPECT_EQ (p->meterLevelRight.load(), right);
    EXPECT_EQ (p->modelSwitchCountdown.load(), counter);
}

INSTANTIATE_TEST_SUITE_P (
    RatesModesAndLayouts,
    PassesInTime,
    testing::Values (InTimeCase { 44100, true, 2, Via::power, true }, InTimeCase { 44100, false, 2, Via::power, true },
                     InTimeCase { 48000, true, 2, Via::power, true }, InTimeCase { 48000, false, 1, Via::power, true },
                     InTimeCase { 96000, true, 2, Via::power, false }, InTimeCase { 96000, false, 1, Via::power, false },
                     InTimeCase { 44100, true, 1, Via::hostBypass, true }, InTimeCase { 44100, false, 2, Via::hostBypass, true },
                     InTimeCase { 48000, true, 2, Via::hostBypass, true }, InTimeCase { 48000, false, 2, Via::hostBypass, true },
                     InTimeCase { 96000, true, 2, Via::hostBypass, false }, InTimeCase { 96000, false, 2, Via::hostBypass, false }),
    [] (const auto& info)
    {
        const auto& c = info.param;
        return std::to_string (static_cast<int> (c.rate)) + (c.ultra ? "_ultra_" : "_plain_") + (c.channels == 1 ? "mono_" : "stereo_")
               + nameOf (c.via);
    });

struct SwitchBackCase
{
    double rate;
    bool ultra;
    Via via;
};

void PrintTo (const SwitchBackCase& c, std::ostream* os)
{
    *os << c.rate << (c.ultra ? " ultra " : " plain ") << nameOf (c.via);
}

class SwitchingBack : public testing::TestWithParam<SwitchBackCase>
{
};

TEST_P (SwitchingBack, DrySignalNeitherRepeatsNorDropsSamples)
{
    // With the wet share at 0 the output is the dry path alone, which is
    // exact: an instance that was switched on for a while must then give the
    // very samples of one that never was, non-finite input that arrived while
    // it was on included (the chain takes it as silence, as it always does).
    const auto c = GetParam();
    auto switched = makeProcessor (2, c.ultra, c.rate, announcedBlock);
    auto steady = makeProcessor (2, c.ultra, c.rate, announcedBlock);
    for (auto* p : { switched.get(), steady.get() })
        test::setParameter (*p, "drymixKnob", 0.0f);

    Stream stream (2);
    const auto both = [&] (int n, bool on)
    {
        auto a = stream.next (n, on);
        auto b = a;
        if (on)
            runSwitchedOn (*switched, c.via, a);
        else
            test::process (*switched, a);
        test::process (*steady, b);
        return std::make_pair (a, b);
    };

    // Until the dry share and the output trim have glided to 1.
    for (int block = 0; block < static_cast<int> (0.6 * c.rate / announcedBlock); ++block)
        both (announcedBlock, false);

    for (int round = 0; round < 3; ++round)
    {
        if (c.via == Via::power)
            test::setParameter (*switched, "poweRButton", 1.0f);
        for (int block = 0; block < 5 + round; ++block)
            both (announcedBlock - 13 * round, true);

        if (c.via == Via::power)
            test::setParameter (*switched, "poweRButton", 0.0f);
        for (int block = 0; block < 6; ++block)
        {
            const auto [a, b] = both (block == 2 ? 3 : announcedBlock, false);
            ASSERT_TRUE (test::identical (a, b)) << "block " << block << " after switching back, round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesModesAndWays,
                          SwitchingBack,
                          testing::Values (SwitchBackCase { 44100, false, Via::power }, SwitchBackCase { 44100, true, Via::power },
                                           SwitchBackCase { 48000, false, Via::hostBypass }, SwitchBackCase { 48000, true, Via::hostBypass }),
                          [] (const auto& info)
                          {
                              const auto& c = info.param;
                              return std::to_string (static_cast<int> (c.rate)) + (c.ultra ? "_ultra_" : "_plain_") + nameOf (c.via);
                          });

TEST (PowerAndBypass, WetOversamplerHoldsTheLatestInputNotWhatItHeldBefore)
{
    // Loud audio, then silence while switched on: when the chain runs again,
    // nothing of the loud audio may still be waiting in the 2x stages.
    for (Via via : { Via::power, Via::hostBypass })
    {
        auto p = makeProcessor (2, false, 44100, announcedBlock);
        for (int block = 0; block < 20; ++block)
        {
            auto b = test::noise (2, announcedBlock, static_cast<unsigned> (block), 0.9f);
            test::process (*p, b);
        }
        if (via == Via::power)
            test::setParameter (*p, "poweRButton", 1.0f);
        for (int block = 0; block < 40; ++block)
        {
            juce::AudioBuffer<float> silence (2, announcedBlock);
            silence.clear();
            runSwitchedOn (*p, via, silence);
        }
        EXPECT_LT (ProcessorInspector (*p).oversamplerResidue(), 1e-6f) << nameOf (via);
    }
}

TEST (PowerAndBypass, UnpreparedHostBypassLeavesTheAudioAlone)
{
    auto p = test::makeProcessor();
    auto b = test::noise (2, 128, 3);
    const auto original = b;
    runSwitchedOn (*p, Via::hostBypass, b);
    EXPECT_TRUE (test::identical (b, original));
}

TEST (UltraModeChange, DrySignalNeitherRepeatsNorDropsSamplesWhenTheTwoTimesStageTakesOver)
{
    // "Ultra Mode" on delays the dry copy with the host-rate line, off with the
    // dry 2x stage: whichever takes over must hold the latest input, so with
    // the wet share at 0 the output after a change is that of an instance that
    // ran in the new mode all along.
    for (const double rate : { 44100.0, 48000.0 })
    {
        for (const bool toUltra : { false, true })
        {
            auto switched = makeProcessor (2, ! toUltra, rate, announcedBlock);
            auto steady = makeProcessor (2, toUltra, rate, announcedBlock);
            for (auto* p : { switched.get(), steady.get() })
                test::setParameter (*p, "drymixKnob", 0.0f);

            Stream stream (2);
            const auto both = [&]
            {
                auto a = stream.next (announcedBlock, true);
                auto b = a;
                test::process (*switched, a);
                test::process (*steady, b);
                return std::make_pair (a, b);
            };

            for (int block = 0; block < static_cast<int> (0.6 * rate / announcedBlock); ++block)
                both();

            test::setParameter (*switched, "ultraXButton", toUltra ? 1.0f : 0.0f);
            for (int block = 0; block < 4; ++block)
            {
                const auto [a, b] = both();
                ASSERT_TRUE (test::identical (a, b)) << rate << (toUltra ? " to ultra" : " to plain") << ", block " << block << " after the change";
            }
        }
    }
}
