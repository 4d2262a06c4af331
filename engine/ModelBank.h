#pragma once

#include "LstmModel.h"

namespace brakmora
{

/** Model sets (training rates 44.1, 48, 88.2, 96 and 192 kHz) times "Boost" steps. */
constexpr int numModelSets = 5;
constexpr int numBoostSteps = 5;
constexpr int modelBankSize = numModelSets * numBoostSteps;

/** Bank index of a model set and a "Boost" step (0 to 4 each). */
constexpr int bankIndex (int set, int step) noexcept { return numBoostSteps * set + step; }

/** Name of the embedded model file at a bank index, e.g. "Mordu_3_88_json" for 12. */
const char* modelResourceName (int index) noexcept;

/** Fills both banks from the 25 embedded model files, each file parsed once per
    bank. Errors from LstmModel::load pass through: they mean defective build data.
*/
void loadModelBanks (LstmModel (&leftModels)[modelBankSize], LstmModel (&rightModels)[modelBankSize]);

} // namespace brakmora
