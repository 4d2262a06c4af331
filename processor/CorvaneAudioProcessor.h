#pragma once

#include "EnvelopeFollower.h"
#include "engine/ModelBank.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

class ProcessorPresetManager;

/** The plug-in's processor: one per plug-in instance, created on the heap only
    (its two model banks make it about 4 MB).
*/
class CorvaneAudioProcessor : public juce::AudioProcessor
{
public:
    CorvaneAudioProcessor();
    ~CorvaneAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The parameter state that the editor attaches its controls to. */
    juce::AudioProcessorValueTreeState& getValueTreeState();

    /** The preset manager that the editor's preset box works on. */
    ProcessorPresetManager& getPresetManager();

    /** Keeps the host's state calls and the message thread's work on the state
        tree apart (JUCE's listener lists are not thread-safe): held by
        getStateInformation and setStateInformation and by everything that
        binds, unbinds or changes the preset box's view of the tree. It is taken
        before the parameter state's own lock, never inside a tree listener,
        and never on the audio thread.
    */
    juce::CriticalSection& getStateLock() noexcept { return stateLock; }

    /** The preset root folder inside the user's documents folder (not created here). */
    static juce::File getPresetFolder();

    /** The eleven host parameters. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Makes bank index `index` the target pair; with immediate, also the current
        pair (no fade), otherwise the switch sequence takes it over.
    */
    void selectModel (int index, bool immediate);

    /** Fills both model banks from the embedded model files. */
    void loadModels();

private:
    friend struct ProcessorInspector; // tests look at the private state

    juce::dsp::IIR::Filter<float> hpFilterLeft, hpFilterRight;
    juce::dsp::IIR::Filter<float> lpFilterLeft, lpFilterRight;
    brakmora::LstmModel leftModels[brakmora::modelBankSize] {};
    brakmora::LstmModel rightModels[brakmora::modelBankSize] {};
    bool modelConditioned = false;

public:
    /** 12 starts the model-switch sequence, 3 plays its last three fade-in
        blocks, 0 is idle. The editor stores 12; the audio thread counts down.
    */
    std::atomic<int> modelSwitchCountdown { 0 };

private:
    bool modelsSelected = false;

public:
    /** Peak levels of the processed output for the meters (0 is silence). */
    std::atomic<float> meterLevelLeft { 0.0f }, meterLevelRight { 0.0f };

private:
    using StereoIir = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    juce::CriticalSection stateLock;
    std::unique_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
    std::unique_ptr<ProcessorPresetManager> presetManager;
    std::array<std::unique_ptr<brakmora::EnvelopeFollower>, 2> envelopeFollowers;
    brakmora::LstmModel* currentModelLeft = nullptr;
    brakmora::LstmModel* currentModelRight = nullptr;
    brakmora::LstmModel* targetModelLeft = nullptr;
    brakmora::LstmModel* targetModelRight = nullptr;
    StereoIir highPass20, lowPass20k;
    juce::dsp::Gain<float> driveGain, inputGain, outputGain, dryGain, wetGain, autoGain;
    bool firstBlockDone = false;
    int lastBoost = -1;
    bool isPrepared = false;
    int oversamplingOrder = 1;
    std::unique_ptr<juce::dsp::Oversampling<float>> wetOversampler, dryOversampler;

    std::atomic<float>* driveKnobValue = nullptr;
    std::atomic<float>* boostKnobValue = nullptr;
    std::atomic<float>* ultraXButtonValue = nullptr;
    std::atomic<float>* poweRButtonValue = nullptr;
    std::atomic<float>* linkOnOfFButtonValue = nullptr;
    std::atomic<float>* lpKnobValue = nullptr;
    std::atomic<float>* hpKnobValue = nullptr;
    std::atomic<float>* outtrimKnobValue = nullptr;
    std::atomic<float>* intrimKnobValue = nullptr;
    std::atomic<float>* drymixKnobValue = nullptr;

    // Sized by preparation so blocks never allocate it.
    juce::AudioBuffer<float> dryCopy;
    int preparedBlockSize = 0;

    // Where the 2x path has a latency, the host-rate path is delayed by as
    // much, so the latency the host compensates holds in both modes, and
    // "Power" and the host's bypass pass the input as late. Fed with every
    // input sample as it arrives, whatever runs.
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> hostRateDelay;
    int hostRateDelaySamples = 0;

    void chooseModelsForBlock (int boostStep, bool ultraMode);
    void runModels (juce::dsp::AudioBlock<float> block, float drive);
    void applySwitchSequence (juce::AudioBuffer<float>& buffer, int numSamples);
    void updateMeters (const juce::AudioBuffer<float>& buffer, int numSamples);
    void delayHostRatePath (juce::AudioBuffer<float>& buffer, int numSamples, bool replace);
    void passInTime (juce::AudioBuffer<float>& buffer, int numSamples, bool ultraMode);
    void keepOversamplersCurrent (const juce::AudioBuffer<float>& buffer, int numSamples);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneAudioProcessor)
};
