#!/usr/bin/python3
"""Chooses each step's output level: a mix of every class of material
(instrument peaks 0.1 to 1.0, two 8 s clips a class) through Drive 0.3, the
reference at unit level and the plug-in's auto-gain must come out at the
input's K-weighted loudness.  Prints the levels for reference.LEVELS, and with
--check the loudness of every step (the whole mix and each class) with the
levels in force.  The reference outputs are cached in WORK/data/calib_u<step>.npy."""
import os
import sys
from multiprocessing import Pool
from pathlib import Path

import numpy as np

import audio
import material
import reference as ref
from loudness import loudness_db

DRIVE = 0.3
WORK = Path(os.environ.get("MODELGEN_WORK", "/work/modelgen-work"))
CLASSES = ("plucked", "low", "guitar", "chords", "bass", "staccato", "drums", "noise", "sweeps")
SEEDS = (5001, 5002)


def _instrument_peak(rng):
    return rng.uniform(0.1, 1.0)


def calibration_clip(cls, seed, seconds=audio.CLIP_SECONDS):
    """One clip of a class at instrument level (before Drive)."""
    if cls == "plucked":
        seg = audio.pluck_phrase
    elif cls == "low":
        seg = audio._low_segment
    else:
        gen = material.GENERATORS[cls][0]
        seg = lambda rng, dur: gen(rng, dur, "train")
    durs = (1.5, 3.0) if cls in ("plucked", "low") else material.GENERATORS[cls][1]
    return audio._assemble(20000 + 100 * CLASSES.index(cls) + seed, seconds, durs, 0.3, seg, _instrument_peak, 0.3, 0.1)


def calibration_mix():
    """{class: instrument-level audio at 192 kHz}."""
    return {c: np.concatenate([calibration_clip(c, s) for s in SEEDS]) for c in CLASSES}


def _one(args):
    cls, step = args
    x = np.concatenate([calibration_clip(cls, s) for s in SEEDS])
    return cls, step, ref.process(DRIVE * x, step, level=1.0)


def reference_outputs(procs=6):
    """{step: {class: reference output at unit level}} for the mix at Drive 0.3."""
    path = WORK / "data" / "calib_u.npz"
    if path.exists():
        d = np.load(path)
        return {st: {c: d[f"{c}_{st}"] for c in CLASSES} for st in range(1, 6)}
    with Pool(procs) as pool:
        res = pool.map(_one, [(c, st) for st in range(1, 6) for c in CLASSES])
    path.parent.mkdir(parents=True, exist_ok=True)
    np.savez(path.with_suffix(".tmp.npz"), **{f"{c}_{st}": y for c, st, y in res})
    os.replace(path.with_suffix(".tmp.npz"), path)
    return {st: {c: y for c, s2, y in res if s2 == st} for st in range(1, 6)}


def main():
    check = "--check" in sys.argv
    xs = calibration_mix()
    ys = reference_outputs()
    l_in = loudness_db(np.concatenate([xs[c] for c in CLASSES]), audio.FS)
    for step in range(1, 6):
        g = ref.auto_gain(step, DRIVE)
        y = np.concatenate([ys[step][c] for c in CLASSES])
        l_out = loudness_db(y * g, audio.FS)
        if check:
            level = ref.LEVELS[step]
            per = " ".join(f"{c} {loudness_db(ys[step][c] * g * level, audio.FS) - loudness_db(xs[c], audio.FS):+.2f}"
                           for c in CLASSES)
            print(f"step {step}: mix out - in = {l_out + 20 * np.log10(level) - l_in:+.2f} dB; per class: {per}")
        else:
            print(f"step {step}: level {10 ** ((l_in - l_out) / 20.0):.4g}")


if __name__ == "__main__":
    main()
