#pragma once

#include <stdexcept>
#include <string>

namespace brakmora
{

/** A model file whose arrays are too short or ragged to fill a network.
    The message names the offending key.
*/
class ModelFileError : public std::runtime_error
{
public:
    explicit ModelFileError (const std::string& message) : std::runtime_error ("model file: " + message) {}
};

} // namespace brakmora
