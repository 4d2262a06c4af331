#pragma once

#include "LstmLayer.h"

#include <cstdint>

namespace juce
{
class MemoryBlock;
}

namespace brakmora
{

/** The neural model of one audio channel: one network per input count, the
    input count its model file declares, and the ramp of the second input.
    output = network output + input sample (skip connection).

    A plain fixed-size value (about 85 kB): it owns no heap memory, and
    process and reset allocate nothing and take no lock.
*/
struct LstmModel
{
    int32_t inputSize = 1;     // as the model file declares it, whatever its value
    float previousParam = 0;   // second input at the end of the last two-input block
    float paramStep = 0;       // per-sample increment of the current ramp
    bool paramChanged = false; // the current two-input block ramps
    LstmNetwork<1> network1 {};
    LstmNetwork<2> network2 {};
    LstmNetwork<3> network3 {};

    /** Parses one model file and fills the network its input size selects.
        Invalid JSON, missing keys and wrong types raise the JSON library's
        exception; arrays too short or ragged raise ModelFileError. An input
        size outside 1 to 3 reads no weights.
    */
    void load (const juce::MemoryBlock& modelFile);

    /** Clears the running state of the network that inputSize selects
        (network1 for 1, network2 for anything else).
    */
    void reset() noexcept;

    /** Runs network1 over a block; output may equal input. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Runs network2 over a block with param as second input, ramped linearly
        from the previous block's value when it changed; output may equal input.
    */
    void process (const float* input, float param, float* output, int numSamples) noexcept;
};

} // namespace brakmora
