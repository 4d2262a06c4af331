#pragma once

#include <cstddef>

namespace brakmora
{

/** True when the bytes hold one complete tree in JUCE's binary ValueTree
    format whose every count and size fits inside the data.

    JUCE's reader trusts the counts it reads: a damaged blob can make it
    reserve gigabytes, loop for seconds or recurse without end, or hand back
    a tree that is only the first part of the saved one. Checked first, such a
    blob is refused whole and the state stays as it was.
*/
bool isWellFormedStateBlob (const void* data, std::size_t size) noexcept;

} // namespace brakmora
