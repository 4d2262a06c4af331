#include "ModelSetRules.h"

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

    for (const auto& row : table)
        if (sampleRate == row.rate)
            return ModelSetChoice { ultraMode ? row.ultraSet : row.plainSet, row.order };

    return std::nullopt;
}

} // namespace brakmora
