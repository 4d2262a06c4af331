#pragma once

#include <juce_core/juce_core.h>

/** Writes a preset file so that a failed save never loses the old one.

    The bytes go to a hidden sibling of the target first, which replaces the
    target only once all of it is written, and then carries the permission
    bits of the file it replaces. A folder in the target's place, or a target
    that exists and cannot be written (read-only, no permission), is left as
    it is. The sibling does not carry the preset extension, so a leftover is
    never listed.
*/
class PresetFileWriter
{
public:
    /** Writes bytes into target. On failure the target is as it was, no
        temporary file is left, and the result says why in words for the user.
    */
    static juce::Result write (const juce::File& target, const juce::MemoryBlock& bytes);
};
