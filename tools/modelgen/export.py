#!/usr/bin/python3
"""Exports trained models to resources/models/Mordu_<step>_<rate>.json and
checks each file: every number a float32 value inside [-4, 4], and an
independent numpy forward pass of the parsed file (exact sigmoid and tanh, the
two bias vectors summed) agreeing with torch in double precision within 1e-9
on held-out plucked and bass audio.

    python3 export.py STEP RATE [STEP RATE ...]    (or: python3 export.py all; the runs tagged "main")
    python3 export.py --ckpt FILE STEP RATE        (a given run's final checkpoint)"""
import json
import os
import sys
from pathlib import Path

import numpy as np
import torch

import train

REPO = Path(__file__).resolve().parents[2]
MODELS = REPO / "resources" / "models"
HIDDEN = train.HIDDEN
KEYS = ("rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0", "rec.bias_hh_l0", "lin.weight", "lin.bias")


def f32list(a):
    a = np.asarray(a, dtype=np.float32)
    if a.ndim == 1:
        return [float(v) for v in a]
    return [f32list(r) for r in a]


def to_json(state):
    sd = {k: f32list(state[k].numpy()) for k in KEYS}
    doc = {"model_data": {"model": "SimpleRNN", "input_size": 1, "skip": 1, "output_size": 1,
                          "unit_type": "LSTM", "num_layers": 1, "hidden_size": HIDDEN, "bias_fl": True},
           "state_dict": sd}
    # float() of a float32 prints via repr: the shortest text that reads back as
    # that float32's exact value (at most 17 significant digits).
    return json.dumps(doc)


def numpy_forward(doc, x):
    """Sequential float64 forward pass from the parsed file; state starts at zero."""
    sd = doc["state_dict"]
    wih = np.array(sd["rec.weight_ih_l0"], dtype=np.float64)      # 160 x 1
    whh = np.array(sd["rec.weight_hh_l0"], dtype=np.float64)      # 160 x 40
    b = np.array(sd["rec.bias_ih_l0"], dtype=np.float64) + np.array(sd["rec.bias_hh_l0"], dtype=np.float64)
    wl = np.array(sd["lin.weight"], dtype=np.float64)[0]
    bl = float(sd["lin.bias"][0])
    sig = lambda z: 1.0 / (1.0 + np.exp(-z))
    h = np.zeros(HIDDEN)
    c = np.zeros(HIDDEN)
    out = np.empty(len(x))
    H = HIDDEN
    for n, xn in enumerate(np.asarray(x, dtype=np.float64)):
        z = wih[:, 0] * xn + whh @ h + b
        i, f, g, o = sig(z[:H]), sig(z[H:2 * H]), np.tanh(z[2 * H:3 * H]), sig(z[3 * H:])
        c = f * c + i * g
        h = o * np.tanh(c)
        out[n] = wl @ h + bl + xn
    return out, h, c


def torch_forward(state, x):
    """torch's own forward pass in double precision, so that only a fault in the file
    (not float32 rounding, which the low-pass units accumulate) can tell it apart."""
    m = train.Model().double()
    m.load_state_dict({k: v.double() for k, v in state.items()})
    with torch.no_grad():
        y, _ = m(torch.from_numpy(np.asarray(x, dtype=np.float64))[None, :, None])
    return y[0, :, 0].numpy()


def check_file(path, state, x):
    text = path.read_text()
    doc = json.loads(text)
    for k in KEYS:
        a = np.array(doc["state_dict"][k], dtype=np.float64)
        if not np.array_equal(a, a.astype(np.float32).astype(np.float64)):
            raise ValueError(f"{path.name}: {k} holds a value that is not a float32")
        if np.max(np.abs(a)) > 4.0:
            raise ValueError(f"{path.name}: {k} exceeds 4")
    shapes = {k: np.array(doc["state_dict"][k]).shape for k in KEYS}
    assert shapes == {"rec.weight_ih_l0": (160, 1), "rec.weight_hh_l0": (160, 40), "rec.bias_ih_l0": (160,),
                      "rec.bias_hh_l0": (160,), "lin.weight": (1, 40), "lin.bias": (1,)}, shapes
    ref, _, _ = numpy_forward(doc, x)
    got = torch_forward(state, x)
    diff = float(np.max(np.abs(ref - got)))
    if diff > 1e-9:
        raise ValueError(f"{path.name}: numpy and torch differ by {diff:g}")
    return len(text), diff


def export(step, rate, ckpt=None):
    """Writes and checks the model from ckpt (default: the run tagged "main")."""
    name = f"Mordu_{step}_{rate}"
    st = torch.load(ckpt or train.WORK / "ckpt" / f"{name}.main.final.pt")
    state = st["model"]
    for k in KEYS:
        if state[k].abs().max().item() > 4.0:
            raise ValueError(f"{name}: {k} outside [-4, 4]")
    path = MODELS / f"{name}.json"
    tmp = path.with_suffix(".tmp")
    tmp.write_text(to_json(state))
    os.replace(tmp, path)
    # The strongest attack of the plucked and of the bass held-out audio, 6000 samples each.
    pieces = []
    for split in ("valid", "validbass"):
        vx, _ = train.load(split, step, rate)
        i = max(0, int(np.argmax(np.abs(vx[: len(vx) // 2]))) - 1000)
        pieces.append(vx[i:i + 6000])
    size, diff = check_file(path, state, np.concatenate(pieces))
    print(f"{name}: {size} bytes, numpy vs torch max diff {diff:.2e}", flush=True)


def main():
    args = sys.argv[1:]
    if args[:1] == ["--ckpt"]:
        export(int(args[2]), int(args[3]), Path(args[1]))
        return
    if args == ["all"]:
        pairs = [(s, r) for r in (44, 48, 88, 96, 192) for s in range(1, 6)]
    else:
        pairs = [(int(args[i]), int(args[i + 1])) for i in range(0, len(args), 2)]
    for s, r in pairs:
        export(s, r)


if __name__ == "__main__":
    main()
