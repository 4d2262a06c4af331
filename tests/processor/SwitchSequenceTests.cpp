// The model-switch sequence through whole blocks: restarts, the guard for a
// missing target, "Boost" changes made under "Power", the dry share while the
// wet path is silent, and the fade-in after a re-preparation.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace brakmora;

namespace
{
constexpr int blockSize = 256;

/** Runs the start-up sequence and the 0.5 s gain ramps to their end. */
int settle (CorvaneAudioProcessor& p, double rate)
{
    int position = 0;
    for (int b = 0; b < static_cast<int> (0.6 * rate / blockSize) + 14; ++b, position += blockSize)
    {
        auto buffer = test::sine (2, blockSize, rate, 220, 0.4f, position);
        test::process (p, buffer);
    }
    return position;
}

enum class Level
{
    any,
    silent, // the second half of the block is exactly 0 (the wet path alone, muted)
};

struct Action
{
    int block; // applied before this block
    const char* id; // a parameter, or nullptr for the editor's restart (12 into the counter)
    float value;
};

struct Check
{
    int block; // after this block
    int counter, target, current;
    Level level = Level::any;
};

struct Script
{
    const char* name; // the test's name
    double rate;
    bool ultra;
    bool settled; // the start-up sequence has run before block 0
    bool conditionedBefore, conditionedAfter;
    std::vector<Action> actions;
    std::vector<Check> checks;
};

// Bank indices: set 3 (96 kHz models, also those of "Ultra Mode" off at
// 44.1 kHz) is 15 + step; -1 is no pair.
const Script scripts[] = {
    // The editor's restart before any pair was chosen: nothing to take over,
    // the flag keeps its value, the silent blocks are silent all the same.
    { "NoTargetPair",
      22050, true, false, true, true,
      { { 0, nullptr, 0 } },
      { { 0, 11, -1, -1 }, { 3, 8, -1, -1 }, { 4, 7, -1, -1 }, { 5, 6, -1, -1, Level::silent },
        { 7, 4, -1, -1, Level::silent }, { 11, 0, -1, -1 } } },
    // A second change during the fade-out: restart at 12, the first target
    // is never taken over.
    { "ChangeDuringTheFadeOut",
      96000, true, true, false, false,
      { { 0, "boostKnob", 2 }, { 2, "boostKnob", 4 } },
      { { 0, 11, 17, 15 }, { 1, 10, 17, 15 }, { 2, 11, 19, 15 }, { 5, 8, 19, 15 }, { 6, 7, 19, 19 },
        { 9, 4, 19, 19, Level::silent }, { 13, 0, 19, 19 } } },
    // A second change after the takeover: the pair taken over fades out.
    { "ChangeAfterTheTakeover",
      96000, false, true, false, false,
      { { 0, "boostKnob", 2 }, { 6, "boostKnob", 4 } },
      { { 3, 8, 17, 15 }, { 4, 7, 17, 17 }, { 5, 6, 17, 17, Level::silent }, { 6, 11, 19, 17 },
        { 9, 8, 19, 17 }, { 10, 7, 19, 19 }, { 17, 0, 19, 19 } } },
    // A change while "Power" is on starts the sequence with the first block
    // after it, not before.
    { "ChangeUnderPower",
      44100, false, true, false, false,
      { { 0, "poweRButton", 1 }, { 2, "boostKnob", 3 }, { 5, "poweRButton", 0 } },
      { { 0, 0, 15, 15 }, { 2, 0, 15, 15 }, { 4, 0, 15, 15 }, { 5, 11, 18, 15 }, { 9, 7, 18, 18 },
        { 16, 0, 18, 18 } } },
};

void PrintTo (const Script& s, std::ostream* os) { *os << s.name; }
} // namespace

class SwitchSequence : public testing::TestWithParam<Script>
{
};

TEST_P (SwitchSequence, CounterAndPairsBlockByBlock)
{
    const auto& s = GetParam();
    auto p = test::makeProcessor();
    test::setParameter (*p, "ultraXButton", s.ultra ? 1.0f : 0.0f);
    test::prepare (*p, s.rate, blockSize);
    ProcessorInspector inspect (*p);
    int position = s.settled ? settle (*p, s.rate) : 0;
    if (s.settled)
        ASSERT_EQ (p->modelSwitchCountdown.load(), 0);
    inspect.setModelConditioned (s.conditionedBefore);

    const int last = s.checks.back().block;
    for (int block = 0; block <= last; ++block, position += blockSize)
    {
        for (const auto& a : s.actions)
        {
            if (a.block != block)
                continue;
            if (a.id == nullptr)
                p->modelSwitchCountdown = 12;
            else
                test::setParameter (*p, a.id, a.value);
        }

        auto buffer = test::sine (2, blockSize, s.rate, 220, 0.4f, position);
        test::process (*p, buffer);

        for (const auto& c : s.checks)
        {
            if (c.block != block)
                continue;
            EXPECT_EQ (p->modelSwitchCountdown.load(), c.counter) << "after block " << block;
            EXPECT_EQ (inspect.targetIndex(), c.target) << "after block " << block;
            EXPECT_EQ (inspect.currentIndex(), c.current) << "after block " << block;
            if (c.level == Level::silent)
                EXPECT_EQ (buffer.getMagnitude (0, blockSize / 2, blockSize / 2), 0.0f) << "block " << block;
        }
    }
    EXPECT_EQ (inspect.modelConditioned(), s.conditionedAfter);
}

INSTANTIATE_TEST_SUITE_P (Scripts, SwitchSequence, testing::ValuesIn (scripts), [] (const auto& info) { return std::string (info.param.name); });

struct RateAndMode
{
    double rate;
    bool ultra;
};

void PrintTo (const RateAndMode& c, std::ostream* os) { *os << c.rate << (c.ultra ? " ultra" : " plain"); }

class SwitchSequenceAudio : public testing::TestWithParam<RateAndMode>
{
};

TEST_P (SwitchSequenceAudio, DryShareGoesOnThroughTheSilentBlocks)
{
    // With "Ultra Mode" on the dry copy is the input itself, only as late as
    // the latency, so the output of a silent block is exactly dry share x input.
    const auto c = GetParam();
    auto p = test::makeProcessor();
    test::setParameter (*p, "ultraXButton", c.ultra ? 1.0f : 0.0f);
    test::setParameter (*p, "drymixKnob", 60.0f);
    test::prepare (*p, c.rate, blockSize);
    int position = settle (*p, c.rate);
    const int latency = p->getLatencySamples();
    const float dryShare = 1.0f - 60.0f / 100.0f;

    test::setParameter (*p, "boostKnob", 1.0f);
    for (int block = 0; block < 8; ++block, position += blockSize)
    {
        auto buffer = test::sine (2, blockSize, c.rate, 220, 0.4f, position);
        test::process (*p, buffer);
        if (block < 4)
            continue;

        // The low-pass after the wet path rings out in the first silent block.
        const auto input = test::sine (2, blockSize, c.rate, 220, 0.4f, position - latency);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = block == 4 ? blockSize / 2 : 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i) * dryShare) << "block " << block << " sample " << i;
    }
    EXPECT_EQ (p->modelSwitchCountdown.load(), 4);
}

TEST_P (SwitchSequenceAudio, FadeInAfterARePreparationHasItsGainsBlockByBlock)
{
    // Two instances with the same history; after the re-preparation one plays
    // the three fade-in blocks, the other none. Their ratio is the fade.
    const auto c = GetParam();
    auto fading = test::makeProcessor();
    auto steady = test::makeProcessor();
    int position = 0;
    for (auto* p : { fading.get(), steady.get() })
    {
        test::setParameter (*p, "ultraXButton", c.ultra ? 1.0f : 0.0f);
        test::prepare (*p, c.rate, blockSize);
        position = settle (*p, c.rate);
        test::prepare (*p, c.rate, blockSize);
        ASSERT_EQ (p->modelSwitchCountdown.load(), 3);
    }
    steady->modelSwitchCountdown = 0;

    const struct
    {
        float from, to;
    } ramps[] = { { 0.25f, 0.5f }, { 0.5f, 0.75f }, { 0.75f, 1.0f }, { 1.0f, 1.0f } };

    for (const auto& r : ramps)
    {
        auto a = test::sine (2, blockSize, c.rate, 220, 0.4f, position);
        auto b = a;
        test::process (*fading, a);
        test::process (*steady, b);
        position += blockSize;

        for (int i = 0; i < blockSize; ++i)
        {
            if (std::abs (b.getSample (0, i)) < 0.05f)
                continue;
            const float gain = r.from + static_cast<float> (i) * (r.to - r.from) / blockSize;
            EXPECT_NEAR (a.getSample (0, i) / b.getSample (0, i), gain, 0.01f) << "ramp from " << r.from << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndModes,
                          SwitchSequenceAudio,
                          testing::Values (RateAndMode { 96000, true }, RateAndMode { 44100, true }),
                          [] (const auto& info)
                          { return std::to_string (static_cast<int> (info.param.rate)) + (info.param.ultra ? "_ultra" : "_plain"); });
