#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace brakmora
{

/** True when the bytes hold exactly one complete tree in JUCE's binary
    ValueTree format, nothing after it, with every count and size inside the
    data.

    JUCE's reader trusts the counts it reads: a damaged blob can make it
    reserve gigabytes, loop for seconds or recurse without end, or hand back
    a tree that is only the first part of the saved one. Checked first, such a
    blob is refused whole and the state stays as it was.
*/
bool isWellFormedStateBlob (const void* data, std::size_t size) noexcept;

/** True when the tree, written with ValueTree::writeToStream and read back,
    gives the same tree: the same names and structure and values that save to
    the same bytes.

    A tree read from a well-formed blob can still fail this: JUCE writes a
    type or property name that is not valid UTF-8 with the length of its
    re-encoded text, not of its bytes, so the next saved blob reads back as
    another tree (typically one without the parameters). Such a state is
    refused rather than lost at the next save.
*/
bool survivesItsOwnSave (const juce::ValueTree& tree);

} // namespace brakmora
