/*
 * Checks the fast sigmoid and tanh against a scalar reference, bit for bit, and against the exact
 * functions in double precision. A dense sweep covers the ordinary range, and separate tests cover
 * zero, odd symmetry, very large inputs, infinities and NaN.
 */
#include "ScalarReference.h"
#include "engine/Activations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace brakmora;

namespace
{
// Stricter than ==, since it tells -0 from +0, and it also lets a NaN equal an identical NaN.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST (Activations, AccuracyOnDenseSweep)
{
    double worstSigmoid = 0, worstTanh = 0, worstSigmoidAt = 0, worstTanhAt = 0;

    // The integer counter covers -30 to 30 in steps of 1e-5, about six million points. Adding a
    // float step over and over would let rounding errors build up.
    for (int i = -3000000; i <= 3000000; ++i)
    {
        const float a = static_cast<float> (i) * 1.0e-5f;
        const float s = fastSigmoid (a);
        const float t = fastTanh (a);

        // ASSERT stops at the first bad input, where EXPECT could report millions of failures.
        ASSERT_TRUE (sameBits (s, reference::sigmoid (a))) << a;
        ASSERT_TRUE (sameBits (t, reference::tanh (a))) << a;
        ASSERT_GE (s, 0.0f) << a;
        ASSERT_LE (s, 1.0f) << a;
        ASSERT_GE (t, -1.0f) << a;
        ASSERT_LE (t, 1.0f) << a;

        const double es = std::abs (static_cast<double> (s) - 1.0 / (1.0 + std::exp (-static_cast<double> (a))));
        const double et = std::abs (static_cast<double> (t) - std::tanh (static_cast<double> (a)));
        if (es > worstSigmoid) { worstSigmoid = es; worstSigmoidAt = a; }
        if (et > worstTanh) { worstTanh = et; worstTanhAt = a; }
    }

    // The documented accuracy, plus the 4e-7 that an exact reciprocal square
    // root may add in place of the refined hardware estimate.
    EXPECT_LE (worstSigmoid, 6.7e-6 + 4e-7) << "at " << worstSigmoidAt;
    // Since tanh (x) = 2 * sigmoid (2x) - 1, twice the sigmoid's error is expected, at half the
    // input: 2 * 6.7e-6 = 1.34e-5 here, and 8.5 / 2 = 4.25 below.
    EXPECT_LE (worstTanh, 1.34e-5 + 4e-7) << "at " << worstTanhAt;
    // Where the approximation is worst tells that the right polynomial is in use.
    EXPECT_NEAR (std::abs (worstSigmoidAt), 8.5, 0.5);
    // The absolute value is needed because the error may peak on either side of zero, and the
    // strict > above keeps the first of equal peaks.
    EXPECT_NEAR (std::abs (worstTanhAt), 4.25, 0.25);
}

TEST (Activations, ExactValuesAndSymmetry)
{
    EXPECT_EQ (fastSigmoid (0.0f), 0.5f);
    // Compared by bits because -0 would pass an ordinary comparison with 0.
    EXPECT_TRUE (sameBits (fastTanh (0.0f), 0.0f));

    for (float a : { 1.0e-7f, 0.3f, 1.0f, 4.25f, 7.0f, 29.0f, 1000.0f })
        EXPECT_TRUE (sameBits (fastTanh (-a), -fastTanh (a))) << a;
}

TEST (Activations, SaturateBeyondTheLargestFiniteInputs)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Both limits are tested at the value itself and one representable float above it, so a result
    // that breaks down just past the limit is caught.
    const float tanhLimit = 1855.99353f;
    const float sigmoidLimit = 3709.64282f;

    const struct
    {
        float a, tanhExpected, sigmoidExpected;
    } cases[] = {
        { tanhLimit, 1.0f, 1.0f },
        { std::nextafter (tanhLimit, inf), 1.0f, 1.0f },
        { sigmoidLimit, 1.0f, 1.0f },
        { std::nextafter (sigmoidLimit, inf), 1.0f, 1.0f },
        { -std::nextafter (sigmoidLimit, inf), -1.0f, 0.0f },
        { 1.0e30f, 1.0f, 1.0f },
        { inf, 1.0f, 1.0f },
        { -inf, -1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (fastTanh (c.a), c.tanhExpected) << c.a;
        EXPECT_EQ (fastSigmoid (c.a), c.sigmoidExpected) << c.a;
    }

    // NaN never compares equal, even to itself, so these inputs cannot be rows of the table above.
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (fastSigmoid (std::numeric_limits<float>::quiet_NaN())));
}
