/*
 * Pins down what a host sees of the processor apart from its sound: fixed answers, accepted bus
 * layouts, parameter order and texts, the preset folder and the factory function. Each test builds
 * its own processor and leaves it unprepared, so the values come from construction alone.
 * Parameters are compared row by row with parameterTable, while private state is read through
 * ProcessorInspector. The preset folder test also works on the real documents folder, so it shares
 * that folder with other tests in the process.
 */
#include "ProcessorTestSupport.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// Declared by hand so that the last test can call the plug-in's entry function; the signature has
// to stay in step with its definition.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using namespace brakmora;
using juce::AudioChannelSet;

TEST (ProcessorFrame, ConstantAnswers)
{
    auto p = test::makeProcessor();
    EXPECT_EQ (p->getName(), "Brakmora");
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_TRUE (p->hasEditor());

    // With a single program, selecting number 3 must leave the current one at 0. The loop then
    // asks for names past the end and at -1, which must be answered as well.
    p->setCurrentProgram (3);
    p->changeProgramName (0, "Renamed");
    EXPECT_EQ (p->getCurrentProgram(), 0);
    for (int index : { 0, 1, -1 })
        EXPECT_EQ (p->getProgramName (index), "");
}

TEST (ProcessorFrame, AcceptsMonoAndStereoWithMatchingInputOnly)
{
    auto p = test::makeProcessor();

    const auto layout = [] (AudioChannelSet in, AudioChannelSet out, bool withInput = true)
    {
        juce::AudioProcessor::BusesLayout l;
        // Leaving the bus out gives an empty input list, which is a different case from a bus that
        // is present but disabled.
        if (withInput)
            l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    // Matching sides are not enough: 5.1 to 5.1 is refused, and only mono to mono and stereo to
    // stereo pass.
    const struct
    {
        const char* name;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    } cases[] = {
        { "mono", layout (AudioChannelSet::mono(), AudioChannelSet::mono()), true },
        { "stereo", layout (AudioChannelSet::stereo(), AudioChannelSet::stereo()), true },
        { "mono to stereo", layout (AudioChannelSet::mono(), AudioChannelSet::stereo()), false },
        { "stereo to mono", layout (AudioChannelSet::stereo(), AudioChannelSet::mono()), false },
        { "no input bus", layout ({}, AudioChannelSet::stereo(), false), false },
        { "disabled output", layout (AudioChannelSet::stereo(), AudioChannelSet::disabled()), false },
        { "5.1", layout (AudioChannelSet::create5point1(), AudioChannelSet::create5point1()), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p->isBusesLayoutSupported (c.layout), c.accepted) << c.name;
}

TEST (ProcessorFrame, NewProcessorIsUnpreparedWithDefaultsOnItsHandles)
{
    auto p = test::makeProcessor();
    ProcessorInspector inspect (*p);

    EXPECT_FALSE (inspect.isPrepared());
    EXPECT_FALSE (inspect.modelsSelected());
    // Index -1 means that the model pointers on both sides are null.
    EXPECT_EQ (inspect.currentIndex(), -1);
    EXPECT_EQ (inspect.targetIndex(), -1);
    EXPECT_EQ (inspect.oversamplingOrder(), 1);
    EXPECT_FALSE (inspect.hasOversamplers());
    EXPECT_FALSE (inspect.hasFollowers());
    EXPECT_EQ (inspect.lastBoost(), -1);
    EXPECT_EQ (p->modelSwitchCountdown.load(), 0);

    // Declaration order: drive, boost, ultra, power, autogain, lp, hp, out trim, in trim, mix.
    const float expected[] = { 0.3f, 0.0f, 1.0f, 0.0f, 0.0f, 20000.0f, 20.0f, 0.0f, 0.0f, 100.0f };
    const auto handles = inspect.handles();
    // Stops the test here on a wrong count, because the loop uses each handle's position to index
    // the ten expected values.
    ASSERT_EQ (handles.size(), 10u);
    for (size_t i = 0; i < handles.size(); ++i)
    {
        ASSERT_NE (handles[i], nullptr);
        EXPECT_FLOAT_EQ (handles[i]->load(), expected[i]) << i;
    }

    // Before any preparation, audio must come out bit for bit as it went in and the meters must
    // stay at zero.
    auto buffer = test::noise (2, 256, 1);
    const auto original = buffer;
    test::process (*p, buffer);
    EXPECT_TRUE (test::identical (buffer, original));
    EXPECT_EQ (p->meterLevelLeft.load(), 0.0f);
    EXPECT_EQ (p->meterLevelRight.load(), 0.0f);
}

TEST (ProcessorFrame, ElevenParametersInHostOrderWithTheirTexts)
{
    auto p = test::makeProcessor();
    const auto& params = p->getParameters();
    ASSERT_EQ (params.size(), numParameters);

    // The position in the table is the host's parameter index, so moving a row fails here even if
    // every ID still exists.
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& spec = parameterTable[i];
        // getParameters() hands out base class pointers; the ID and the range are reachable only
        // through the ranged class.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), spec.id);
        EXPECT_EQ (param->getName (100), spec.hostName);
        // The label is expected to repeat the ID, although hosts usually show it as a unit.
        EXPECT_EQ (param->getLabel(), spec.id);
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // getDefaultValue() is normalised to 0..1, so it is converted back to the parameter's own
        // range before the comparison. That conversion can round, hence the float tolerance.
        EXPECT_FLOAT_EQ (param->getNormalisableRange().convertFrom0to1 (param->getDefaultValue()), spec.defaultValue) << spec.id;

        if (spec.kind == ParameterSpec::Kind::continuous)
        {
            const auto& range = param->getNormalisableRange();
            EXPECT_EQ (range.start, spec.minimum) << spec.id;
            EXPECT_EQ (range.end, spec.maximum) << spec.id;
            EXPECT_EQ (range.interval, spec.step) << spec.id;
            EXPECT_EQ (range.skew, 1.0f) << spec.id;
        }
    }

    // The number of decimals differs by parameter: four for the drive, one for the low-pass, none
    // for the boost.
    const struct
    {
        const char* id;
        float value;
        const char* text;
    } texts[] = {
        { "driveKnob", 0.3f, "0.3000" }, { "lpKnob", 20000.0f, "20000.0" }, { "boostKnob", 3.0f, "3" },
        { "drymixKnob", 100.0f, "100.0" }, { "intrimKnob", -12.0f, "-12.0" }, { "outputKnob", 1.0f, "1.0000" },
    };
    for (const auto& t : texts)
    {
        auto& param = test::parameter (*p, t.id);
        EXPECT_EQ (param.getText (param.convertTo0to1 (t.value), 100), t.text) << t.id;
    }
}

TEST (ProcessorFrame, PresetFolderIsNamedButNotCreatedAndDocumentsStayPrivate)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Stops before the delete and the chmod below unless the documents path starts with the home
    // directory's path.
    ASSERT_TRUE (documents.getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));
    documents.createDirectory();
    // Processors made by earlier tests in this process have created it.
    documents.getChildFile ("Zelvaro").deleteRecursively();
    const auto inside = documents.getChildFile ("read-only.txt");
    inside.replaceWithText ("x");
    inside.setReadOnly (true);
    // Mode 0500 takes the owner's write permission away, so the checks below can show that
    // getPresetFolder() gives it back.
    chmod (documents.getFullPathName().toRawUTF8(), 0500);

    const auto folder = CorvaneAudioProcessor::getPresetFolder();
    EXPECT_EQ (folder, documents.getChildFile ("Zelvaro").getChildFile ("Presets").getChildFile ("Brakmora"));
    EXPECT_FALSE (folder.exists());

    struct stat info;
    ASSERT_EQ (stat (documents.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (documents.hasWriteAccess());
    // The mask keeps only the permission bits. Going from 0500 to 0700 adds the owner's write bit
    // and nothing for group or others.
    EXPECT_EQ (info.st_mode & 0777, 0700u) << "writable for its owner only";
    ASSERT_EQ (stat (inside.getFullPathName().toRawUTF8(), &info), 0);
    // 0222 covers the write bits of owner, group and others, so a change applied to the folder's
    // contents as well would show up here.
    EXPECT_EQ (info.st_mode & 0222, 0u) << "files inside keep their attributes";
    inside.setReadOnly (false);
    inside.deleteFile();
}

TEST (ProcessorFrame, FactoryReturnsANewProcessor)
{
    // The caller owns the returned object, so it goes straight into a unique_ptr. The cast below
    // gives null for a null pointer too, so one check covers both.
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    ASSERT_NE (dynamic_cast<CorvaneAudioProcessor*> (p.get()), nullptr);
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
}
