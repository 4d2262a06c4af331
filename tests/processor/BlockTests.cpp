/*
 * Runs a whole audio processor block by block and checks what a block does to the samples, the
 * gain targets, the filter coefficients, the meters and the countdown of the model switch.
 * Parameters are set and the processor is prepared, then 256-sample buffers are processed in place
 * and internals are read through ProcessorInspector. A running sample position keeps the test sine
 * continuous from block to block. Where two processors are compared they get the same input and
 * must agree bit for bit, which makes sense only once ramps and fades are in the same state on
 * both sides.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace brakmora;

namespace
{
constexpr int blockSize = 256;

/** Runs enough blocks for the start-up fade and the 0.5 s gain ramps to end. */
void settle (CorvaneAudioProcessor& p, double rate, int& position, int channels = 2)
{
    // At 44100 Hz this is 103 + 14 = 117 blocks, about 0.68 s. The first term outlasts the 0.5 s
    // ramps and the 14 extra blocks exceed the twelve of a full switch sequence.
    const int blocks = static_cast<int> (0.6 * rate / blockSize) + 14;
    // The position belongs to the caller and moves on with each block, so the sine the caller
    // makes next carries on without a jump in phase.
    for (int b = 0; b < blocks; ++b, position += blockSize)
    {
        auto buffer = test::sine (channels, blockSize, rate, 220, 0.4f, position);
        test::process (p, buffer);
    }
}
} // namespace

TEST (Block, PowerPassesAudioUntouchedAndFreezesTheMeters)
{
    auto p = test::makeProcessor();
    test::prepare (*p, 44100, blockSize);
    int position = 0;
    settle (*p, 44100, position);
    // Taken just before the switch. The next block is noise instead of the settled sine, so meters
    // that still ran would drift away from these values.
    const float left = p->meterLevelLeft, right = p->meterLevelRight;
    const int counter = p->modelSwitchCountdown;

    test::setParameter (*p, "poweRButton", 1.0f);
    auto buffer = test::noise (2, blockSize, 4);
    // The chain takes non-finite samples as silence, so finding these two again at the output
    // shows that the block went around the chain.
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
    const auto original = buffer;
    test::process (*p, buffer);

    // Untouched, as late as the reported latency: the block starts with the
    // last input samples before it.
    const int latency = p->getLatencySamples();
    ASSERT_GT (latency, 0);
    // settle left the position just past the last sine sample it fed, so going back by the latency
    // gives the part of the sine still held in the delay.
    const auto before = test::sine (2, latency, 44100, 220, 0.4f, position - latency);
    for (int c = 0; c < 2; ++c)
    {
        // Bytes are compared because a NaN is unequal even to itself. The first samples must be
        // the old sine's tail, the rest the beginning of this block shifted back by the latency.
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), before.getReadPointer (c), sizeof (float) * static_cast<size_t> (latency)), 0);
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c, latency), original.getReadPointer (c),
                                sizeof (float) * static_cast<size_t> (blockSize - latency)),
                   0);
    }
    EXPECT_EQ (p->meterLevelLeft.load(), left);
    EXPECT_EQ (p->meterLevelRight.load(), right);
    EXPECT_EQ (p->modelSwitchCountdown.load(), counter);
}

// The expected level is a sum in dB: 1 dB scaled by the mix (0.5 at mix 50, nothing at mix 0), a
// correction that goes with the boost step and, only with auto gain off, the drive taken back by
// -20 log10 (drive).
TEST (Block, AutoGainLevels)
{
    const struct
    {
        bool autoGain;
        float boost, drive, mix;
        // The first row gives 1 - 3.407 + 10.458 = 8.051 dB, a gain of about 2.53. The second
        // drops the drive term and lands at -2.407 dB, a gain of about 0.758.
        double expectedDb;
    } cases[] = {
        { false, 0, 0.3f, 100, 1 - 3.407 - 20 * std::log10 (0.3) },
        { true, 0, 0.3f, 100, 1 - 3.407 },
        { true, 4, 0.3f, 100, 1 - 11.1136 },
        { false, 2, 1.0f, 50, 0.5 - 7.09 },
        { true, 3, 0.1f, 0, -8.956 },
    };

    for (const auto& c : cases)
    {
        // A fresh processor for each row keeps ramps and model state of one case out of the next.
        auto p = test::makeProcessor();
        test::setParameter (*p, "linkOnOfFButton", c.autoGain ? 1.0f : 0.0f);
        test::setParameter (*p, "boostKnob", c.boost);
        test::setParameter (*p, "driveKnob", c.drive);
        test::setParameter (*p, "drymixKnob", c.mix);
        test::prepare (*p, 44100, blockSize);
        auto buffer = test::noise (2, blockSize, 1);
        test::process (*p, buffer);

        // This reads where the gain ramp is heading, not the gain reached so far, so a single
        // block is enough.
        EXPECT_NEAR (ProcessorInspector (*p).autoGainTarget(), std::pow (10.0, c.expectedDb / 20.0), 1e-5) << c.expectedDb;
    }

    EXPECT_NEAR (std::pow (10.0, (1 - 3.407 - 20 * std::log10 (0.3)) / 20.0), 2.53, 0.005);
}

// Only the one block after the mix goes to 0 is examined: the wet share has to be gone at once,
// while the dry share is still near the bottom of its 0.5 s ramp.
TEST (Block, WetShareJumpsWhileTheDryShareGlides)
{
    auto p = test::makeProcessor();
    test::prepare (*p, 44100, blockSize);
    int position = 0;
    settle (*p, 44100, position);

    test::setParameter (*p, "drymixKnob", 0.0f);
    auto buffer = test::sine (2, blockSize, 44100, 220, 0.4f, position);
    // Processing overwrites the buffer, so the input is copied first to serve as the reference for
    // the quotient below.
    const auto input = buffer;
    test::process (*p, buffer);

    ProcessorInspector inspect (*p);
    EXPECT_EQ (inspect.wetGainTarget(), 0.0f);
    EXPECT_EQ (inspect.dryGainTarget(), 1.0f);

    // Once the low-pass has rung out, only the gliding dry share is left:
    // about i / (0.5 s) of the input, rising sample by sample, as late as the
    // latency says.
    const int latency = p->getLatencySamples();
    EXPECT_GT (latency, 0);
    // Starting at 64 lets the low-pass die away and also keeps i - latency from going negative for
    // latencies up to 64 samples.
    for (int i = 64; i < blockSize; i += 16)
    {
        const float x = input.getSample (0, i - latency), y = buffer.getSample (0, i);
        // Close to a zero crossing the division would magnify tiny errors, so small inputs are
        // skipped. The ramp has 0.5 * 44100 = 22050 steps, so sample 64 expects 65 / 22050, about
        // 0.0029.
        if (std::abs (x) > 0.05f)
            EXPECT_NEAR (y / x, (i + 1) / 22050.0, 2e-4) << i;
    }
}

TEST (Block, FirstOrderFiltersFollowTheirKnobs)
{
    auto p = test::makeProcessor();
    test::setParameter (*p, "hpKnob", 20.0f);
    test::setParameter (*p, "lpKnob", 5000.0f);
    test::prepare (*p, 48000, blockSize);
    auto buffer = test::noise (2, blockSize, 1);
    test::process (*p, buffer);

    // The reference goes through the same JUCE class, which divides by the leading denominator
    // value and so keeps three of the four raw numbers. Equality is exact, with no tolerance, so
    // even a slightly different cutoff or rate fails.
    const auto expect = [] (const juce::dsp::IIR::Coefficients<float>& c, std::array<float, 4> raw)
    {
        const juce::dsp::IIR::Coefficients<float> expected (raw);
        ASSERT_EQ (c.coefficients.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (c.coefficients[i], expected.coefficients[i]) << i;
    };

    ProcessorInspector inspect (*p);
    // The high-pass knob at 20 is expected to give a cutoff of 10 Hz, half its value, whereas the
    // low-pass takes its 5000 as it stands.
    expect (inspect.highPassCoefficients(), juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (48000, 10.0f));
    expect (inspect.lowPassCoefficients(), juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (48000, 5000.0f));
}

// Calls the switch sequence directly, without the rest of the chain. Counters 12 to 9 fade out by
// a quarter each, 8 to 5 are silent, and 4 to 1 fade back in.
TEST (Block, SwitchSequenceActions)
{
    auto p = test::makeProcessor();
    test::prepare (*p, 44100, blockSize);
    ProcessorInspector inspect (*p);

    const struct
    {
        int counter;
        float from, to; // gain ramp; from == to == 0 means silence
    } steps[] = {
        { 12, 1.0f, 0.75f }, { 11, 0.75f, 0.5f }, { 10, 0.5f, 0.25f }, { 9, 0.25f, 0.0f }, { 8, 0, 0 },
        { 7, 0, 0 },         { 6, 0, 0 },         { 5, 0, 0 },         { 4, 0.0f, 0.25f }, { 3, 0.25f, 0.5f },
        { 2, 0.5f, 0.75f },  { 1, 0.75f, 1.0f },
    };

    // A step lasts one block whatever the block's length, so the shortest possible block must
    // count down like a long one.
    for (int n : { 1, 100 })
    {
        for (const auto& s : steps)
        {
            juce::AudioBuffer<float> ones (2, n), expected (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ones.setSample (c, i, 1.0f), expected.setSample (c, i, 1.0f);
            // The ramp's end value falls on the sample after the block: over 100 samples from 1 to
            // 0.75 the last gain is 0.7525, and the next step starts at 0.75, so the steps join
            // without a jump.
            expected.applyGainRamp (0, n, s.from, s.to);

            // Setting the counter by hand tests each step by itself, so a wrong countdown in one
            // row doesn't spoil the following ones.
            p->modelSwitchCountdown = s.counter;
            inspect.applySwitchSequence (ones);
            EXPECT_TRUE (test::identical (ones, expected)) << "counter " << s.counter << " block of " << n;
            EXPECT_EQ (p->modelSwitchCountdown.load(), s.counter - 1);
        }
    }

    // A one-sample block during a fade takes the ramp's start value.
    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, 1.0f);
    p->modelSwitchCountdown = 12;
    inspect.applySwitchSequence (one);
    EXPECT_EQ (one.getSample (0, 0), 1.0f);

    juce::AudioBuffer<float> idle (2, 8);
    idle.clear();
    idle.setSample (1, 3, 0.5f);
    // At 0 no sequence is running: the audio passes unchanged and the counter stays where it is
    // instead of going to -1.
    p->modelSwitchCountdown = 0;
    inspect.applySwitchSequence (idle);
    EXPECT_EQ (idle.getSample (1, 3), 0.5f);
    EXPECT_EQ (p->modelSwitchCountdown.load(), 0);
}

TEST (Block, BoostChangeRunsTheTwelveBlockSequence)
{
    auto p = test::makeProcessor();
    ProcessorInspector inspect (*p);
    test::prepare (*p, 96000, blockSize);
    // Preparation alone asks only for the last three fade-in steps.
    EXPECT_EQ (p->modelSwitchCountdown.load(), 3);

    // The first block replaces the preparation's 3 with a full sequence.
    int position = 0;
    auto first = test::sine (2, blockSize, 96000, 220, 0.4f);
    test::process (*p, first);
    position += blockSize;
    // The full sequence starts at 12 and this same block has already used one step.
    EXPECT_EQ (p->modelSwitchCountdown.load(), 11);
    settle (*p, 96000, position);
    EXPECT_EQ (p->modelSwitchCountdown.load(), 0);
    // The indices seen in these tests fit five boost steps per model set: 15 is boost 0 at this
    // rate, and 17 is boost 2 of the same set.
    EXPECT_EQ (inspect.currentIndex(), 15);

    test::setParameter (*p, "boostKnob", 2.0f);

    for (int block = 0; block < 14; ++block, position += blockSize)
    {
        auto buffer = test::sine (2, blockSize, 96000, 220, 0.4f, position);
        test::process (*p, buffer);

        // Block 0 starts the sequence and counts it down once, hence 11. Block 11 arrives at 0,
        // and the last two blocks run without a sequence.
        EXPECT_EQ (p->modelSwitchCountdown.load(), std::max (0, 11 - block)) << block;
        EXPECT_EQ (inspect.targetIndex(), 17);
        // The new pair takes over at the end of the first silent block (block 4).
        EXPECT_EQ (inspect.currentIndex(), block < 4 ? 15 : 17) << block;

        // Only the second half of the left channel is measured. Block 4, where the silence begins,
        // is left out; in block 3 the gain still falls from 0.25 and is about 0.125 at mid-block,
        // so sound must remain.
        const float level = buffer.getMagnitude (0, blockSize / 2, blockSize / 2);
        if (block >= 5 && block <= 7)
            EXPECT_EQ (level, 0.0f) << block; // wet silenced, dry share 0
        else if (block != 4)
            EXPECT_GT (level, 1e-4f) << block;
    }
    EXPECT_EQ (inspect.lastBoost(), 2);
}

// With nothing changed, preparing again enters the sequence at counter 3, where the gain starts at
// 0.25. The first block must not replace that with a full sequence, or four silent blocks would be
// heard.
TEST (Block, RePreparationFadesInOverThreeBlocks)
{
    auto p = test::makeProcessor();
    test::prepare (*p, 48000, blockSize);
    int position = 0;
    settle (*p, 48000, position);

    test::prepare (*p, 48000, blockSize);
    for (int block = 0; block < 4; ++block, position += blockSize)
    {
        EXPECT_EQ (p->modelSwitchCountdown.load(), std::max (0, 3 - block));
        auto buffer = test::sine (2, blockSize, 48000, 220, 0.4f, position);
        test::process (*p, buffer);
        EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.0f) << "no silent block after a re-preparation";
    }
    EXPECT_EQ (p->modelSwitchCountdown.load(), 0);
}

TEST (Block, PerBlockChoiceKeepsThe192kSetAt176k4)
{
    auto p = test::makeProcessor();
    test::setParameter (*p, "ultraXButton", 0.0f);
    test::prepare (*p, 176400, blockSize);
    auto buffer = test::noise (2, blockSize, 1);
    test::process (*p, buffer);
    // Index 20 is boost 0 and index 24 boost 4 of one set, so changing the boost must not move the
    // processor to the set of another rate.
    EXPECT_EQ (ProcessorInspector (*p).targetIndex(), 20);

    test::setParameter (*p, "boostKnob", 4.0f);
    // The buffer now holds the first block's output. That doesn't matter here, as only the chosen
    // index is read.
    test::process (*p, buffer);
    EXPECT_EQ (ProcessorInspector (*p).targetIndex(), 24);
}

TEST (Block, NonFiniteInputCountsAsSilence)
{
    auto a = test::makeProcessor();
    auto b = test::makeProcessor();
    test::prepare (*a, 44100, blockSize);
    test::prepare (*b, 44100, blockSize);

    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (int block = 0; block < 60; ++block)
    {
        auto clean = test::sine (2, blockSize, 44100, 330, 0.5f, block * blockSize);
        auto dirty = clean;
        // Blocks 3, 10, 17 and so on up to 59 are hit, with clean blocks between them: a NaN that
        // got into the recurrent state would show up there as well.
        if (block % 7 == 3)
        {
            for (int i = 0; i < 3; ++i)
            {
                // The NaN and the negative infinity go to the left channel, the positive infinity
                // to the right. The highest position is 34 + 59 = 93, well inside the block.
                dirty.setSample (i % 2, 17 * i + block, bad[i]);
                clean.setSample (i % 2, 17 * i + block, 0.0f);
            }
        }
        test::process (*a, clean);
        test::process (*b, dirty);
        ASSERT_TRUE (test::identical (clean, dirty)) << block;
    }
}

TEST (Block, MonoRunsOnlyTheLeftChain)
{
    auto p = test::makeProcessor();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout has to be in place before preparation, which sets the processor up for its
    // channels.
    ASSERT_TRUE (p->setBusesLayout (mono));
    test::prepare (*p, 44100, blockSize);

    int position = 0;
    settle (*p, 44100, position, 1);

    ProcessorInspector inspect (*p);
    const int k = inspect.currentIndex();
    const auto& right = inspect.rightModel (k).network1.lstm;
    const auto& left = inspect.leftModel (k).network1.lstm;
    // The right network's hidden state is still all zeros because no sample ran through it. The
    // left one is checked too, so that a chain that never ran at all can't pass.
    EXPECT_TRUE (std::all_of (std::begin (right.hiddenState), std::end (right.hiddenState), [] (float h) { return h == 0.0f; }));
    EXPECT_FALSE (std::all_of (std::begin (left.hiddenState), std::end (left.hiddenState), [] (float h) { return h == 0.0f; }));
    // Both meters must move even in mono, so the right one can't depend on a second channel being
    // there.
    EXPECT_GT (p->meterLevelLeft.load(), 0.0f);
    EXPECT_GT (p->meterLevelRight.load(), 0.0f);
}

// At 96 kHz the plain mode has no latency, and both modes must give the same samples, so the mode
// switch may not change the sound at this rate.
TEST (Block, PlainModeAt96kEqualsTheHostRatePath)
{
    auto ultra = test::makeProcessor();
    auto plain = test::makeProcessor();
    test::setParameter (*plain, "ultraXButton", 0.0f);
    test::prepare (*ultra, 96000, blockSize);
    test::prepare (*plain, 96000, blockSize);
    EXPECT_EQ (plain->getLatencySamples(), 0);

    for (int block = 0; block < 50; ++block)
    {
        auto a = test::noise (2, blockSize, static_cast<unsigned> (block), 0.3f);
        auto b = a;
        test::process (*ultra, a);
        test::process (*plain, b);
        ASSERT_TRUE (test::identical (a, b)) << block;
    }
}

TEST (Block, LongerBlockThanAnnouncedIsProcessedAsAWhole)
{
    auto big = test::makeProcessor();
    auto small = test::makeProcessor();
    // Both are told 64 samples, yet settle feeds them 256 at a time, so the longer blocks are
    // already in use before the comparison.
    for (auto* p : { big.get(), small.get() })
    {
        test::setParameter (*p, "ultraXButton", 0.0f);
        test::prepare (*p, 44100, 64);
    }

    // 1000 samples in one block against the same samples in 64-sample pieces:
    // identical up to what the per-block gain ramps and fades do, so compare
    // once every ramp and fade is over.
    int position = 0;
    settle (*small, 44100, position);
    // Restarting at 0 gives the second processor exactly the sine the first one had, so both enter
    // the comparison with the same history.
    position = 0;
    settle (*big, 44100, position);

    auto whole = test::noise (2, 1024, 8, 0.3f);
    auto pieces = whole;
    test::process (*big, whole);
    for (int start = 0; start < 1024; start += 64)
    {
        // This buffer only refers to the memory of pieces, so the 16 processed parts end up joined
        // there for the final comparison.
        juce::AudioBuffer<float> piece (pieces.getArrayOfWritePointers(), 2, start, 64);
        test::process (*small, piece);
    }
    EXPECT_TRUE (test::identical (whole, pieces));
}
