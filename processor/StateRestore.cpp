/*
 * Mends a loaded state tree in place: for each table row it searches the root's children, replaces
 * values that are not finite and appends a node if none names the parameter. The replacements are
 * the live values, so this has to run before the tree becomes the state.
 */
#include "StateRestore.h"
#include "ParameterTable.h"

#include <cmath>

namespace brakmora
{

void keepValuesTheTreeDoesNotGive (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
{
    const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (const auto& spec : parameterTable)
    {
        const float current = state.getRawParameterValue (spec.id)->load();
        bool mentioned = false;

        // The search goes on after a match, so duplicate nodes are mended too.
        for (auto child : tree)
        {
            if (child.getProperty (idProperty).toString() != spec.id)
                continue;

            mentioned = true;

            // The parameter state reads the value as a float through a double.
            if (child.hasProperty (valueProperty) && ! std::isfinite (static_cast<double> (child.getProperty (valueProperty))))
                child.setProperty (valueProperty, current, nullptr);
        }

        if (! mentioned)
        {
            juce::ValueTree node ("PARAM");
            node.setProperty (idProperty, spec.id, nullptr);
            node.setProperty (valueProperty, current, nullptr);
            tree.appendChild (node, nullptr);
        }
    }
}

} // namespace brakmora
