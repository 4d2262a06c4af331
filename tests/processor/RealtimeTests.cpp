#include "ProcessorTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

using namespace brakmora;

namespace
{
const char* const noCounterMessage = "allocations and locks are not counted in the ThreadSanitizer build (its runtime owns "
                                     "malloc and pthread_mutex_lock); the plain and the AddressSanitizer builds run this test";
} // namespace

TEST (Realtime, BlocksAllocateAndLockNothingAfterPreparation)
{
    if (! test::AllocationCounter::isAvailable())
        GTEST_SKIP() << noCounterMessage;

    for (bool ultra : { true, false })
    {
        auto p = test::makeProcessor();
        test::setParameter (*p, "ultraXButton", ultra ? 1.0f : 0.0f);
        test::prepare (*p, 44100, 512);

        auto input = test::noise (2, 1500, 2, 0.5f);
        juce::AudioBuffer<float> buffer (2, 1500);
        juce::MidiBuffer midi;
        auto& drive = test::parameter (*p, "driveKnob");
        auto& boost = test::parameter (*p, "boostKnob");
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        constexpr float inf = std::numeric_limits<float>::infinity();

        size_t allocations = 0, locks = 0;
        for (int block = 0; block < 400; ++block)
        {
            // Everything the audio thread reacts to: boost steps (model
            // switches), the editor's restart, power, auto-gain, knobs, and
            // shorter blocks.
            if (block % 50 == 10)
                test::setParameter (*p, "boostKnob", static_cast<float> ((block / 50) % 5));
            if (block == 120)
                p->modelSwitchCountdown = 12;
            // "Power" for single blocks and for a run of them, the host's
            // bypass likewise; these also take blocks longer than announced.
            const bool powerOn = block % 97 == 5 || (block >= 200 && block < 215);
            const bool bypassed = block % 41 == 7 || (block >= 300 && block < 315);
            test::setParameter (*p, "poweRButton", powerOn ? 1.0f : 0.0f);
            test::setParameter (*p, "linkOnOfFButton", (block / 30) % 2 == 0 ? 0.0f : 1.0f);
            test::setParameter (*p, "lpKnob", 2000.0f + static_cast<float> (block * 40));
            test::setParameter (*p, "hpKnob", 20.0f + static_cast<float> (block % 400));
            test::setParameter (*p, "drymixKnob", static_cast<float> (block % 101));
            if (block % 40 == 25)
                boost.setValueNotifyingHost (nan); // dropped by the parameter

            const int n = (powerOn || bypassed) && block % 3 == 0 ? 1500 : block % 13 == 0 ? 1 + block % 300 : 512;
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input, c, 0, n);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            // Only the block is counted: a host sets parameters from its own code.
            test::AllocationCounter counter;
            // A VST3 client sets automation on the audio thread, just before
            // the block: dropping a non-finite value must be as cheap.
            if (block % 7 == 3)
                drive.setValue (block % 2 == 0 ? nan : -inf);
            if (bypassed)
                p->processBlockBypassed (view, midi);
            else
                p->processBlock (view, midi);
            allocations += counter.count();
            locks += counter.locks();
        }
        EXPECT_EQ (allocations, 0u) << (ultra ? "ultra" : "plain");
        EXPECT_EQ (locks, 0u) << (ultra ? "ultra" : "plain");
    }
}

namespace
{
int* volatile escape = nullptr; // keeps the compiler from removing the allocation
} // namespace

TEST (Realtime, TheCounterSeesLocksAndAllocations)
{
    if (! test::AllocationCounter::isAvailable())
        GTEST_SKIP() << noCounterMessage;

    // Proof that the counts above would see what they look for.
    std::mutex mutex;
    juce::CriticalSection section;
    test::AllocationCounter counter;
    {
        const std::lock_guard<std::mutex> a (mutex);
        const juce::ScopedLock b (section);
        juce::AudioBuffer<float> buffer (2, 64);
        std::vector<int> heap (100, 1);
        escape = heap.data();
    }
    EXPECT_GE (counter.locks(), 2u);
    EXPECT_GE (counter.count(), 2u);
}
