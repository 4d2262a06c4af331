#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brakmora
{

/** Readies a tree read from a state blob for the parameter state: every
    parameter that the tree has no node for, or whose node's "value" is not a
    finite number (NaN, an infinity, or a text that reads as one), gets its
    current value in the tree, so it keeps that value when the tree becomes
    the state. JUCE's parameter state would otherwise reset a missing
    parameter to its default and pass a NaN on to the parameter.

    Nodes are matched as JUCE's parameter state matches them: any child of
    the root whose "id" names the parameter.
*/
void keepValuesTheTreeDoesNotGive (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state);

} // namespace brakmora
