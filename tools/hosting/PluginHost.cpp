/*
 * Loads the installed VST3 plug-in and sets its parameters: load takes a bundle, such as the one
 * installedBundle names, lets describe list its types and creates an instance of the first.
 * Parameters of that instance are then looked up by label and set from text.
 */
#include "PluginHost.h"

namespace brakmora::hosting
{

juce::File installedBundle()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Brakmora.vst3");
}

juce::OwnedArray<juce::PluginDescription> describe (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                 juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return {};
    }

    const auto types = describe (bundle);
    // getFirst returns null on an empty array, so this check must precede the dereference below.
    if (types.isEmpty())
    {
        error = "no VST3 plug-in type in " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}

// The label in JUCE is the parameter's unit text, not its name; the first exact match wins.
juce::AudioProcessorParameter* findByLabel (juce::AudioPluginInstance& plugin, const juce::String& label)
{
    for (auto* p : plugin.getParameters())
        if (p->getLabel() == label)
            return p;
    return nullptr;
}

// getValueForText yields the normalised 0 to 1 value that setValueNotifyingHost expects.
void setFromText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    parameter.setValueNotifyingHost (parameter.getValueForText (text));
}

} // namespace brakmora::hosting
