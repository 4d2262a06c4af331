/*
 * Pure lookups that turn the sample rate and mode into a model set, and the boost value into a
 * valid step index.
 */
#include "ModelSetRules.h"
#include "engine/ModelBank.h"

namespace brakmora
{

std::optional<ModelSetChoice> chooseModelSet (double sampleRate, bool ultraMode) noexcept
{
    struct Row
    {
        double rate;
        int ultraSet, plainSet, order;
    };

    static constexpr Row table[] = {
        { 44100.0, 0, 3, 1 }, { 48000.0, 1, 3, 1 },  { 88200.0, 2, 3, 0 },
        { 96000.0, 3, 3, 0 }, { 176400.0, 4, 4, 0 }, { 192000.0, 4, 4, 0 },
    };

    // Rates must match exactly: 48000 gives set 1 in ultra mode, otherwise 3, while 48001 gives
    // nullopt.
    for (const auto& row : table)
        if (sampleRate == row.rate)
            return ModelSetChoice { ultraMode ? row.ultraSet : row.plainSet, row.order };

    return std::nullopt;
}

int boostStepOf (float boostValue) noexcept
{
    constexpr float lastStep = static_cast<float> (numBoostSteps - 1);

    if (! (boostValue > 0.0f)) // NaN too
        return 0;

    // Comparing before the cast keeps huge values and infinity out of the int conversion, which
    // would be undefined.
    return boostValue < lastStep ? static_cast<int> (boostValue) : numBoostSteps - 1;
}

} // namespace brakmora
