#include "LstmModel.h"
#include "ModelFileError.h"
#include "ModelLoader.h"
#include "StepKernels.h"

#include <juce_core/juce_core.h>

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
            const auto v = value.get<double>();
            // Out of range (or NaN) would make the conversion undefined.
            if (! (v > static_cast<double> (std::numeric_limits<int32_t>::min()) - 1.0
                   && v < static_cast<double> (std::numeric_limits<int32_t>::max()) + 1.0))
                throw ModelFileError ("\"model_data/input_size\" is out of range");
            return static_cast<int32_t> (v);
        }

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

    template <int N>
    inline float evaluate (LstmNetwork<N>& network) noexcept
    {
        network.lstm.step (network.input);
        return network.dense.forward (network.lstm.hiddenState);
    }
} // namespace

void LstmModel::load (const juce::MemoryBlock& modelFile)
{
    const auto document = nlohmann::json::parse (static_cast<const char*> (modelFile.getData()),
                                                 static_cast<const char*> (modelFile.getData()) + modelFile.getSize());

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
    if (inputSize == 1)
        network1.lstm.clearState();
    else
        network2.lstm.clearState();
}

void LstmModel::process (const float* input, float* output, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = input[i];
        network1.input[0] = network1.input[1] = network1.input[2] = network1.input[3] = x;
        output[i] = evaluate (network1) + x;
    }
}

void LstmModel::process (const float* input, float param, float* output, int numSamples) noexcept
{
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
        paramStep = (param - previousParam) / static_cast<float> (numSamples);
        paramChanged = true;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = input[i];
        const float p = paramChanged ? previousParam + static_cast<float> (i + 1) * paramStep : param;
        network2.input[0] = x;
        network2.input[1] = p;
        network2.input[2] = 0.0f;
        network2.input[3] = 0.0f;
        output[i] = evaluate (network2) + x;
    }

    previousParam = param;
}

} // namespace brakmora
