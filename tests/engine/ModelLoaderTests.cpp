/*
 * Checks how a model file's JSON arrays end up in the engine's networks and how unusable files are
 * refused. Most tests build a file whose numbers encode their own position, change one thing, load
 * it and look at the resulting arrays or the exception. Two kinds of error are kept apart: the
 * JSON library's exception for broken text, missing members and wrong types, and ModelFileError
 * for arrays of the wrong shape or an input size that does not fit an int.
 */
#include "TestNetworks.h"
#include "engine/LstmModel.h"
#include "engine/ModelFileError.h"
#include "engine/ModelLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace brakmora;

namespace
{
/** Every number tells where it came from: key, row and column. */
float tagged (const std::string& key, int row, int column)
{
    const float keyTag = key == "rec.weight_ih_l0" ? 0.1f
                       : key == "rec.weight_hh_l0" ? 0.2f
                       : key == "rec.bias_ih_l0"   ? 0.3f
                       : key == "rec.bias_hh_l0"   ? 0.4f
                       : key == "lin.weight"       ? 0.5f
                                                   : 0.6f;
    // For example, rec.weight_hh_l0 at row 45, column 7 gives 0.2 + 0.045 + 0.00007 = 0.24507.
    // Columns up to 39 add at most 0.00039, less than the 0.001 of one row, so positions within an
    // array stay distinct.
    return keyTag + static_cast<float> (row) * 0.001f + static_cast<float> (column) * 0.00001f;
}

template <typename T>
bool allZero (const T& value)
{
    // Looks at the bytes, so -0.0f does not count as zero, because its sign bit is set. An array
    // passed by reference keeps its full size in T, which makes the loop cover all its elements.
    const auto* bytes = reinterpret_cast<const unsigned char*> (&value);
    for (size_t i = 0; i < sizeof (T); ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Exceptions from load pass through to the caller, so tests can wrap this call in EXPECT_THROW.
std::unique_ptr<LstmModel> loaded (const nlohmann::json& file)
{
    auto model = std::make_unique<LstmModel>();
    model->load (test::toBlock (file));
    return model;
}

/** Shortens a JSON array to its first n elements. */
void keep (nlohmann::json& array, size_t n)
{
    // Removing from the end leaves the indices of the remaining elements as they were. An array
    // that already has n elements or fewer is not changed.
    while (array.size() > n)
        array.erase (array.size() - 1);
}

// Pairs the engine's index of a gate with its place in the file, because the two orders need not
// agree.
struct FileGate
{
    Gate gate;
    int block; // row block of the file: input, forget, candidate, output
};

constexpr FileGate gateBlocks[] = { { inputGate, 0 }, { forgetGate, 1 }, { candidateGate, 2 }, { outputGate, 3 } };
} // namespace

TEST (ModelLoader, OneInputFileFillsOneInputNetworkInLayerGateOrder)
{
    const auto model = loaded (test::makeModelFile (1, 1, tagged));
    const auto& layer = model->network1.lstm;

    EXPECT_EQ (model->inputSize, 1);

    for (const auto& [gate, block] : gateBlocks)
    {
        for (int u = 0; u < hiddenSize; ++u)
        {
            // Each gate owns 40 consecutive rows: unit 5 of the forget gate, block 1, is row 45,
            // and the output gate ends at row 159.
            const int row = 40 * block + u;
            EXPECT_EQ (layer.inputWeights[gate][0][u], tagged ("rec.weight_ih_l0", row, 0));
            // The file holds two bias arrays, and the layer keeps their sum as one. The weights
            // swap their last two indices: the file has the unit's row first, the layer has the
            // unit last.
            EXPECT_EQ (layer.bias[gate][u], tagged ("rec.bias_ih_l0", row, 0) + tagged ("rec.bias_hh_l0", row, 0));
            for (int k = 0; k < hiddenSize; ++k)
                ASSERT_EQ (layer.recurrentWeights[gate][k][u], tagged ("rec.weight_hh_l0", row, k)) << gate << " " << u << " " << k;
        }
    }

    for (int u = 0; u < hiddenSize; ++u)
        EXPECT_EQ (model->network1.dense.weights[u], tagged ("lin.weight", 0, u));
    EXPECT_EQ (model->network1.dense.bias, tagged ("lin.bias", 0, 0));

    EXPECT_TRUE (allZero (model->network2));
    EXPECT_TRUE (allZero (model->network3));
    EXPECT_TRUE (allZero (layer.hiddenState));
    EXPECT_TRUE (allZero (layer.cellState));
}

TEST (ModelLoader, InputSizeSelectsTheNetworkAndItsColumns)
{
    for (int n : { 2, 3 })
    {
        const auto model = loaded (test::makeModelFile (n, n, tagged));
        EXPECT_EQ (model->inputSize, n);
        EXPECT_TRUE (allZero (model->network1));

        // Generic because the networks for two and three inputs are different types. The forget
        // gate is checked, hence rows from 40 on, and the network that was not selected must stay
        // zero.
        const auto check = [&] (const auto& layer, const auto& otherNetwork)
        {
            EXPECT_TRUE (allZero (otherNetwork));
            for (int col = 0; col < n; ++col)
                for (int u = 0; u < hiddenSize; ++u)
                    EXPECT_EQ (layer.inputWeights[forgetGate][col][u], tagged ("rec.weight_ih_l0", 40 + u, col));
        };

        if (n == 2)
            check (model->network2.lstm, model->network3);
        else
            check (model->network3.lstm, model->network2);
    }
}

TEST (ModelLoader, InputSizeOutsideOneToThreeReadsNoWeights)
{
    for (int v : { 0, 4, -1, 1000 })
    {
        auto file = test::makeModelFile (1, 1, tagged);
        file["model_data"]["input_size"] = v;
        const auto model = loaded (file);
        EXPECT_EQ (model->inputSize, v);
        EXPECT_TRUE (allZero (model->network1));

        // With the weights gone the load still succeeds, which shows that they are not looked up
        // for such a size. The size itself is stored unchanged.
        file.erase ("state_dict");
        EXPECT_EQ (loaded (file)->inputSize, v);
    }
}

TEST (ModelLoader, InputSizeConversions)
{
    // Fractions are cut towards zero, so 1.7 becomes 1 and -1.9 becomes -1, and booleans count as
    // 1 and 0.
    const std::pair<nlohmann::json, int> cases[] = { { 1.7, 1 }, { -1.9, -1 }, { true, 1 }, { false, 0 }, { 2.0, 2 } };
    for (const auto& [value, expected] : cases)
    {
        auto file = test::makeModelFile (1, 2, tagged);
        file["model_data"]["input_size"] = value;
        EXPECT_EQ (loaded (file)->inputSize, expected) << value;
    }
}

TEST (ModelLoader, HeaderMembersOtherThanInputSizeChangeNothing)
{
    const auto plain = loaded (test::makeModelFile (1, 1, tagged));
    auto file = test::makeModelFile (1, 1, tagged);
    file["model_data"]["skip"] = 0;
    file["model_data"]["bias_fl"] = false;
    // The layer keeps its 40 units whatever this says; a loader that followed it would fill fewer
    // weights and fail the comparison.
    file["model_data"]["hidden_size"] = 12;
    const auto changed = loaded (file);
    EXPECT_EQ (std::memcmp (&plain->network1, &changed->network1, sizeof plain->network1), 0);
}

TEST (ModelLoader, LongerArraysReadOnlyTheirLeadingElements)
{
    const auto plain = loaded (test::makeModelFile (1, 1, tagged));
    auto file = test::makeModelFile (1, 1, tagged);
    auto& sd = file["state_dict"];
    // Every row grows by the same amount, because rows of unequal length are rejected as ragged.
    for (auto& row : sd["rec.weight_ih_l0"])
        row.push_back (9.0f);
    for (auto& row : sd["rec.weight_hh_l0"])
        row.push_back (9.0f);
    // The copied row has already been lengthened, so it matches the others and the matrix stays
    // rectangular.
    sd["rec.weight_hh_l0"].push_back (sd["rec.weight_hh_l0"][0]);
    sd["rec.bias_ih_l0"].push_back (9.0f);
    sd["lin.weight"].push_back (sd["lin.weight"][0]);
    sd["lin.bias"].push_back (9.0f);

    const auto longer = loaded (file);
    EXPECT_EQ (std::memcmp (&plain->network1, &longer->network1, sizeof plain->network1), 0);
}

TEST (ModelLoader, MissingDenseBiasRaisesAfterTheLayerIsWritten)
{
    auto file = test::makeModelFile (1, 1, tagged);
    // The dense bias is read last, so by the time its absence raises, the input size, the layer
    // and the dense weights are in place. A load that throws therefore leaves a partly filled
    // model behind, not the previous one.
    file["state_dict"].erase ("lin.bias");

    auto model = std::make_unique<LstmModel>();
    EXPECT_THROW (model->load (test::toBlock (file)), nlohmann::json::exception);
    EXPECT_EQ (model->inputSize, 1);
    EXPECT_EQ (model->network1.lstm.inputWeights[inputGate][0][0], tagged ("rec.weight_ih_l0", 0, 0));
    EXPECT_EQ (model->network1.dense.weights[39], tagged ("lin.weight", 0, 39));
    EXPECT_EQ (model->network1.dense.bias, 0.0f);
}

TEST (ModelLoader, MalformedDocumentsRaiseTheJsonLibrarysException)
{
    const auto good = test::makeModelFile (1, 1, tagged).dump();
    // The first four are not valid JSON for the library's default parser, which accepts neither
    // trailing text nor comments. The others parse, but a member is missing or has the wrong type.
    const std::string texts[] = {
        "",
        "{",
        good + " x",
        "// comment\n" + good,
        R"({"model_data": {"input_size": "1"}})",
        R"({"model_data": {"input_size": null}})",
        R"({"model_data": {"input_size": [1]}})",
        R"({"model_data": 5})",
        R"({"state_dict": {}})",
        R"({"model_data": {"input_size": 1}})",
        R"({"model_data": {"input_size": 1}, "state_dict": []})",
    };

    for (const auto& text : texts)
    {
        auto model = std::make_unique<LstmModel>();
        // The label is cut to 60 characters because two of the texts contain a whole model file.
        EXPECT_THROW (model->load (test::toBlock (text)), nlohmann::json::exception) << text.substr (0, 60);
    }

    auto wrongType = test::makeModelFile (1, 1, tagged);
    wrongType["state_dict"]["rec.weight_hh_l0"][3][7] = "0.5";
    EXPECT_THROW (loaded (wrongType), nlohmann::json::exception);
}

TEST (ModelLoader, InputSizeBeyondAnIntegerIsRejected)
{
    // The last value fits the library's 64-bit integer but not an int; cut to 32 bits it would
    // become 0 and pass as a size. Converting 1e20 to int is undefined in C++, so the range has to
    // be checked before the conversion.
    for (const nlohmann::json& v : { nlohmann::json (1e20), nlohmann::json (-1e20), nlohmann::json (int64_t { 1 } << 40) })
    {
        auto file = test::makeModelFile (1, 1, tagged);
        file["model_data"]["input_size"] = v;
        EXPECT_THROW (loaded (file), ModelFileError) << v;
    }
}

struct Defect
{
    const char* name;
    const char* key; // the key the error must name
    // A plain function pointer, so the lambdas in the table below cannot capture anything.
    void (*apply) (nlohmann::json& stateDict);
};

class DefectiveModelFile : public testing::TestWithParam<Defect>
{
};

// Another type of exception is not caught here and fails the test, so a defect that surfaces as a
// JSON error does not pass.
TEST_P (DefectiveModelFile, IsRejectedWithAnErrorNamingTheKey)
{
    auto file = test::makeModelFile (1, 1, tagged);
    GetParam().apply (file["state_dict"]);

    auto model = std::make_unique<LstmModel>();
    try
    {
        model->load (test::toBlock (file));
        FAIL() << "loaded a defective file";
    }
    catch (const ModelFileError& e)
    {
        EXPECT_NE (std::string (e.what()).find (GetParam().key), std::string::npos) << e.what();
    }
}

// Four gates of 40 units need 160 rows, so 159 is one short, just as 39 is for a row. The ragged
// input case has enough numbers everywhere and is refused purely because row 100 is longer than
// the rest. The last argument turns each name into a test name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P (
    Defects,
    DefectiveModelFile,
    testing::Values (
        Defect { "ShortInputWeights", "rec.weight_ih_l0", [] (nlohmann::json& sd) { keep (sd["rec.weight_ih_l0"], 12); } },
        Defect { "EmptyInputRows", "rec.weight_ih_l0", [] (nlohmann::json& sd) { for (auto& row : sd["rec.weight_ih_l0"]) row.clear(); } },
        Defect { "EmptyInputWeights", "rec.weight_ih_l0", [] (nlohmann::json& sd) { sd["rec.weight_ih_l0"] = nlohmann::json::array(); } },
        Defect { "RaggedInputWeights", "rec.weight_ih_l0", [] (nlohmann::json& sd) { sd["rec.weight_ih_l0"][100].push_back (1.0f); } },
        Defect { "ShortRecurrentWeights", "rec.weight_hh_l0", [] (nlohmann::json& sd) { keep (sd["rec.weight_hh_l0"], 159); } },
        Defect { "ShortRecurrentRows", "rec.weight_hh_l0", [] (nlohmann::json& sd) { for (auto& row : sd["rec.weight_hh_l0"]) keep (row, 39); } },
        Defect { "RaggedRecurrentWeights", "rec.weight_hh_l0", [] (nlohmann::json& sd) { keep (sd["rec.weight_hh_l0"][5], 39); } },
        Defect { "ShortFirstBias", "rec.bias_ih_l0", [] (nlohmann::json& sd) { keep (sd["rec.bias_ih_l0"], 100); } },
        Defect { "ShortSecondBias", "rec.bias_hh_l0", [] (nlohmann::json& sd) { keep (sd["rec.bias_hh_l0"], 100); } },
        Defect { "EmptyDenseWeights", "lin.weight", [] (nlohmann::json& sd) { sd["lin.weight"] = nlohmann::json::array(); } },
        Defect { "ShortDenseRow", "lin.weight", [] (nlohmann::json& sd) { keep (sd["lin.weight"][0], 20); } },
        Defect { "EmptyDenseBias", "lin.bias", [] (nlohmann::json& sd) { sd["lin.bias"] = nlohmann::json::array(); } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TransposeMatrix, TransposesAndRejectsRaggedRows)
{
    const Matrix m { { 1, 2, 3 }, { 4, 5, 6 } };
    EXPECT_EQ (transposeMatrix (m), (Matrix { { 1, 4 }, { 2, 5 }, { 3, 6 } }));
    EXPECT_TRUE (transposeMatrix ({}).empty());
    // The first row sets the expected width; a later row may be neither shorter nor longer.
    EXPECT_THROW (transposeMatrix ({ { 1, 2 }, { 3 } }), ModelFileError);
    EXPECT_THROW (transposeMatrix ({ { 1 }, { 2, 3 } }), ModelFileError);
}
