/*
 * Sends NaN and infinities at the processor's parameters by the two ways they can arrive, a saved
 * state and host automation, and checks that such a value is dropped while finite ones still act.
 * State tests edit the tree of a real save, load it back and compare the parameter values. Audio
 * tests run noise afterwards, in several cases beside a twin that was spared the bad value, and
 * want finite or identical output. The last test makes sure that this protection leaves the
 * parameters' answers to a host unchanged.
 */
#include "ProcessorTestSupport.h"
#include "processor/ModelSetRules.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brakmora;

namespace
{
using test::allValues;
using test::blobOf;
using test::stateOf;
using test::treeOf;

// Kept as doubles because a state stores its values as doubles; the automation test narrows them
// to float when it sends them.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

/** A whole state blob: root "Brakmo" with one "PARAM" child, "boostKnob"
    with the value NaN (a double). Reading it used to let the NaN through to
    the model bank index.
*/
const char* const nanBoostBlobHex = "4272616b6d6f00000101504152414d000102696400010b05626f6f73744b6e6f62"
                                    "0076616c756500010904000000000000f87f00";

juce::MemoryBlock fromHex (const char* hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    return block;
}


void load (CorvaneAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

// This parameter gets special treatment in the tests below: while it is on, audio goes around the
// chain, and finite output would say nothing about the other values.
bool isPower (const ParameterSpec& spec)
{
    return juce::String (spec.id) == "poweRButton";
}

/** A value on the step grid at `fraction` of the range; a toggle's default
    or other state.
*/
float valueAt (const ParameterSpec& spec, float fraction, bool flipToggle)
{
    // The inequality works as an exclusive or: the default state comes back when flipToggle is
    // false, the opposite one when it is true.
    if (spec.kind == ParameterSpec::Kind::toggle)
        return (spec.defaultValue != 0.0f) != flipToggle ? 1.0f : 0.0f;
    // Rounding to whole steps keeps the parameter from snapping the value to something else. In a
    // range of 0 to 4 with step 1, fraction 0.81 gives 3.24 and so 3, and 0.37 gives 1.48 and so
    // 1.
    return spec.minimum + std::round ((spec.maximum - spec.minimum) * fraction / spec.step) * spec.step;
}

::testing::AssertionResult allFinite (const juce::AudioBuffer<float>& b)
{
    // Stops at the first bad sample and reports its place, which helps to tell a spoiled input
    // from a state that went bad later.
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return ::testing::AssertionFailure() << "sample " << i << " of channel " << c << " is " << b.getSample (c, i);
    return ::testing::AssertionSuccess();
}

// Works out the index from the parameters' current values by the rules of the model sets,
// independently of what the processor has chosen. The choice is used without a check, so the rate
// must be one that has a set.
int expectedBankIndex (CorvaneAudioProcessor& p, double rate)
{
    const auto choice = chooseModelSet (rate, test::parameterValue (p, "ultraXButton") != 0.0f);
    return bankIndex (choice->set, static_cast<int> (test::parameterValue (p, "boostKnob")));
}

std::string caseName (const char* id, double bad)
{
    // Test names may hold only letters, digits and underscores, so the signs are spelled out. NaN
    // is asked for first because it compares false with 0 and would otherwise be called a negative
    // infinity.
    return std::string (id) + (std::isnan (bad) ? "_NaN" : bad > 0 ? "_plusInf" : "_minusInf");
}
} // namespace

//==============================================================================
struct NonFiniteBlobCase
{
    int parameter; // index into the parameter table
    double value;
};

class NonFiniteValueInBlob : public testing::TestWithParam<NonFiniteBlobCase>
{
};

// Loads a state in which one value is bad. That parameter has to keep the value it had before
// loading, and each of the others has to take the one from the state.
TEST_P (NonFiniteValueInBlob, KeepsThatValueAppliesTheOthersAndPlaysClean)
{
    const auto c = GetParam();
    const auto& bad = parameterTable[c.parameter];
    auto p = test::makeProcessor();

    // The blob's values, then other current values; the blob's node for the
    // case's parameter says NaN or an infinity. "Power" stays off, so that
    // blocks run the chain, unless it is the parameter kept.
    for (const auto& spec : parameterTable)
        test::setParameter (*p, spec.id, isPower (spec) ? (&spec == &bad ? 1.0f : 0.0f) : valueAt (spec, 0.81f, false));
    // Read back instead of reusing the numbers sent, so that rounding inside a parameter can't
    // cause a mismatch later.
    const auto blobValues = allValues (*p);
    auto tree = treeOf (stateOf (*p));
    // A ValueTree is a handle to shared data, so changing the child that was found also changes
    // the tree that is saved below.
    tree.getChildWithProperty ("id", bad.id).setProperty ("value", c.value, nullptr);

    for (const auto& spec : parameterTable)
        test::setParameter (*p, spec.id, isPower (spec) ? 0.0f : valueAt (spec, 0.37f, true));
    // Starts from the values current before loading and then takes over the blob's for all but the
    // damaged parameter.
    auto expected = allValues (*p);
    for (int i = 0; i < numParameters; ++i)
        if (i != c.parameter)
            expected[static_cast<size_t> (i)] = blobValues[static_cast<size_t> (i)];
    // If both agreed, keeping the old value and loading the blob's would look the same, and the
    // test would prove nothing. The fractions 0.81 and 0.37 and the flipped toggles provide the
    // difference.
    ASSERT_NE (expected, blobValues) << "the kept value must differ from the blob's";

    load (*p, blobOf (tree));
    EXPECT_EQ (allValues (*p), expected);

    // The state tree holds the kept value too, so the next save is clean.
    const auto saved = treeOf (stateOf (*p)).getChildWithProperty ("id", bad.id);
    // Reading the raw property matters here: the parameter may be right while the tree behind it
    // still carries the bad number into the next save.
    EXPECT_EQ (static_cast<float> (saved["value"]), expected[static_cast<size_t> (c.parameter)]);

    // Loading a project prepares next: then noise, past the start-up sequence.
    test::prepare (*p, 44100, 512);
    // Checked before the first block, since preparation already picks the models. An index made
    // from a NaN would be wrong at this point.
    EXPECT_EQ (ProcessorInspector (*p).currentIndex(), expectedBankIndex (*p, 44100));
    std::mt19937 rng (11);
    float lastPeak = 0.0f;
    // 30 blocks outlast the twelve-block switch sequence, so the final blocks are at full level.
    for (int block = 0; block < 30; ++block)
    {
        auto buffer = test::noise (2, 512, rng);
        test::process (*p, buffer);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        lastPeak = test::peak (buffer);
    }
    // Silence is finite too, so a minimum peak makes sure that the chain really plays.
    EXPECT_GT (lastPeak, 0.01f);
    EXPECT_EQ (ProcessorInspector (*p).currentIndex(), expectedBankIndex (*p, 44100));
    EXPECT_EQ (allValues (*p), expected);
}

namespace
{
std::vector<NonFiniteBlobCase> everyParameterWithEveryNonFiniteValue()
{
    std::vector<NonFiniteBlobCase> cases;
    // Three cases for each entry of the table, so a parameter added there is covered without a
    // change here.
    for (int i = 0; i < numParameters; ++i)
        for (const double value : { nan, inf, -inf })
            cases.push_back ({ i, value });
    return cases;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (EveryParameter, NonFiniteValueInBlob, testing::ValuesIn (everyParameterWithEveryNonFiniteValue()),
                          [] (const auto& info) { return caseName (parameterTable[info.param.parameter].id, info.param.value); });

TEST (NonFiniteValues, NaNBoostBlobChangesNothingAudible)
{
    // Two processors at "Boost" 3; one loads the blob before preparation, as a
    // host loading a project does. Their output stays identical.
    auto p = test::makeProcessor();
    auto twin = test::makeProcessor();
    for (auto* q : { p.get(), twin.get() })
        test::setParameter (*q, "boostKnob", 3.0f);
    const auto before = allValues (*p);

    load (*p, fromHex (nanBoostBlobHex));
    // The blob names only the boost, so with its value dropped nothing at all may differ,
    // including the parameters it leaves out.
    EXPECT_EQ (allValues (*p), before);

    for (auto* q : { p.get(), twin.get() })
        test::prepare (*q, 44100, 512);
    // At 44100 Hz boost 3 has index 3, the index it would have had without the blob.
    EXPECT_EQ (ProcessorInspector (*p).currentIndex(), 3);

    std::mt19937 rng (12);
    for (int block = 0; block < 30; ++block)
    {
        auto buffer = test::noise (2, 512, rng);
        // The twin must hear the same noise, so the buffer is copied before the first processor
        // overwrites it.
        auto other = buffer;
        test::process (*p, buffer);
        test::process (*twin, other);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        ASSERT_TRUE (test::identical (buffer, other)) << "block " << block;
    }
    EXPECT_EQ (ProcessorInspector (*p).lastBoost(), 3);
}

TEST (NonFiniteValues, TextThatReadsAsANonFiniteNumberIsKeptOut)
{
    // The parameter state reads a text value as a number: "nan" and "inf"
    // are as bad as the doubles. A finite value beyond the range clamps.
    auto p = test::makeProcessor();
    test::setParameter (*p, "driveKnob", 0.6f);
    test::setParameter (*p, "lpKnob", 5000.0f);
    auto tree = treeOf (stateOf (*p));
    tree.getChildWithProperty ("id", "driveKnob").setProperty ("value", "nan", nullptr);
    tree.getChildWithProperty ("id", "lpKnob").setProperty ("value", "-inf", nullptr);
    tree.getChildWithProperty ("id", "hpKnob").setProperty ("value", 1e300, nullptr);
    // Changed after the save, so that keeping the current value can be told from going back to the
    // saved 0.6. It is read back on the next line because snapping may alter it slightly.
    test::setParameter (*p, "driveKnob", 0.2f);
    const float drive = test::parameterValue (*p, "driveKnob");

    load (*p, blobOf (tree));
    EXPECT_EQ (test::parameterValue (*p, "driveKnob"), drive);
    EXPECT_EQ (test::parameterValue (*p, "lpKnob"), 5000.0f);
    // 1e300 is finite as a double but no float can hold it. It has to end at the upper limit of
    // 500 and not be dropped like the two text values.
    EXPECT_EQ (test::parameterValue (*p, "hpKnob"), 500.0f);
}

//==============================================================================
struct NonFiniteAutomationCase
{
    const char* id;
    double value;
    float finiteValue; // sent afterwards, in the parameter's own range
};

class NonFiniteAutomation : public testing::TestWithParam<NonFiniteAutomationCase>
{
};

// The bad value comes at block 20, after the start-up sequence, and the finite one at block 24.
// The blocks between show that nothing changes while the bad value is the latest one sent.
TEST_P (NonFiniteAutomation, IsDroppedAndTheNextFiniteValueActsAtOnce)
{
    // A host's automation sends a normalised NaN or infinity during blocks;
    // a twin processor gets nothing. Then both get the same finite value.
    const auto c = GetParam();
    auto p = test::makeProcessor();
    auto twin = test::makeProcessor();
    for (auto* q : { p.get(), twin.get() })
    {
        // A mix of 70 keeps both the wet and the dry share in the output, so a fault in either
        // path would show.
        test::setParameter (*q, "drymixKnob", 70.0f);
        test::prepare (*q, 44100, 256);
    }

    auto& parameter = test::parameter (*p, c.id);
    std::mt19937 rng (13);
    for (int block = 0; block < 50; ++block)
    {
        // Goes to the parameter directly, as a host does, with a normalised value. Only the first
        // processor gets it.
        if (block == 20)
            parameter.setValueNotifyingHost (static_cast<float> (c.value));
        // Both receive the finite value before the same block, so a filter that reacted a block
        // late would make the outputs differ.
        if (block == 24)
            for (auto* q : { p.get(), twin.get() })
                test::setParameter (*q, c.id, c.finiteValue);

        auto buffer = test::noise (2, 256, rng);
        auto other = buffer;
        test::process (*p, buffer);
        test::process (*twin, other);

        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        ASSERT_TRUE (test::identical (buffer, other)) << "block " << block;
        // Checks the normalised value as a host would read it back; the next line compares the
        // value in the parameter's own range.
        ASSERT_TRUE (std::isfinite (parameter.getValue()));
        ASSERT_EQ (test::parameterValue (*p, c.id), test::parameterValue (*twin, c.id)) << "block " << block;
    }
    // The comparison is exact, so the finite values in the table below have to survive the way
    // through the normalised range without rounding.
    EXPECT_EQ (test::parameterValue (*p, c.id), c.finiteValue);
}

namespace
{
std::vector<NonFiniteAutomationCase> automationCases()
{
    // Ten parameters with three bad values each make 30 cases. The finite value for the mix is 20,
    // not the 70 set before, so that it really changes something.
    const std::pair<const char*, float> finiteValues[] = {
        { "driveKnob", 0.8f }, { "intrimKnob", 3.0f },       { "outtrimKnob", -4.0f },   { "drymixKnob", 20.0f },
        { "lpKnob", 3000.0f }, { "hpKnob", 200.0f },        { "boostKnob", 2.0f },      { "linkOnOfFButton", 1.0f },
        { "ultraXButton", 0.0f }, { "poweRButton", 1.0f },
    };

    std::vector<NonFiniteAutomationCase> cases;
    for (const auto& [id, finite] : finiteValues)
        for (const double value : { nan, inf, -inf })
            cases.push_back ({ id, value, finite });
    return cases;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (EveryProcessedParameter, NonFiniteAutomation, testing::ValuesIn (automationCases()),
                          [] (const auto& info) { return caseName (info.param.id, info.param.value); });

// Limiting has to come before the conversion to int: 3e38 is a valid float but far outside an int,
// and converting it or a NaN is undefined. Inside the range the fraction is cut off, so 2.9 gives
// step 2.
TEST (NonFiniteValues, BoostStepIsHeldToTheStepsBeforeItBecomesAnIndex)
{
    const std::pair<float, int> cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 0 }, { -std::numeric_limits<float>::infinity(), 0 }, { -3.0f, 0 },
        { 0.0f, 0 }, { 2.0f, 2 }, { 2.9f, 2 }, { 4.0f, 4 }, { 9.0f, 4 }, { 3e38f, 4 }, { std::numeric_limits<float>::infinity(), 4 },
    };
    for (const auto& [value, step] : cases)
        EXPECT_EQ (boostStepOf (value), step) << value;
}

TEST (NonFiniteValues, ParametersAnswerAsPlainJuceParametersDo)
{
    // What hosts see must not change: each parameter answers like the JUCE
    // parameter it wraps, made here afresh from the table.
    auto p = test::makeProcessor();
    for (const auto& spec : parameterTable)
    {
        // The reference parameter belongs to no processor; it only answers questions, so it can be
        // made anew for each table entry.
        std::unique_ptr<juce::RangedAudioParameter> plain;
        if (spec.kind == ParameterSpec::Kind::continuous)
            plain = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, 0 }, spec.hostName,
                                                                 juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.step),
                                                                 spec.defaultValue, juce::AudioParameterFloatAttributes().withLabel (spec.id));
        else
            plain = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { spec.id, 0 }, spec.hostName, spec.defaultValue != 0.0f,
                                                                juce::AudioParameterBoolAttributes().withLabel (spec.id));
        const juce::RangedAudioParameter& q = test::parameter (*p, spec.id);

        EXPECT_EQ (q.getParameterID(), plain->getParameterID());
        EXPECT_EQ (q.getVersionHint(), plain->getVersionHint());
        EXPECT_EQ (q.getName (100), plain->getName (100));
        EXPECT_EQ (q.getLabel(), plain->getLabel());
        EXPECT_EQ (q.getCategory(), plain->getCategory());
        EXPECT_EQ (q.isAutomatable(), plain->isAutomatable());
        EXPECT_EQ (q.isMetaParameter(), plain->isMetaParameter());
        EXPECT_EQ (q.isOrientationInverted(), plain->isOrientationInverted());
        EXPECT_EQ (q.getNumSteps(), plain->getNumSteps()) << spec.id;
        EXPECT_EQ (q.isDiscrete(), plain->isDiscrete()) << spec.id;
        EXPECT_EQ (q.isBoolean(), plain->isBoolean()) << spec.id;
        EXPECT_EQ (q.getDefaultValue(), plain->getDefaultValue()) << spec.id;
        // No value has been set on the processor so far, so this compares the starting values.
        EXPECT_EQ (q.getValue(), plain->getValue()) << spec.id;
        EXPECT_EQ (q.getAllValueStrings(), plain->getAllValueStrings()) << spec.id;
        // These are normalised positions: both ends, the middle where a toggle changes over, and
        // two points that need not lie on a step.
        for (const float v : { 0.0f, 0.3f, 0.5f, 0.77f, 1.0f })
        {
            EXPECT_EQ (q.getText (v, 100), plain->getText (v, 100)) << spec.id;
            // Each side reads back its own text, so this also covers the way from a text typed in
            // the host to a value.
            EXPECT_EQ (q.getValueForText (q.getText (v, 100)), plain->getValueForText (plain->getText (v, 100))) << spec.id;
        }
    }
}
