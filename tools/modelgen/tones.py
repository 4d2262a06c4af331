"""Steady sine tones through a model against the reference: the low-tone check.

Each tone runs 0.3 s from zero state; the ESR is taken over the steady part
(0.15 s to 0.27 s), clear of the start and of the resampler's edge at the end.
The reference outputs (at 192 kHz and unit output level, resampled to each
rate as the training targets are) are cached in WORK/data/tones_u<step>.npy."""
import os
from pathlib import Path

import numpy as np
import torch

import reference as ref
import render

WORK = Path(os.environ.get("MODELGEN_WORK", "/work/modelgen-work"))
FREQS = (100, 300, 1000, 3000)
PEAKS = (0.1, 0.3, 1.0)
TONES = [(f, a) for f in FREQS for a in PEAKS]
LOW = [(f, a) for f, a in TONES if f <= 300]
SECONDS = 0.3


def key(f, a):
    return f"{f} Hz peak {a}"


def tone(f, a, fs):
    return a * np.sin(2 * np.pi * f * np.arange(int(SECONDS * fs)) / fs)


def reference_outputs(step, rate):
    """Reference output of every tone at the model's rate, one row per TONES entry."""
    path = WORK / "data" / f"tones_u{step}.npy"
    if path.exists():
        y192 = np.load(path)
    else:
        y192 = np.stack([ref.process(tone(f, a, 192000), step, level=1.0) for f, a in TONES])
        path.parent.mkdir(parents=True, exist_ok=True)
        tmp = path.with_name(f"{path.stem}.{os.getpid()}.tmp.npy")
        np.save(tmp, y192)
        os.replace(tmp, path)
    n = int(SECONDS * render.RATES[rate])
    return np.stack([render.to_rate(y, rate)[:n] for y in y192]) * ref.LEVELS[step]


def tone_esr(model, step, rate, tones=TONES):
    """{tone name: ESR} of the model's steady-state output against the reference."""
    fs = render.RATES[rate]
    ys = reference_outputs(step, rate)
    n = ys.shape[1]
    sl = slice(n // 2, n - n // 10)
    rows = [TONES.index(t) for t in tones]
    x = np.stack([tone(f, a, fs)[:n] for f, a in tones]).astype(np.float32)
    with torch.no_grad():
        y = model(torch.from_numpy(x)[:, :, None])[0][:, :, 0].numpy().astype(np.float64)
    res = {}
    for i, (t, r) in enumerate(zip(tones, rows)):
        e = y[i, sl] - ys[r, sl]
        res[key(*t)] = float(np.sum(e * e) / np.sum(ys[r, sl] ** 2))
    return res
