#pragma once

#include <cmath>

namespace brakmora
{

/** Polynomial coefficients of the activation approximations. The odd
    polynomials approximate sinh(a/2) (sigmoid) and sinh(a) (tanh); the results
    come from x / sqrt(1 + x^2). The vector steps use the same constants and the
    same operation order, lane by lane.
*/
namespace activation
{
    constexpr float c3 = 1.90805372e-06f;
    constexpr float c2 = 0.000255174498f;
    constexpr float c1 = 0.0208503678f;
    constexpr float d3 = 0.000243153292f;
    constexpr float d2 = 0.00818199944f;
    constexpr float d1 = 0.166769937f;

    // Largest inputs for which 1 + t^2 (tanh) and 1 + s^2 (sigmoid) stay
    // finite. Beyond them the exact reciprocal square root would be 0 and the
    // result 0 or 0.5; inputs are clamped there instead, which saturates.
    constexpr float tanhInputLimit = 1855.99353f;
    constexpr float sigmoidInputLimit = 3709.64282f;

    /** Clamps into [-limit, limit]; a NaN passes through unchanged. */
    inline float clampInput (float a, float limit) noexcept
    {
        const float upper = limit < a ? limit : a;
        return -limit > upper ? -limit : upper;
    }
} // namespace activation

/** Approximates 1 / (1 + e^-a). The reciprocal square root is computed with
    IEEE square root and division, so every CPU gives the same bits; beyond
    the input limit the result saturates at 0 or 1.
*/
inline float fastSigmoid (float input) noexcept
{
    using namespace activation;
    const float a = clampInput (input, sigmoidInputLimit);
    const float x2 = a * a;
    const float p = ((x2 * c3 + c2) * x2 + c1) * x2 + 0.5f;
    const float s = p * a;
    const float q = s * s + 1.0f;
    const float r = 1.0f / std::sqrt (q);
    return 0.5f + (0.5f * s) * r;
}

/** Approximates tanh (a), saturating at +-1 beyond the input limit; odd, so
    fastTanh (-a) == -fastTanh (a) exactly.
*/
inline float fastTanh (float input) noexcept
{
    using namespace activation;
    const float a = clampInput (input, tanhInputLimit);
    const float x2 = a * a;
    const float p = ((x2 * d3 + d2) * x2 + d1) * x2 + 1.0f;
    const float t = p * a;
    const float q = t * t + 1.0f;
    const float r = 1.0f / std::sqrt (q);
    return r * t;
}

} // namespace brakmora
