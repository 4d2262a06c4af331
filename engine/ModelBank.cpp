/*
 * Copies the embedded model files into memory and parses each into the left and right banks. A
 * name's position in the table is its bank index. All resources are fetched before the first
 * parse, so a missing one throws while both banks are still untouched.
 */
#include "ModelBank.h"
#include "ModelFileError.h"

#include <ModelData.h>
#include <juce_core/juce_core.h>

namespace brakmora
{

namespace
{
    // One row per model set, one column per step: set 2, step 1 is index 5 * 2 + 1 = 11,
    // "Mordu_2_88_json".
    constexpr const char* resourceNames[modelBankSize] = {
        "Mordu_1_44_json",  "Mordu_2_44_json",  "Mordu_3_44_json",  "Mordu_4_44_json",  "Mordu_5_44_json",
        "Mordu_1_48_json",  "Mordu_2_48_json",  "Mordu_3_48_json",  "Mordu_4_48_json",  "Mordu_5_48_json",
        "Mordu_1_88_json",  "Mordu_2_88_json",  "Mordu_3_88_json",  "Mordu_4_88_json",  "Mordu_5_88_json",
        "Mordu_1_96_json",  "Mordu_2_96_json",  "Mordu_3_96_json",  "Mordu_4_96_json",  "Mordu_5_96_json",
        "Mordu_1_192_json", "Mordu_2_192_json", "Mordu_3_192_json", "Mordu_4_192_json", "Mordu_5_192_json",
    };
} // namespace

const char* modelResourceName (int index) noexcept
{
    return index >= 0 && index < modelBankSize ? resourceNames[index] : nullptr;
}

void loadModelBanks (LstmModel (&leftModels)[modelBankSize], LstmModel (&rightModels)[modelBankSize])
{
    juce::MemoryBlock files[modelBankSize];

    for (int k = 0; k < modelBankSize; ++k)
    {
        int size = 0;
        const auto* data = ModelData::getNamedResource (resourceNames[k], size);

        if (data == nullptr)
            throw ModelFileError (std::string ("missing embedded resource ") + resourceNames[k]);

        files[k].replaceAll (data, static_cast<size_t> (size));
    }

    for (int k = 0; k < modelBankSize; ++k)
    {
        // A failure here leaves the entries before k loaded in both banks.
        leftModels[k].load (files[k]);
        rightModels[k].load (files[k]);
    }
}

} // namespace brakmora
