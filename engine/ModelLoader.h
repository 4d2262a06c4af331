#pragma once

#include "LstmLayer.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brakmora
{

using Matrix = std::vector<std::vector<float>>;

/** Returns the transpose of m; the column count comes from the first row.
    Throws ModelFileError when a later row is shorter or longer than the first.
*/
Matrix transposeMatrix (const Matrix& m);

/** Writes input weights, recurrent weights and summed biases of a layer from a
    model file's "state_dict" (keys prefix + "weight_ih_l0", "weight_hh_l0",
    "bias_ih_l0", "bias_hh_l0"). Missing keys and wrong types raise the JSON
    library's exception; arrays too short or ragged raise ModelFileError naming
    the key. Keys are read and written one after another, so an error leaves the
    earlier keys written.
*/
template <int N>
void applyLstmStateDict (const nlohmann::json& stateDict, const std::string& prefix, LstmLayer<N>& layer);

/** Writes the dense weights (prefix + "weight", first row) and then the bias
    (prefix + "bias", first element).
*/
void applyDenseStateDict (const nlohmann::json& stateDict, const std::string& prefix, DenseLayer& dense);

} // namespace brakmora
