#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace brakmora::render
{

/** A short stereo phrase of plucked strings (Karplus-Strong): a riff of power
    chords and single notes at realistic guitar levels (peaks around 0.5).
*/
juce::AudioBuffer<float> makeDemoPhrase (double sampleRate);

} // namespace brakmora::render
