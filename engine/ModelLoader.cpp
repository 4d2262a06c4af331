/*
 * Turns the arrays of a model file's state dictionary into the fixed arrays of a layer. Each array
 * is read into vectors and checked for size first; the copy loops then index without bounds checks
 * and rely on that. LSTM matrices are transposed on the way, because the file has one row per gate
 * unit while the layer keeps the unit as its innermost index.
 */
#include "ModelLoader.h"
#include "ModelFileError.h"

namespace brakmora
{

namespace
{
    constexpr size_t numFileRows = numGates * hiddenSize;

    std::string quoted (const std::string& key) { return "\"" + key + "\""; }

    /** Reads a rectangular matrix of at least minRows x minColumns. */
    Matrix readMatrix (const nlohmann::json& stateDict, const std::string& key, size_t minRows, size_t minColumns)
    {
        auto m = stateDict.at (key).get<Matrix>();

        // Must come first: front() below is undefined on an empty matrix, and the callers ask for
        // at least one row.
        if (m.size() < minRows)
            throw ModelFileError (quoted (key) + " has " + std::to_string (m.size()) + " rows, "
                                  + std::to_string (minRows) + " needed");

        for (size_t i = 0; i < m.size(); ++i)
        {
            if (m[i].size() != m.front().size())
                throw ModelFileError (quoted (key) + " row " + std::to_string (i) + " has " + std::to_string (m[i].size())
                                      + " values where row 0 has " + std::to_string (m.front().size()));
        }

        // All rows have equal length by now, so testing the first covers them all.
        if (m.front().size() < minColumns)
            throw ModelFileError (quoted (key) + " rows have " + std::to_string (m.front().size()) + " values, "
                                  + std::to_string (minColumns) + " needed");
        return m;
    }

    std::vector<float> readVector (const nlohmann::json& stateDict, const std::string& key, size_t minSize)
    {
        auto v = stateDict.at (key).get<std::vector<float>>();

        if (v.size() < minSize)
            throw ModelFileError (quoted (key) + " has " + std::to_string (v.size()) + " values, "
                                  + std::to_string (minSize) + " needed");
        return v;
    }
} // namespace

// A 160 x 2 matrix becomes 2 x 160, with m[45][1] landing in t[1][45]. An empty matrix gives an
// empty result.
Matrix transposeMatrix (const Matrix& m)
{
    const size_t columns = m.empty() ? 0 : m.front().size();
    Matrix t (columns, std::vector<float> (m.size()));

    for (size_t i = 0; i < m.size(); ++i)
    {
        // Checked before the inner loop, which would read past the end of a shorter row.
        if (m[i].size() != columns)
            throw ModelFileError ("matrix row " + std::to_string (i) + " differs in length from row 0");

        for (size_t j = 0; j < columns; ++j)
            t[j][i] = m[i][j];
    }

    return t;
}

template <int N>
void applyLstmStateDict (const nlohmann::json& stateDict, const std::string& prefix, LstmLayer<N>& layer)
{
    layer.setInputWeights (transposeMatrix (readMatrix (stateDict, prefix + "weight_ih_l0", numFileRows, N)));

    const auto recurrent = transposeMatrix (readMatrix (stateDict, prefix + "weight_hh_l0", numFileRows, hiddenSize));

    // After the transpose, row k holds the weights from hidden value k to every file row. Gate 2,
    // unit 0 takes column 40 * 3 + 0 = 120.
    for (int gate = 0; gate < numGates; ++gate)
        for (int k = 0; k < hiddenSize; ++k)
            for (int u = 0; u < hiddenSize; ++u)
                layer.recurrentWeights[gate][k][u] = recurrent[static_cast<size_t> (k)][static_cast<size_t> (fileRowOf (gate, u))];

    // Both vectors are read before the loop, so an error in either leaves layer.bias unchanged.
    const auto biasIh = readVector (stateDict, prefix + "bias_ih_l0", numFileRows);
    const auto biasHh = readVector (stateDict, prefix + "bias_hh_l0", numFileRows);

    for (int gate = 0; gate < numGates; ++gate)
    {
        for (int u = 0; u < hiddenSize; ++u)
        {
            const auto row = static_cast<size_t> (fileRowOf (gate, u));
            // Neither bias is scaled by an input, so one stored sum does the work of two additions
            // per step.
            layer.bias[gate][u] = biasIh[row] + biasHh[row];
        }
    }
}

void applyDenseStateDict (const nlohmann::json& stateDict, const std::string& prefix, DenseLayer& dense)
{
    const auto weights = readMatrix (stateDict, prefix + "weight", 1, hiddenSize);

    for (int u = 0; u < hiddenSize; ++u)
        dense.weights[u] = weights.front()[static_cast<size_t> (u)];

    // The minimum of 1 makes front() valid, and the float is copied before the temporary vector is
    // destroyed.
    dense.bias = readVector (stateDict, prefix + "bias", 1).front();
}

// The template body is visible only in this source file, so each input count used elsewhere needs
// an instantiation here to link.
template void applyLstmStateDict<1> (const nlohmann::json&, const std::string&, LstmLayer<1>&);
template void applyLstmStateDict<2> (const nlohmann::json&, const std::string&, LstmLayer<2>&);
template void applyLstmStateDict<3> (const nlohmann::json&, const std::string&, LstmLayer<3>&);

} // namespace brakmora
