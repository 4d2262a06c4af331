#include "EditorFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace brakmora::test;

using EditorLifetime = EditorTest;

namespace
{
/** Blocks of a steady sine through the processor until stopped, under its
    callback lock as a plug-in client calls it.
*/
class AudioThread
{
public:
    AudioThread (CorvaneAudioProcessor& processor, double rate, int blockSize)
        : thread ([this, &processor, rate, blockSize]
                  {
                      const auto input = sine (2, blockSize, rate, 220.0, 0.5f);
                      juce::MidiBuffer midi;
                      while (running)
                      {
                          auto buffer = input;
                          const juce::ScopedLock lock (processor.getCallbackLock());
                          processor.processBlock (buffer, midi);
                          ++count;
                      }
                  })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int blocks() const { return count.load(); }

private:
    std::atomic<bool> running { true };
    std::atomic<int> count { 0 };
    std::thread thread;
};
} // namespace

// The editor comes and goes on the message thread while the audio thread
// keeps processing, as when a host opens and closes the window during playback.
TEST_F (EditorLifetime, OpensResizesAndClosesWhileAudioRuns)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    prepare (*processor, rate, blockSize);

    AudioThread audio (*processor, rate, blockSize);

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

    audio.stop();
    EXPECT_GT (audio.blocks(), 0);
}

// A host may take and restore the state on a thread of its own at any time,
// also while its message thread opens and closes the window and automation and
// audio run. Bounded by the number of openings; the ThreadSanitizer build of
// this test is what shows that the threads never meet on the state tree.
TEST_F (EditorLifetime, HostStateCallsWhileTheWindowOpensAndCloses)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int openings = 6;
    prepare (*processor, rate, blockSize);

    // Two states to restore in turn, each naming its preset.
    const auto stateWith = [&] (float drive, const char* name)
    {
        setParameter (*processor, "driveKnob", drive);
        auto tree = processor->getValueTreeState().copyState();
        tree.setProperty ("Current_Selected_Preset", name, nullptr);
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        tree.writeToStream (out);
        out.flush();
        return blob;
    };
    const juce::MemoryBlock restored[] = { stateWith (0.2f, "First"), stateWith (0.8f, "Second") };

    std::atomic<bool> running { true };
    std::atomic<int> changes { 0 }, saves { 0 }, restores { 0 }, badSaves { 0 };

    AudioThread audio (*processor, rate, blockSize);

    std::thread automation ([&]
    {
        for (int i = 0; running; ++i)
        {
            setParameter (*processor, "hpKnob", 20.0f + static_cast<float> (i % 400));
            setParameter (*processor, "drymixKnob", static_cast<float> (i % 101));
            ++changes;
            std::this_thread::yield();
        }
    });

    std::thread host ([&]
    {
        for (int i = 0; running; ++i)
        {
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
            const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
            if (! tree.hasType ("Brakmo") || tree.getNumChildren() != 11)
                ++badSaves;
            ++saves;

            const auto& blob = restored[i % 2];
            processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
            ++restores;

            // A host saves and restores often, but leaves the message thread room.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int opening = 0; opening < openings; ++opening)
    {
        openEditor();
        showEditor();
        runMessageLoopUntil ([] { return false; }, 40); // the box follows restores, the meters repaint
        closeEditor();
        runMessageLoopUntil ([] { return false; }, 5);
    }

    running = false;
    audio.stop();
    automation.join();
    host.join();

    EXPECT_GT (audio.blocks(), 0);
    EXPECT_GT (changes.load(), 0);
    EXPECT_GT (saves.load(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_EQ (badSaves.load(), 0);

    // The last restore is the state: one of the two, under its own name.
    const auto name = processor->getValueTreeState().state["Current_Selected_Preset"].toString();
    EXPECT_TRUE (name == "First" || name == "Second") << name;
}
