/*
 * Checks how the processor saves its state to a blob and restores it, with good, damaged and
 * hostile-looking input. Most tests take a blob with stateOf(), change the parameters or the
 * bytes, feed the result to setStateInformation() and then compare blobs or values. Comparing
 * whole blobs also covers the tree's type and properties, which the parameter values alone would
 * not show. A refused blob must leave all of this as it was, while an accepted one may only bring
 * in values within their ranges.
 */
#include "ProcessorTestSupport.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brakmora;

namespace
{
using test::allValues;
using test::blobOf;
using test::stateOf;
using test::treeOf;

/** A value inside the range, away from the default, on the step grid. */
float otherValue (const ParameterSpec& spec)
{
    // A toggle has just two values, so the one that is not the default is taken.
    if (spec.kind == ParameterSpec::Kind::toggle)
        return spec.defaultValue != 0.0f ? 0.0f : 1.0f;
    // Goes about 37% into the range, rounded to whole steps from the minimum. A range of 0 to 4
    // with step 1 gives 1.48, which rounds to 1. The step must not be zero, since it is a divisor.
    const float v = spec.minimum + std::round ((spec.maximum - spec.minimum) * 0.37f / spec.step) * spec.step;
    // If the grid point happens to be the default, the minimum is used instead.
    return v == spec.defaultValue ? spec.minimum : v;
}
} // namespace

TEST (State, NewProcessorBlobHoldsTheDefaults)
{
    auto p = test::makeProcessor();
    const auto tree = treeOf (stateOf (*p));

    EXPECT_EQ (tree.getType().toString(), "Brakmo");
    EXPECT_EQ (tree["Current_Selected_Preset"].toString(), "Default");
    // A missing property also converts to false, so without this check the next line would pass on
    // a tree that lacks it.
    ASSERT_TRUE (tree.hasProperty ("Preset_Has_Been_Modified"));
    EXPECT_FALSE (static_cast<bool> (tree["Preset_Has_Been_Modified"]));
    ASSERT_EQ (tree.getNumChildren(), numParameters);
    for (const auto& spec : parameterTable)
    {
        // Nodes are looked up by ID, so their order in the tree does not matter here.
        const auto node = tree.getChildWithProperty ("id", spec.id);
        ASSERT_TRUE (node.isValid()) << spec.id;
        EXPECT_EQ (node.getType().toString(), "PARAM");
        EXPECT_FLOAT_EQ (static_cast<float> (node["value"]), spec.defaultValue) << spec.id;
    }
}

TEST (State, SaveChangeRestoreBringsEveryValueBack)
{
    auto p = test::makeProcessor();
    for (const auto& spec : parameterTable)
        test::setParameter (*p, spec.id, otherValue (spec));
    // The values are read back rather than taken from otherValue(), so the comparison is with what
    // the parameters really held when saved.
    const auto saved = allValues (*p);
    const auto blob = stateOf (*p);

    for (const auto& spec : parameterTable)
        test::setParameter (*p, spec.id, spec.defaultValue);
    // Makes sure the reset changed something; otherwise a restore that did nothing would pass.
    EXPECT_NE (allValues (*p), saved);

    p->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (allValues (*p), saved);
    EXPECT_EQ (stateOf (*p), blob);
}

TEST (State, UnreadableBlobsChangeNothing)
{
    auto p = test::makeProcessor();
    test::setParameter (*p, "driveKnob", 0.7f);
    const auto before = stateOf (*p);

    const char zeroFirst[] = { 0, 'B', 'r', 'a', 'k' };
    p->setStateInformation (nullptr, 0);
    p->setStateInformation (zeroFirst, sizeof zeroFirst);
    // A negative size turns into a huge one if it is converted to an unsigned type, so it has to
    // be caught before the data is read.
    p->setStateInformation (zeroFirst, -5);

    EXPECT_EQ (stateOf (*p), before);
}

TEST (State, DamagedBlobsChangeNothing)
{
    auto p = test::makeProcessor();
    for (const auto& spec : parameterTable)
        test::setParameter (*p, spec.id, otherValue (spec));
    const auto good = stateOf (*p);
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 rng (3);

    // The three kinds of damage take turns, 200 rounds each. A cut takes the size modulo the full
    // size, so the blob always loses at least one byte and may end up empty.
    for (int round = 0; round < 600; ++round)
    {
        juce::MemoryBlock bytes = good;
        // Corrupt a few bytes, or cut the blob short, or write pure noise.
        if (round % 3 == 0)
            for (int i = 0; i < 4; ++i)
                static_cast<char*> (bytes.getData())[rng() % bytes.getSize()] = static_cast<char> (rng());
        else if (round % 3 == 1)
            bytes.setSize (rng() % bytes.getSize());
        else
            for (size_t i = 0; i < bytes.getSize(); ++i)
                static_cast<char*> (bytes.getData())[i] = static_cast<char> (rng());

        p->setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));

        // Either refused, or (a byte flipped inside a value) read as a tree
        // whose values are clamped into their ranges.
        for (const auto& spec : parameterTable)
        {
            const float v = test::parameterValue (*p, spec.id);
            ASSERT_TRUE (std::isfinite (v));
            // Toggles are held to 0 and 1 rather than to the limits in their table row.
            ASSERT_GE (v, spec.kind == ParameterSpec::Kind::toggle ? 0.0f : spec.minimum) << spec.id;
            ASSERT_LE (v, spec.kind == ParameterSpec::Kind::toggle ? 1.0f : spec.maximum) << spec.id;
        }

        // Only flipped bytes may still form a readable tree with other values. Cut blobs and noise
        // must be refused outright, leaving the state byte for byte as it was.
        if (round % 3 != 0)
            ASSERT_EQ (stateOf (*p), good) << "round " << round;
        // Puts the good state back, so that an accepted blob does not affect the next round's
        // comparison.
        p->setStateInformation (good.getData(), static_cast<int> (good.getSize()));
    }
}

TEST (State, HugeCountsAreRefusedWithoutReadingThem)
{
    auto p = test::makeProcessor();
    const auto before = stateOf (*p);

    // A root with two billion properties, a child list of two billion, and a
    // string value claiming two gigabytes.
    const unsigned char manyProperties[] = { 'B', 0, 4, 0xff, 0xff, 0xff, 0x7f };
    const unsigned char manyChildren[] = { 'B', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f };
    const unsigned char longString[] = { 'B', 0, 1, 'x', 0, 4, 0xff, 0xff, 0xff, 0x7f, 5, 'a', 0 };
    // These blobs are a few bytes long, so a reader that believed their counts would loop or
    // reserve memory for data that is not there. The size travels with the pointer because a void
    // pointer has lost the array's length.
    for (const auto& [data, size] : { std::pair<const void*, int> { manyProperties, sizeof manyProperties },
                                      { manyChildren, sizeof manyChildren },
                                      { longString, sizeof longString } })
    {
        p->setStateInformation (data, size);
        EXPECT_EQ (stateOf (*p), before);
    }

    // Children nested deeper than any real state.
    juce::MemoryOutputStream deep; // grows in steps, not by a copy per node
    // Each node announces a child, and the data ends before the last one arrives. A reader that
    // recurses per level would need 100000 nested calls and could exhaust the stack. The length 5
    // is given explicitly because the text contains zero bytes.
    for (int i = 0; i < 100000; ++i)
        deep.write ("N\0\0\1\1", 5); // type N, no properties, one child
    p->setStateInformation (deep.getData(), static_cast<int> (deep.getDataSize()));
    EXPECT_EQ (stateOf (*p), before);
}

TEST (State, TreeOfAnotherTypeBecomesTheStateAndKeepsTheValues)
{
    auto p = test::makeProcessor();
    test::setParameter (*p, "lpKnob", 5000.0f);
    const auto values = allValues (*p);

    // This tree has no parameter nodes, so there is no value to restore. The next save is still
    // expected to hold a node for each parameter, now under the new root type.
    const auto blob = blobOf (juce::ValueTree ("PARAM"));
    p->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_EQ (allValues (*p), values);
    const auto tree = treeOf (stateOf (*p));
    EXPECT_EQ (tree.getType().toString(), "PARAM");
    EXPECT_EQ (tree.getNumChildren(), numParameters);
}

TEST (State, MissingNodeKeepsItsValueAndOutOfRangeValuesClamp)
{
    auto p = test::makeProcessor();
    test::setParameter (*p, "hpKnob", 300.0f);

    auto tree = treeOf (stateOf (*p));
    tree.removeChild (tree.getChildWithProperty ("id", "hpKnob"), nullptr);
    tree.getChildWithProperty ("id", "intrimKnob").setProperty ("value", 30.0, nullptr);
    tree.getChildWithProperty ("id", "driveKnob").setProperty ("value", 0.55, nullptr);
    // Changed after the snapshot so that the outcomes differ: 123 means the value was kept, 300
    // that the saved one came back.
    test::setParameter (*p, "hpKnob", 123.0f);

    const auto blob = blobOf (tree);
    p->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_EQ (test::parameterValue (*p, "hpKnob"), 123.0f);
    EXPECT_EQ (test::parameterValue (*p, "intrimKnob"), 12.0f);
    EXPECT_EQ (test::parameterValue (*p, "driveKnob"), 0.55f);
}

TEST (State, SavingReplacesWhatTheBlockHeld)
{
    auto p = test::makeProcessor();
    const auto fresh = stateOf (*p);

    juce::MemoryBlock block;
    // The block starts out far larger than a state and filled with zeros, so appending to it, or
    // writing without shrinking it, would show in the comparison.
    block.setSize (100000, true);
    p->getStateInformation (block);
    EXPECT_EQ (block, fresh);
}

TEST (State, BlobsThatWouldNotReadBackTheSameAreRefused)
{
    auto p = test::makeProcessor();
    for (const auto& spec : parameterTable)
        test::setParameter (*p, spec.id, otherValue (spec));
    const auto before = stateOf (*p);
    const auto values = allValues (*p);

    const auto fromHex = [] (const char* hex)
    {
        juce::MemoryBlock block;
        block.loadFromHexString (hex);
        return block;
    };
    // A good blob of other values, with bytes after it.
    const auto withTail = [other = stateOf (*test::makeProcessor())] (const void* tail, size_t size)
    {
        auto block = other;
        block.append (tail, size);
        return block;
    };

    // Root properties whose names are not valid UTF-8; JUCE writes the first
    // one back without its terminator. Once with five zero bytes after the
    // tree, once without.
    const auto badNames = fromHex ("4272616b6d6f00010243757272ffff548d9980b400010102757272656e9c0000000000000000");
    auto badNamesOnly = badNames;
    badNamesOnly.setSize (badNames.getSize() - 5);

    // A parameter node whose type name does not survive.
    auto badType = before;
    // The position is searched in `before`, but the byte is changed in `badType`. The offset fits
    // both because one is a copy of the other.
    const auto* bytes = static_cast<const char*> (before.getData());
    const auto* param = std::search (bytes, bytes + before.getSize(), "PARAM", "PARAM" + 5);
    ASSERT_NE (param, bytes + before.getSize());
    // 0x80 is a UTF-8 continuation byte and is invalid without a lead byte before it. The blob
    // keeps its length, so only the name is damaged.
    static_cast<char*> (badType.getData())[param - bytes + 2] = static_cast<char> (0x80);

    const juce::MemoryBlock cases[] = { badNames, badNamesOnly, badType, withTail ("", 1), withTail ("\0\0\0\0JUCE", 8) };
    for (const auto& blob : cases)
    {
        // Shows that JUCE's own reader accepts the blob, so a refusal below must come from the
        // processor's stricter check.
        ASSERT_TRUE (treeOf (blob).isValid()) << "JUCE alone would take it";
        p->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_TRUE (stateOf (*p) == before) << blob.getSize() << " bytes";
        EXPECT_EQ (allValues (*p), values) << blob.getSize() << " bytes";
        // Restores the starting state, so that one wrongly accepted blob does not make the later
        // cases fail too.
        p->setStateInformation (before.getData(), static_cast<int> (before.getSize()));
    }
}
