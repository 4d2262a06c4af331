/*
 * Turns the processor's internals into values that tests can compare: model pointers become bank
 * indices, and the raw parameter pointers become one ordered list. It keeps a reference, so
 * results follow the live processor, which must outlive the inspector. Not everything is passive:
 * the model accessors return mutable references, oversamplerResidue() runs audio through the
 * oversamplers, and the last three methods change or drive the processor. Nothing here locks, so
 * don't call it while another thread processes a block.
 */
#pragma once

// Read access to the processor's private state, for the tests only.

#include "processor/CorvaneAudioProcessor.h"

struct ProcessorInspector
{
    explicit ProcessorInspector (CorvaneAudioProcessor& p) : processor (p) {}

    /** Bank index of a model pointer, -1 for none. */
    int indexOf (const brakmora::LstmModel* model, bool right = false) const
    {
        if (model == nullptr)
            return -1;
        const auto* bank = right ? processor.rightModels : processor.leftModels;
        // Pointer subtraction is defined only inside one array, so `right` must name the bank the
        // pointer belongs to. A pointer to leftModels[7] gives 7.
        return static_cast<int> (model - bank);
    }

    int currentIndex() const
    {
        const int left = indexOf (processor.currentModelLeft);
        // Returns -100 when the two sides disagree, for example left 7 and right 8. That can be
        // confused neither with a real index nor with -1, where both sides are null.
        return left == indexOf (processor.currentModelRight, true) ? left : -100;
    }

    int targetIndex() const
    {
        const int left = indexOf (processor.targetModelLeft);
        return left == indexOf (processor.targetModelRight, true) ? left : -100;
    }

    int oversamplingOrder() const { return processor.oversamplingOrder; }
    bool modelsSelected() const { return processor.modelsSelected; }
    bool modelConditioned() const { return processor.modelConditioned; }
    bool isPrepared() const { return processor.isPrepared; }
    bool firstBlockDone() const { return processor.firstBlockDone; }
    int lastBoost() const { return processor.lastBoost; }
    bool hasOversamplers() const { return processor.wetOversampler != nullptr && processor.dryOversampler != nullptr; }
    bool hasFollowers() const { return processor.envelopeFollowers[0] != nullptr && processor.envelopeFollowers[1] != nullptr; }
    // This and the next getter dereference the oversampler unchecked, so hasOversamplers() must be
    // true first.
    float wetOversamplerLatency() const { return processor.wetOversampler->getLatencyInSamples(); }
    float dryOversamplerLatency() const { return processor.dryOversampler->getLatencyInSamples(); }

    // getGainLinear() returns the value a ramp is heading for, not the gain applied at this
    // moment.
    float autoGainTarget() const { return processor.autoGain.getGainLinear(); }
    float wetGainTarget() const { return processor.wetGain.getGainLinear(); }
    float dryGainTarget() const { return processor.dryGain.getGainLinear(); }

    const juce::dsp::IIR::Coefficients<float>& highPassCoefficients() const { return *processor.hpFilterLeft.coefficients; }
    const juce::dsp::IIR::Coefficients<float>& lowPassCoefficients() const { return *processor.lpFilterLeft.coefficients; }
    const juce::dsp::IIR::Coefficients<float>& lowPass20kCoefficients() const { return *processor.lowPass20k.state; }

    // The index is not checked, so the -1 and -100 results of currentIndex() must not be passed
    // on.
    brakmora::LstmModel& leftModel (int index) { return processor.leftModels[index]; }
    brakmora::LstmModel& rightModel (int index) { return processor.rightModels[index]; }

    /** The ten raw value handles, in declaration order. */
    std::vector<std::atomic<float>*> handles() const
    {
        // Tests compare this list by position, so a change of order here must be made in their
        // expected values too.
        return { processor.driveKnobValue, processor.boostKnobValue, processor.ultraXButtonValue,
                 processor.poweRButtonValue, processor.linkOnOfFButtonValue, processor.lpKnobValue,
                 processor.hpKnobValue, processor.outtrimKnobValue, processor.intrimKnobValue,
                 processor.drymixKnobValue };
    }

    /** Runs a silent block of the prepared size through both oversamplers, as
        the chain does, and returns the largest sample that comes out: what they
        still held of earlier input.
    */
    float oversamplerResidue()
    {
        const int n = processor.preparedBlockSize;
        const int channels = static_cast<int> (processor.getTotalNumOutputChannels());
        float largest = 0.0f;
        for (auto* o : { processor.wetOversampler.get(), processor.dryOversampler.get() })
        {
            juce::AudioBuffer<float> silence (channels, n);
            silence.clear();
            juce::dsp::AudioBlock<float> block (silence);
            // The upsampled block stays inside the oversampler, and the down call writes its
            // result over the silence. The silence also flushes the filters, so a second call no
            // longer measures the same residue.
            o->processSamplesUp (block);
            o->processSamplesDown (block);
            largest = std::max (largest, silence.getMagnitude (0, n));
        }
        return largest;
    }

    void setModelConditioned (bool conditioned) { processor.modelConditioned = conditioned; }

    void applySwitchSequence (juce::AudioBuffer<float>& buffer) { processor.applySwitchSequence (buffer, buffer.getNumSamples()); }
    void updateMeters (const juce::AudioBuffer<float>& buffer) { processor.updateMeters (buffer, buffer.getNumSamples()); }

    CorvaneAudioProcessor& processor;
};
