/*
 * Blends a path shaped by neural models with a time-aligned dry path, and saves and restores the
 * parameters that steer both. prepareToPlay picks the models, builds the two oversamplers and
 * derives from them the latency that the host and the delay line use, so it has to run before any
 * audio is processed. processBlock reads the parameters once per block, then either passes the
 * input on late or runs trim, drive, filters, models, fade and mix. A model change goes through a
 * target pointer and a countdown that the audio blocks advance. The state calls share stateLock,
 * which processBlock does not take.
 */
#include "CorvaneAudioProcessor.h"
#include "ModelSetRules.h"
#include "ParameterTable.h"
#include "StateBlobCheck.h"
#include "StateRestore.h"
#include "editor/CorvaneAudioProcessorEditor.h"
#include "presets/ProcessorPresetManager.h"

#include <cmath>

#if JUCE_WINDOWS
#else
 #include <sys/stat.h>
#endif

namespace
{
// Auto-gain offset in decibels by "Boost" step.
constexpr double boostOffsetDb[brakmora::numBoostSteps] = { -3.407, -4.866, -7.09, -8.956, -11.1136 };

// Counted in blocks, not in time: steps 12 to 9 fade out, 8 to 5 are silent and 4 to 1 fade in.
// With 512-sample blocks at 48 kHz the whole sequence takes 12 * 512 / 48000 = 0.128 seconds.
constexpr int fullSwitchSequence = 12;
// Enters the same sequence at step 3, where the gain rises from 0.25, so three blocks reach full
// level and no model is swapped.
constexpr int fadeInOnly = 3;
constexpr double gainRampSeconds = 0.5;

/** Below 40 kHz a low-pass at 20 kHz (or at the "Low Pass" value) would sit at
    or above half the sample rate, where the filter designs are unstable.
*/
float usableLowPassCutoff (float frequency, double sampleRate)
{
    // At 32 kHz the limit is 0.45 * 32000 = 14400 Hz, so a request for 20000 Hz becomes 14400 Hz
    // while one for 8000 Hz stays as it is.
    if (sampleRate < 40000.0)
        return juce::jmin (frequency, static_cast<float> (0.45 * sampleRate));
    return frequency;
}
} // namespace

CorvaneAudioProcessor::CorvaneAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    loadModels();

    valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, juce::Identifier ("Brakmo"),
                                                                           createParameterLayout());

    // The manager has to come after the tree: its constructor sets two properties there and, when
    // the default preset file is missing, calls this object's getStateInformation before
    // presetManager is assigned.
    presetManager = std::make_unique<ProcessorPresetManager> (*this, valueTreeState.get(), getPresetFolder(), ".rcp");

    // These pointers lead to atomics that live as long as the parameter tree object, and replacing
    // the state keeps them valid. Looking them up once spares the audio thread a search by name in
    // each block.
    outtrimKnobValue = valueTreeState->getRawParameterValue ("outtrimKnob");
    intrimKnobValue = valueTreeState->getRawParameterValue ("intrimKnob");
    drymixKnobValue = valueTreeState->getRawParameterValue ("drymixKnob");
    driveKnobValue = valueTreeState->getRawParameterValue ("driveKnob");
    boostKnobValue = valueTreeState->getRawParameterValue ("boostKnob");
    poweRButtonValue = valueTreeState->getRawParameterValue ("poweRButton");
    ultraXButtonValue = valueTreeState->getRawParameterValue ("ultraXButton");
    linkOnOfFButtonValue = valueTreeState->getRawParameterValue ("linkOnOfFButton");
    lpKnobValue = valueTreeState->getRawParameterValue ("lpKnob");
    hpKnobValue = valueTreeState->getRawParameterValue ("hpKnob");
}

CorvaneAudioProcessor::~CorvaneAudioProcessor() = default;

void CorvaneAudioProcessor::loadModels()
{
    brakmora::loadModelBanks (leftModels, rightModels);
}

//==============================================================================
const juce::String CorvaneAudioProcessor::getName() const { return "Brakmora"; }
double CorvaneAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool CorvaneAudioProcessor::acceptsMidi() const { return false; }
bool CorvaneAudioProcessor::producesMidi() const { return false; }
bool CorvaneAudioProcessor::isMidiEffect() const { return false; }
bool CorvaneAudioProcessor::hasEditor() const { return true; }
// At least one program is reported, because some hosts cope badly with a count of 0.
int CorvaneAudioProcessor::getNumPrograms() { return 1; }
int CorvaneAudioProcessor::getCurrentProgram() { return 0; }
void CorvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String CorvaneAudioProcessor::getProgramName (int) { return {}; }
void CorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* CorvaneAudioProcessor::createEditor()
{
    return new CorvaneAudioProcessorEditor (*this);
}

juce::AudioProcessorValueTreeState& CorvaneAudioProcessor::getValueTreeState() { return *valueTreeState; }
ProcessorPresetManager& CorvaneAudioProcessor::getPresetManager() { return *presetManager; }

juce::AudioProcessorValueTreeState::ParameterLayout CorvaneAudioProcessor::createParameterLayout()
{
    return brakmora::makeParameterLayout();
}

// Input and output must have the same layout, mono or stereo. Mono in with stereo out is refused,
// for example.
bool CorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

juce::File CorvaneAudioProcessor::getPresetFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

#if JUCE_WINDOWS
    documents.setReadOnly (false, false);
#else
    // Make the folder writable for its owner only: JUCE's setReadOnly would
    // also make it writable for the group and for everybody.
    struct stat info;
    // Only the owner's write bit is added: a mode of 0555 becomes 0755. When stat fails, the
    // folder is left alone, and a failing chmod is not reported.
    if (stat (documents.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & S_IWUSR) == 0)
        chmod (documents.getFullPathName().toRawUTF8(), info.st_mode | S_IWUSR);
#endif

    return documents.getChildFile ("Zelvaro/Presets/Brakmora/");
}

//==============================================================================
void CorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    const auto state = valueTreeState->copyState();
    // The false makes the stream overwrite destData instead of appending to it. Its destructor
    // trims the block to the length written, which happens before the lock is released.
    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void CorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);
    // A negative size becomes 0 before the cast; -1 cast directly would turn into the largest
    // size_t and send the reader far past the data.
    const auto size = static_cast<size_t> (juce::jmax (0, sizeInBytes));

    // The raw bytes are checked before the parser sees them, and the parsed tree is checked again
    // below. Each refusal returns before replaceState, so the current parameters stay in force.
    if (! brakmora::isWellFormedStateBlob (data, size))
        return;

    auto tree = juce::ValueTree::readFromData (data, size);

    // A tree that the next save would not bring back is refused now, before
    // a project or preset saved after it loses the values.
    if (! tree.isValid() || ! brakmora::survivesItsOwnSave (tree))
        return;

    // Has to work on the new tree before it is installed, while valueTreeState still holds the
    // values from before the restore.
    brakmora::keepValuesTheTreeDoesNotGive (tree, *valueTreeState);
    // Puts another tree in the place of the old one, so whatever was bound to properties of the
    // old tree has to be bound again, as loadPreset does through bindToState.
    valueTreeState->replaceState (tree);
}

//==============================================================================
void CorvaneAudioProcessor::selectModel (int index, bool immediate)
{
    // These are addresses of elements in the banks, so the banks must not be moved or resized once
    // a model has been selected.
    targetModelLeft = &leftModels[index];
    targetModelRight = &rightModels[index];
    modelsSelected = true;

    if (immediate)
    {
        currentModelLeft = targetModelLeft;
        currentModelRight = targetModelRight;
        // An input size above 1 means that the model takes the drive as a further input beside the
        // sample; runModels chooses its call by this flag.
        modelConditioned = leftModels[index].inputSize > 1;
        modelSwitchCountdown = 0;
    }
    else
    {
        // The current models keep playing until applySwitchSequence reaches step 8. A further call
        // before that step only replaces the target.
        modelSwitchCountdown = fullSwitchSequence;
    }
}

void CorvaneAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto numChannels = static_cast<juce::uint32> (getTotalNumOutputChannels());
    // The block size is at least 1 because preparedBlockSize comes from it and is the step of the
    // loops that split a block; with 0 they would never advance.
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (juce::jmax (1, maximumExpectedSamplesPerBlock)), numChannels };

    *highPass20.state = *juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 20.0f);
    *lowPass20k.state = *juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, usableLowPassCutoff (20000.0f, sampleRate));
    highPass20.prepare (spec);
    lowPass20k.prepare (spec);

    // Has to come before the oversamplers are built, since they use oversamplingOrder. When no set
    // suits the sample rate, the earlier order and models stay, and the current models may still
    // be null.
    if (const auto choice = brakmora::chooseModelSet (sampleRate, ultraXButtonValue->load() != 0.0f))
    {
        oversamplingOrder = choice->oversamplingOrder;
        selectModel (brakmora::bankIndex (choice->set, brakmora::boostStepOf (boostKnobValue->load())), true);
    }

    const auto makeOversampler = [&]
    {
        // The second argument is an exponent, so order 1 means twice the sample rate. Wet and dry
        // get identical oversamplers, which gives both the same delay and phase; otherwise their
        // sum would cancel at some frequencies.
        auto o = std::make_unique<juce::dsp::Oversampling<float>> (numChannels, static_cast<size_t> (oversamplingOrder),
                                                                   juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                   true, true);
        o->initProcessing (spec.maximumBlockSize);
        return o;
    };
    wetOversampler = makeOversampler();
    dryOversampler = makeOversampler();

    for (auto* filter : { &hpFilterLeft, &hpFilterRight, &lpFilterLeft, &lpFilterRight })
        filter->reset();

    for (auto& follower : envelopeFollowers)
    {
        // Hosts may call prepareToPlay repeatedly, so a follower is created once and later only
        // adjusted to the new rate.
        if (follower == nullptr)
            follower = std::make_unique<brakmora::EnvelopeFollower> (static_cast<float> (sampleRate));
        else
            follower->prepare (static_cast<float> (sampleRate));
    }

    for (auto* gain : { &inputGain, &driveGain, &outputGain, &dryGain, &autoGain })
    {
        gain->prepare (spec);
        gain->setRampDurationSeconds (gainRampSeconds);
    }

    if (currentModelLeft != nullptr)
    {
        currentModelLeft->reset();
        currentModelRight->reset();
    }

    // Whole samples (the oversamplers compensate their fraction), so the
    // latency the host hears of is exactly the one it gets.
    const auto latency = static_cast<int> (wetOversampler->getLatencyInSamples());
    setLatencySamples (latency);

    // A latency of 0 makes delayHostRatePath and passInTime return early, so the delay line only
    // runs when there is something to compensate.
    hostRateDelaySamples = latency;
    hostRateDelay.setMaximumDelayInSamples (juce::jmax (1, latency));
    hostRateDelay.prepare (spec);
    hostRateDelay.setDelay (static_cast<float> (latency));

    // Allocated here so that blocks within the announced size need no allocation on the audio
    // thread. keepOversamplersCurrent also borrows this buffer as scratch space and relies on its
    // holding preparedBlockSize samples.
    dryCopy.setSize (static_cast<int> (numChannels), static_cast<int> (spec.maximumBlockSize), false, false, true);
    preparedBlockSize = static_cast<int> (spec.maximumBlockSize);

    // Set after everything above is built, since processBlock uses the oversamplers and followers
    // without testing them for null.
    isPrepared = true;
    modelSwitchCountdown = fadeInOnly;
}

void CorvaneAudioProcessor::releaseResources()
{
    highPass20.reset();
    lowPass20k.reset();

    for (auto* filter : { &lpFilterLeft, &lpFilterRight, &hpFilterLeft, &hpFilterRight })
        filter->reset();

    // From here on processBlock returns at once and leaves the buffer as it came, until
    // prepareToPlay runs again.
    isPrepared = false;
}

//==============================================================================
void CorvaneAudioProcessor::chooseModelsForBlock (int boostStep, bool ultraMode)
{
    // Makes the same choice as prepareToPlay but asks for the faded switch, because audio is
    // already running. The order in the choice is not applied here: the oversamplers stay as
    // prepareToPlay built them.
    if (const auto choice = brakmora::chooseModelSet (getSampleRate(), ultraMode))
        selectModel (brakmora::bankIndex (choice->set, boostStep), false);
}

void CorvaneAudioProcessor::runModels (juce::dsp::AudioBlock<float> block, float drive)
{
    if (! modelsSelected || currentModelLeft == nullptr)
        return;

    // Taken from the block rather than from the host's buffer, because an oversampled block is
    // longer: 512 host samples arrive as 1024 at order 1.
    const auto numSamples = static_cast<int> (block.getNumSamples());
    brakmora::LstmModel* models[] = { currentModelLeft, currentModelRight };

    for (size_t channel = 0; channel < juce::jmin<size_t> (2, block.getNumChannels()); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);

        // Both calls work in place, with the same pointer for input and output. Each channel has a
        // model of its own, so the recurrent state of left and right never mixes.
        if (modelConditioned)
            models[channel]->process (samples, drive, samples, numSamples);
        else
            models[channel]->process (samples, samples, numSamples);
    }
}

void CorvaneAudioProcessor::applySwitchSequence (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const int counter = modelSwitchCountdown.load();

    if (counter <= 0)
        return;

    const auto ramp = [&] (float from, float to) { buffer.applyGainRamp (0, numSamples, from, to); };

    // Each ramp starts at the gain where the previous block's ramp ended (1.0 to 0.75, then 0.75
    // to 0.5), so the steps join without a jump.
    switch (counter)
    {
        case 12: ramp (1.0f, 0.75f); break;
        case 11: ramp (0.75f, 0.5f); break;
        case 10: ramp (0.5f, 0.25f); break;
        case 9: ramp (0.25f, 0.0f); break;
        case 8:
            if (targetModelLeft != nullptr)
            {
                currentModelLeft = targetModelLeft;
                currentModelRight = targetModelRight;
                modelConditioned = currentModelLeft->inputSize > 1;
            }
            // Clears what the filter remembers of the old model's output. The new model already
            // runs during the silent steps 7 to 5, so it and the filters can settle before step 4
            // lets them be heard.
            highPass20.reset();
            buffer.clear (0, numSamples);
            break;
        case 7:
        case 6:
        case 5: buffer.clear (0, numSamples); break;
        case 4: ramp (0.0f, 0.25f); break;
        case 3: ramp (0.25f, 0.5f); break;
        case 2: ramp (0.5f, 0.75f); break;
        case 1: ramp (0.75f, 1.0f); break;
        default: break;
    }

    --modelSwitchCountdown;
}

void CorvaneAudioProcessor::updateMeters (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    auto& left = *envelopeFollowers[0];
    auto& right = *envelopeFollowers[1];
    const auto* l = buffer.getReadPointer (0);
    const auto scaled = [] (float v) { return static_cast<float> (1.9 * static_cast<double> (v)); };

    if (buffer.getNumChannels() >= 2)
    {
        const auto* r = buffer.getReadPointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            left.process (scaled (l[i]));
            right.process (scaled (r[i]));
            meterLevelLeft.store (left.process (l[i]));
            meterLevelRight.store (right.process (r[i] + r[i]));
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            left.process (scaled (l[i]));
            meterLevelLeft.store (left.process (l[i]));
            meterLevelRight.store (left.process (l[i] + l[i]));
        }
    }
}

void CorvaneAudioProcessor::delayHostRatePath (juce::AudioBuffer<float>& buffer, int numSamples, bool replace)
{
    if (hostRateDelaySamples == 0)
        return;

    // The line takes the input as it arrives in every mode, so a change of mode
    // or of "Power" finds it current; what leaves it for the chain is made
    // finite there.
    const int channels = juce::jmin (buffer.getNumChannels(), static_cast<int> (getTotalNumOutputChannels()));
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            // Pushing before popping keeps the line at a constant length: with a latency of 4, the
            // sample pushed at index 0 comes out at index 4. Without replace the popped value is
            // dropped and the buffer keeps its undelayed input.
            hostRateDelay.pushSample (channel, samples[i]);
            const float delayed = hostRateDelay.popSample (channel);
            if (replace)
                samples[i] = delayed;
        }
    }
}

void CorvaneAudioProcessor::keepOversamplersCurrent (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // While the 2x path stands still (under "Power", the host's bypass or
    // "Ultra Mode") the oversamplers still take the input, as the chain would
    // give it to them (the models aside), so that when the path runs again
    // they hold the latest samples rather than ones already played.
    const int channels = juce::jmin (buffer.getNumChannels(), dryCopy.getNumChannels(), static_cast<int> (getTotalNumOutputChannels()));
    // Stands in for the trim and drive stages, which do not run here. A trim gain of 2.0 with a
    // drive of 3.0 gives 6.0, the level at which the wet oversampler would receive the signal.
    const float wetLevel = inputGain.getGainLinear() * driveGain.getGainLinear();

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, numSamples - start);

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* in = buffer.getReadPointer (channel, start);
            auto* out = dryCopy.getWritePointer (channel);
            for (int i = 0; i < length; ++i)
                out[i] = std::isfinite (in[i]) ? in[i] : 0.0f;
        }

        auto scratch = juce::dsp::AudioBlock<float> (dryCopy).getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (length));
        // The dry oversampler goes first because the next line scales the scratch samples for the
        // wet one. The downsampled output is thrown away; those calls are there because the
        // downsampling filters have a memory to keep current too.
        dryOversampler->processSamplesUp (scratch);
        scratch.multiplyBy (wetLevel);
        wetOversampler->processSamplesUp (scratch);
        wetOversampler->processSamplesDown (scratch);
        dryOversampler->processSamplesDown (scratch);
    }
}

void CorvaneAudioProcessor::passInTime (juce::AudioBuffer<float>& buffer, int numSamples, bool ultraMode)
{
    // The input, untouched but as late as the reported latency, so a host that
    // compensates it keeps the track in time. Non-finite samples pass as they
    // are, as every other sample does.
    if (hostRateDelaySamples == 0)
        return;

    // Has to come before the delay line overwrites the buffer, since the oversamplers need the
    // input without the added delay.
    if (! ultraMode)
        keepOversamplersCurrent (buffer, numSamples);

    delayHostRatePath (buffer, numSamples, true);
}

void CorvaneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! isPrepared)
        return;

    juce::ScopedNoDenormals noDenormals;
    passInTime (buffer, numSamples, ultraXButtonValue->load() != 0.0f);
}

void CorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! isPrepared)
        return;

    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    const float drive = driveKnobValue->load();
    const int boostStep = brakmora::boostStepOf (boostKnobValue->load());
    const bool ultraMode = ultraXButtonValue->load() != 0.0f;
    const bool power = poweRButtonValue->load() != 0.0f;
    const bool autoGainOn = linkOnOfFButtonValue->load() != 0.0f;
    const float lowPassHz = lpKnobValue->load();
    const float highPassHz = hpKnobValue->load();
    const float outTrimDb = outtrimKnobValue->load();
    const float inTrimDb = intrimKnobValue->load();
    // Percent to a fraction: 30 becomes 0.3, which sets the wet gain to 0.3 and the dry gain to
    // 0.7.
    const float mix = drymixKnobValue->load() / 100.0f;

    // A nonzero value skips the chain. Because this returns before the boost comparison, lastBoost
    // keeps its old value, and a step changed meanwhile is noticed in the next block that runs the
    // chain. A switch sequence under way also pauses.
    if (power)
    {
        passInTime (buffer, numSamples, ultraMode);
        return;
    }

    if (! firstBlockDone)
    {
        chooseModelsForBlock (boostStep, ultraMode);
        firstBlockDone = true;
    }

    // Acts on a change only. Selecting in every block would set the countdown back to 12 each
    // time, and the swap at step 8 would never be reached.
    if (boostStep != lastBoost)
    {
        chooseModelsForBlock (boostStep, ultraMode);
        lastBoost = boostStep;
    }

    // With "Ultra Mode" on the 2x stages still take the input, so that a
    // change to the 2x path finds them holding the latest samples.
    if (ultraMode && hostRateDelaySamples > 0)
        keepOversamplersCurrent (buffer, numSamples);

    // In ultra mode the models run at the host's rate and add no oversampling delay, so the buffer
    // is replaced by its delayed copy to match the reported latency. Otherwise the line is only
    // fed, and the oversamplers provide the delay.
    delayHostRatePath (buffer, numSamples, ultraMode);

    // A NaN or infinite input would latch in every filter and network state.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    if (dryCopy.getNumChannels() < numChannels || dryCopy.getNumSamples() < numSamples)
        dryCopy.setSize (numChannels, numSamples, false, false, true); // a host broke its announced block size

    // Copied after the delay and the clean-up but before trim and drive, so the dry signal is in
    // time with the wet one and free of both gains. An earlier copy would be overwritten by
    // keepOversamplersCurrent, which uses the same buffer.
    for (int channel = 0; channel < numChannels; ++channel)
        dryCopy.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    driveGain.setGainLinear (drive);
    inputGain.setGainLinear (juce::Decibels::decibelsToGain (inTrimDb));
    dryGain.setGainLinear (1.0f - mix);
    wetGain.setGainLinear (mix);
    outputGain.setGainLinear (juce::Decibels::decibelsToGain (outTrimDb));
    float autoGainDb = static_cast<float> (static_cast<double> (mix) + boostOffsetDb[boostStep]);

    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::AudioBlock<float> dryBlock = juce::dsp::AudioBlock<float> (dryCopy).getSubsetChannelBlock (0, static_cast<size_t> (numChannels)).getSubBlock (0, static_cast<size_t> (numSamples));
    juce::dsp::ProcessContextReplacing<float> context (block);

    inputGain.process (context);
    driveGain.process (context);

    const double sampleRate = getSampleRate();
    // Set in place: the filters keep their coefficient objects, so no block allocates.
    const auto highPass = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (sampleRate, highPassHz - 10.0f);
    const auto lowPass = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (sampleRate, usableLowPassCutoff (lowPassHz, sampleRate));
    *hpFilterLeft.coefficients = highPass;
    *hpFilterRight.coefficients = highPass;
    *lpFilterLeft.coefficients = lowPass;
    *lpFilterRight.coefficients = lowPass;

    // Each side needs its own filter object, because a filter remembers past samples and sharing
    // one would mix the channels. A mono block uses only the left one.
    const auto filterChannels = [&] (juce::dsp::IIR::Filter<float>& left, juce::dsp::IIR::Filter<float>& right)
    {
        auto* l = buffer.getWritePointer (0);
        for (int i = 0; i < numSamples; ++i)
            l[i] = left.processSample (l[i]);

        if (getTotalNumOutputChannels() >= 2 && numChannels >= 2)
        {
            auto* r = buffer.getWritePointer (1);
            for (int i = 0; i < numSamples; ++i)
                r[i] = right.processSample (r[i]);
        }
    };

    filterChannels (hpFilterLeft, hpFilterRight);

    if (ultraMode)
    {
        runModels (block, drive);
    }
    else
    {
        // The oversamplers hold at most the announced block size; a longer block
        // goes through in pieces, which gives the same samples.
        for (int start = 0; start < numSamples; start += preparedBlockSize)
        {
            // With 512 samples announced and 1200 delivered, the pieces are 512, 512 and 176
            // samples long.
            const auto length = static_cast<size_t> (juce::jmin (preparedBlockSize, numSamples - start));
            auto wet = block.getSubBlock (static_cast<size_t> (start), length);
            auto dry = dryBlock.getSubBlock (static_cast<size_t> (start), length);

            // processSamplesUp returns a block in the oversampler's own memory. The models change
            // it there, and processSamplesDown later reads that memory and writes the result to
            // wet, so nothing else may use this oversampler in between.
            runModels (wetOversampler->processSamplesUp (wet), drive);
            dryOversampler->processSamplesUp (dry);
            wetOversampler->processSamplesDown (wet);
            dryOversampler->processSamplesDown (dry);
        }
    }

    highPass20.process (context);
    lowPass20k.process (context);

    // Comes before the dry signal is added, so a model switch fades and mutes the wet part only.
    applySwitchSequence (buffer, numSamples);

    // With the button's value at 0, the drive is taken back out of the level: a drive of 2.0 is
    // about 6.02 dB, which is subtracted here.
    if (! autoGainOn)
        autoGainDb = autoGainDb - juce::Decibels::gainToDecibels (drive);

    autoGain.setGainLinear (juce::Decibels::decibelsToGain (autoGainDb));
    autoGain.process (context);
    wetGain.process (context);

    // Runs after the models, whereas the adjustable high-pass runs before them. The dry copy
    // passes through neither.
    filterChannels (lpFilterLeft, lpFilterRight);

    juce::dsp::ProcessContextReplacing<float> dryContext (dryBlock);
    dryGain.process (dryContext);
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.addFrom (channel, 0, dryCopy, channel, 0, numSamples);

    // Applied to the sum, so the output trim moves wet and dry together and the meters below see
    // the level that leaves the plug-in.
    outputGain.process (context);

    updateMeters (buffer, numSamples);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrapper calls this function for a new instance and takes ownership of the
    // object.
    return new CorvaneAudioProcessor();
}
