/*
 * Loads one channel's model from JSON and runs it block by block. The declared input size decides
 * which network load fills and which one reset clears, while the process overloads use network1 or
 * network2 by signature alone, so the caller must pick the overload that fits the loaded file. The
 * two-input path also carries the last parameter from block to block.
 */
#include "LstmModel.h"
#include "ModelFileError.h"
#include "ModelLoader.h"
#include "StepKernels.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <limits>
#include <string>

namespace brakmora
{

namespace
{
    /** "/model_data/input_size" as an integer: fractions truncate, booleans give 1 and 0. */
    int32_t readInputSize (const nlohmann::json& document)
    {
        const auto& value = document.at (nlohmann::json::json_pointer ("/model_data/input_size"));

        if (value.is_number_float())
        {
            // The limits lie one beyond the int32 range because truncation brings 2147483647.5
            // back inside it. NaN fails both comparisons and so throws too.
            const auto v = value.get<double>();
            // Out of range (or NaN) would make the conversion undefined.
            if (! (v > static_cast<double> (std::numeric_limits<int32_t>::min()) - 1.0
                   && v < static_cast<double> (std::numeric_limits<int32_t>::max()) + 1.0))
                throw ModelFileError ("\"model_data/input_size\" is out of range");
            return static_cast<int32_t> (v);
        }

        // The library's is_number_integer is also true for unsigned values, which have their own
        // branch below.
        if (value.is_number_integer() && ! value.is_number_unsigned())
        {
            const auto v = value.get<int64_t>();
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                throw ModelFileError ("\"model_data/input_size\" is out of range");
            return static_cast<int32_t> (v);
        }

        if (value.is_number_unsigned())
        {
            const auto v = value.get<uint64_t>();
            // Without this check 4294967297 would narrow to 1 and select network1.
            if (v > static_cast<uint64_t> (std::numeric_limits<int32_t>::max()))
                throw ModelFileError ("\"model_data/input_size\" is out of range");
            return static_cast<int32_t> (v);
        }

        return value.get<int32_t>(); // booleans convert; strings, arrays, objects and null throw
    }

    template <int N>
    void loadNetwork (const nlohmann::json& document, LstmNetwork<N>& network)
    {
        const auto& stateDict = document.at ("state_dict");
        applyLstmStateDict (stateDict, "rec.", network.lstm);
        applyDenseStateDict (stateDict, "lin.", network.dense);
    }

    // The second inputs of a two-input block are ramped into a buffer of this
    // many samples at a time.
    constexpr int rampChunk = 256;
} // namespace

void LstmModel::load (const juce::MemoryBlock& modelFile)
{
    const auto document = nlohmann::json::parse (static_cast<const char*> (modelFile.getData()),
                                                 static_cast<const char*> (modelFile.getData()) + modelFile.getSize());

    // Stored before any weights are read, so a failure further on leaves the new size with a
    // partly filled network.
    inputSize = readInputSize (document);

    switch (inputSize)
    {
        case 1: loadNetwork (document, network1); break;
        case 2: loadNetwork (document, network2); break;
        case 3: loadNetwork (document, network3); break;
        default: break; // no weights: the network output stays 0
    }
}

void LstmModel::reset() noexcept
{
    // previousParam is kept, so the next two-input block still ramps from the last value.
    if (inputSize == 1)
        network1.lstm.clearState();
    else
        network2.lstm.clearState();
}

void LstmModel::process (const float* input, float* output, int numSamples) noexcept
{
    processBlock (network1, input, output, numSamples);
}

void LstmModel::process (const float* input, float param, float* output, int numSamples) noexcept
{
    // An empty block would divide by zero below. It still takes over param, so a following block
    // with the same value does not ramp.
    if (numSamples <= 0)
    {
        previousParam = param;
        return;
    }

    if (param == previousParam)
    {
        paramChanged = false;
    }
    else
    {
        // Going from 0 to 1 over 512 samples gives a step of 1/512: the first sample gets 1/512
        // and the last gets 1.
        paramStep = (param - previousParam) / static_cast<float> (numSamples);
        paramChanged = true;
    }

    float second[rampChunk];

    for (int start = 0; start < numSamples; start += rampChunk)
    {
        const int count = std::min (rampChunk, numSamples - start);

        // The position counts from the start of the whole block, so the second chunk goes on at
        // step 257. Multiplying instead of accumulating keeps rounding errors from adding up.
        for (int i = 0; i < count; ++i)
            second[i] = paramChanged ? previousParam + static_cast<float> (start + i + 1) * paramStep : param;

        processBlock (network2, input + start, second, output + start, count);
    }

    // Stores the exact target, not the last ramp value, so rounding cannot make an unchanged param
    // look changed next time.
    previousParam = param;
}

} // namespace brakmora
