#pragma once

// Loads a VST3 bundle through JUCE's own VST3 hosting, the way a DAW does.
// Shared by the render tool and the host-side tests; neither links any of the
// plug-in's code.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brakmora::hosting
{

/** The bundle the build installs: ~/.vst3/Brakmora.vst3. */
juce::File installedBundle();

/** Every plug-in type the bundle declares. */
juce::OwnedArray<juce::PluginDescription> describe (const juce::File& bundle);

/** A new instance of the bundle's first plug-in type, or null with the reason. */
std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                 juce::String& error);

/** The parameter whose label is the given text; our plug-in labels every
    parameter with its id ("driveKnob", ...). Null when there is none.
*/
juce::AudioProcessorParameter* findByLabel (juce::AudioPluginInstance& plugin, const juce::String& label);

/** Sets a parameter from a value in its own units, through the plug-in's own
    text conversion, and tells the plug-in as a host's automation would.
*/
void setFromText (juce::AudioProcessorParameter& parameter, const juce::String& text);

} // namespace brakmora::hosting
