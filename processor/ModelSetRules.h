#pragma once

#include <optional>

namespace brakmora
{

/** What a sample rate and "Ultra Mode" choose. */
struct ModelSetChoice
{
    int set;               // 0 to 4: models trained at 44.1, 48, 88.2, 96, 192 kHz
    int oversamplingOrder; // 1: one 2x stage, 0: none
};

/** The supported rates (compared exactly) and their model sets: with "Ultra
    Mode" on the set trained at the host rate, otherwise the 96 kHz set, run
    twice oversampled at 44.1 and 48 kHz (the 192 kHz set at 176.4 and 192 kHz).
    Any other rate chooses nothing. Preparation and the per-block choice both
    use this table, so a "Boost" change never swaps the set that preparation
    chose.
*/
std::optional<ModelSetChoice> chooseModelSet (double sampleRate, bool ultraMode) noexcept;

/** The "Boost" step, 0 to 4, of a raw "Boost" value, truncated toward zero.
    The value is held to the steps before it becomes an integer, so no value
    (NaN included) can form a bank or table index outside its array.
*/
int boostStepOf (float boostValue) noexcept;

} // namespace brakmora
