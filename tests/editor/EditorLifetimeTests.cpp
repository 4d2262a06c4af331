#include "EditorFixture.h"

#include <atomic>
#include <thread>

using namespace brakmora::test;

using EditorLifetime = EditorTest;

// The editor comes and goes on the message thread while the audio thread
// keeps processing, as when a host opens and closes the window during playback.
TEST_F (EditorLifetime, OpensResizesAndClosesWhileAudioRuns)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    prepare (*processor, rate, blockSize);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        auto input = sine (2, blockSize, rate, 220.0, 0.5f);
        juce::MidiBuffer midi;
        while (running)
        {
            auto buffer = input;
            const juce::ScopedLock lock (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
            ++blocks;
        }
    });

    const int sizes[][2] = { { 1280, 750 }, { 700, 500 }, { 2560, 1500 }, { 900, 300 } };

    for (int opening = 0; opening < 4; ++opening)
    {
        openEditor();
        showEditor();

        for (const auto& size : sizes)
        {
            editor->setBoundsConstrained ({ 0, 0, size[0], size[1] });
            runMessageLoopUntil ([] { return false; }, 30); // meters repaint, switches follow the processor
        }

        // The meters read what the audio thread publishes.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return processor->meterLevelLeft.load() > 0.0f; }));
        EXPECT_GE (inspect().meter (false).frameForLevel (processor->meterLevelLeft.load()), 1);

        if (opening % 2 == 1)
            setParameter (*processor, "ultraXButton", opening == 1 ? 0.0f : 1.0f);

        closeEditor();
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
}
