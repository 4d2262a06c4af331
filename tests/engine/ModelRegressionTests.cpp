// The trained models against the training framework's own output: for a few
// embedded model files, a short clip and what the framework computed for it
// from the exported weights are committed beside the tests.
//
// Three checks tie the loader, the gate order and the arithmetic to the
// framework that trained the models:
// - the framework's output equals that of an independent double-precision
//   LSTM on the embedded file, up to single-precision rounding;
// - every engine step, started from the exact state, stays within the error
//   bound that the activations' accuracy gives for one step;
// - over the whole clip, the free-running engine stays close to the
//   framework (trained networks carry small differences along, so this bound
//   is wider, and it is not derived: it guards against gross faults).
#include "ExactLstm.h"
#include "engine/LstmModel.h"

#include <ModelData.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <fstream>
#include <memory>

using namespace brakmora;

namespace
{
const juce::File fixtures = juce::File (__FILE__).getParentDirectory().getSiblingFile ("data").getChildFile ("model-regression");

nlohmann::json readJson (const juce::File& file)
{
    return nlohmann::json::parse (file.loadFileAsString().toStdString());
}
} // namespace

class TrainedModel : public testing::TestWithParam<const char*>
{
};

TEST_P (TrainedModel, MatchesTheTrainingFramework)
{
    const auto fixture = readJson (fixtures.getChildFile (juce::String (GetParam()) + ".json"));
    const auto name = fixture.at ("model").get<std::string>();

    int size = 0;
    const auto* data = ModelData::getNamedResource (name.c_str(), size);
    ASSERT_NE (data, nullptr) << name;
    const juce::MemoryBlock file (data, static_cast<size_t> (size));

    auto model = std::make_unique<LstmModel>();
    model->load (file);
    ASSERT_EQ (model->inputSize, 1);

    const auto input = fixture.at ("input").get<std::vector<float>>();
    const auto expected = fixture.at ("output").get<std::vector<float>>();
    ASSERT_EQ (input.size(), expected.size());
    ASSERT_GE (input.size(), 1000u);

    std::vector<float> output (input.size());
    model->process (input.data(), output.data(), static_cast<int> (input.size()));

    const auto document = nlohmann::json::parse (static_cast<const char*> (file.getData()),
                                                 static_cast<const char*> (file.getData()) + file.getSize());
    test::ExactLstm freeRunning (document), forced (document);
    auto stepper = std::make_unique<LstmModel> (*model);
    stepper->reset();

    double worstFramework = 0, worstStep = 0, worstStepBound = 0, worstEngine = 0;

    for (size_t i = 0; i < input.size(); ++i)
    {
        double ignored = 0;
        const double truth = freeRunning.step (input[i], ignored);
        worstFramework = std::max (worstFramework, std::abs (expected[i] - truth));
        ASSERT_LE (std::abs (expected[i] - truth), 1e-5 + 1e-5 * std::abs (truth)) << name << " framework, sample " << i;

        // One engine step from the exact state, rounded to single precision.
        auto& layer = stepper->network1.lstm;
        for (int u = 0; u < hiddenSize; ++u)
        {
            layer.hiddenState[u] = static_cast<float> (forced.h[static_cast<size_t> (u)]);
            layer.cellState[u] = static_cast<float> (forced.c[static_cast<size_t> (u)]);
            forced.h[static_cast<size_t> (u)] = layer.hiddenState[u];
            forced.c[static_cast<size_t> (u)] = layer.cellState[u];
            forced.eh[static_cast<size_t> (u)] = test::ExactLstm::unitRoundoff * std::abs (layer.hiddenState[u]);
            forced.ec_[static_cast<size_t> (u)] = test::ExactLstm::unitRoundoff * std::abs (layer.cellState[u]);
        }
        double bound = 0;
        const double stepTruth = forced.step (input[i], bound);
        float y = 0;
        stepper->process (&input[i], &y, 1);
        ASSERT_LE (std::abs (y - stepTruth), bound) << name << " engine step, sample " << i;
        worstStep = std::max (worstStep, std::abs (y - stepTruth));
        worstStepBound = std::max (worstStepBound, bound);

        worstEngine = std::max (worstEngine, std::abs (static_cast<double> (output[i]) - expected[i]));
    }

    EXPECT_LT (worstEngine, 2e-3) << name;
    std::printf ("%s: framework vs exact %.3g; engine step vs exact %.3g (bound up to %.3g); free-running engine vs framework %.3g\n",
                 name.c_str(), worstFramework, worstStep, worstStepBound, worstEngine);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, TrainedModel, testing::Values ("Mordu_1_48", "Mordu_3_96", "Mordu_5_192"),
                          [] (const auto& info) { return std::string (info.param); });
