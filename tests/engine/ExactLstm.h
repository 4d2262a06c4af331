#pragma once

// An LSTM in double precision with exact sigmoid and tanh, straight from a
// model file's arrays in the file's own gate order (input, forget, candidate,
// output), independent of the engine. Beside each output it carries a
// first-order bound of how far a correct single-precision engine may be off,
// built from the activations' accuracy (sigmoid 6.7e-6, tanh 1.34e-5, plus
// 4e-7 each for an exact reciprocal square root), their slopes (1/4 and 1)
// and the rounding of each sum.

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>

namespace brakmora::test
{
struct ExactLstm
{
    static constexpr int H = 40;
    static constexpr double unitRoundoff = 1.0 / 16777216.0; // 2^-24
    static constexpr double sigmoidError = 6.7e-6 + 4e-7;
    static constexpr double tanhError = 1.34e-5 + 4e-7;

    static double gamma (int n) { return n * unitRoundoff / (1.0 - n * unitRoundoff); }

    explicit ExactLstm (const nlohmann::json& file)
    {
        const auto& sd = file["state_dict"];
        for (int r = 0; r < 4 * H; ++r)
        {
            wih[r] = sd["rec.weight_ih_l0"][r][0].get<double>();
            b[r] = sd["rec.bias_ih_l0"][r].get<double>() + sd["rec.bias_hh_l0"][r].get<double>();
            for (int k = 0; k < H; ++k)
                whh[r][k] = sd["rec.weight_hh_l0"][r][k].get<double>();
        }
        for (int u = 0; u < H; ++u)
            w[u] = sd["lin.weight"][0][u].get<double>();
        bias = sd["lin.bias"][0].get<double>();
    }

    /** Advances by one sample; returns the output and sets bound to the
        largest difference a correct single-precision engine can show.
    */
    double step (double x, double& bound)
    {
        std::array<double, 4 * H> a {}, da {};
        for (int r = 0; r < 4 * H; ++r)
        {
            double z = 0, magnitude = 0, propagated = 0;
            for (int k = 0; k < H; ++k)
            {
                z += whh[r][k] * h[k];
                magnitude += std::abs (whh[r][k]) * (std::abs (h[k]) + eh[k]);
                propagated += std::abs (whh[r][k]) * eh[k];
            }
            a[r] = z + b[r] + wih[r] * x;
            // Sum of 40 products, the bias (itself a rounded sum) and the input product.
            da[r] = propagated + gamma (43) * (magnitude + 2 * std::abs (b[r]) + std::abs (wih[r] * x));
        }

        double y = 0, yMagnitude = 0, yPropagated = 0;
        for (int u = 0; u < H; ++u)
        {
            const double i = sigmoid (a[u]), f = sigmoid (a[H + u]), g = std::tanh (a[2 * H + u]), o = sigmoid (a[3 * H + u]);
            const double di = 0.25 * da[u] + sigmoidError, df = 0.25 * da[H + u] + sigmoidError;
            const double dg = da[2 * H + u] + tanhError, dO = 0.25 * da[3 * H + u] + sigmoidError;

            const double cNew = g * i + f * c[u];
            const double ec = std::abs (g) * di + (std::abs (i) + di) * dg + std::abs (c[u]) * df + (f + df) * ec_[u]
                            + 3 * unitRoundoff * (std::abs (cNew) + dg + ec_[u]);
            const double tc = std::tanh (cNew);
            h[u] = tc * o;
            eh[u] = (o + dO) * (ec + tanhError) + std::abs (tc) * dO + unitRoundoff * (std::abs (h[u]) + 1e-30);
            c[u] = cNew;
            ec_[u] = ec;

            y += w[u] * h[u];
            yMagnitude += std::abs (w[u]) * (std::abs (h[u]) + eh[u]);
            yPropagated += std::abs (w[u]) * eh[u];
        }

        const double out = y + bias + x;
        bound = yPropagated + gamma (42) * (yMagnitude + std::abs (bias) + std::abs (x)) + unitRoundoff * std::abs (out);
        return out;
    }

    static double sigmoid (double a) { return 1.0 / (1.0 + std::exp (-a)); }

    std::array<std::array<double, H>, 4 * H> whh {};
    std::array<double, 4 * H> wih {}, b {};
    std::array<double, H> w {}, h {}, c {}, eh {}, ec_ {};
    double bias = 0;
};

} // namespace brakmora::test
