#!/usr/bin/env python3
"""Writes 25 deterministic stand-in model files (random LSTM weights) into
resources/models/, in the same format as the trained set, so the engine can be
built and tested before real models exist. Weights are kept small so the
network output stays bounded (|h| <= 1, sum of |dense weights| < 1)."""
import json
import random
import struct
import sys
from pathlib import Path

HIDDEN = 40
RATES = (44, 48, 88, 96, 192)


def f32(v):
    # Round to the nearest float32 and print it with enough digits to round-trip.
    return float(struct.unpack("<f", struct.pack("<f", v))[0])


def model(seed, step):
    rng = random.Random(seed)
    u = lambda a: f32(rng.uniform(-a, a))
    gates = 4 * HIDDEN
    weight_ih = [[u(0.8)] for _ in range(gates)]
    weight_hh = [[u(0.12) for _ in range(HIDDEN)] for _ in range(gates)]
    bias_ih = [u(0.1) for _ in range(gates)]
    bias_hh = [u(0.1) for _ in range(gates)]
    for j in range(HIDDEN, 2 * HIDDEN):  # forget gate: remember by default
        bias_hh[j] = f32(bias_hh[j] + 1.0)
    scale = 0.004 * step
    lin_weight = [[u(scale) for _ in range(HIDDEN)]]
    lin_bias = [0.0]
    return {
        "model_data": {"model": "SimpleRNN", "input_size": 1, "skip": 1, "output_size": 1,
                       "unit_type": "LSTM", "num_layers": 1, "hidden_size": HIDDEN, "bias_fl": True},
        "state_dict": {"rec.weight_ih_l0": weight_ih, "rec.weight_hh_l0": weight_hh,
                       "rec.bias_ih_l0": bias_ih, "rec.bias_hh_l0": bias_hh,
                       "lin.weight": lin_weight, "lin.bias": lin_bias},
    }


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "models")
    out.mkdir(parents=True, exist_ok=True)
    for r, rate in enumerate(RATES):
        for step in range(1, 6):
            path = out / f"Mordu_{step}_{rate}.json"
            path.write_text(json.dumps(model(1000 * r + step, step), separators=(",", ":")))
    print(f"wrote 25 stand-in models to {out}")


if __name__ == "__main__":
    main()
