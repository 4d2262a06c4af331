#pragma once

#include <string>

namespace brakmora::test
{

/** Points HOME and the XDG folders at a new empty temporary folder (created
    once per process) and returns its path. Call before JUCE starts.
*/
const std::string& useFreshHome();

/** Deletes the folder that useFreshHome made, with everything in it. */
void removeFreshHome();

} // namespace brakmora::test
