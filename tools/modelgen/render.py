#!/usr/bin/python3
"""Renders the data set into WORK/data: the material once at 192 kHz (train and
held-out clips from disjoint seeds), the reference output of every step, both
resampled to each training rate.  Files: <split>_x_<rate>.npy and
<split>_y<step>_<rate>.npy, float32.  Splits: train and valid (plucked-string
clips, audio.clip), trainlow and validlow (low-register clips, audio.low_clip).

    python3 render.py [PROCS] [SPLIT ...]      (default: all four splits)"""
import os
import sys
from multiprocessing import Pool
from pathlib import Path

import numpy as np
from scipy import signal

import audio
import reference as ref

WORK = Path(os.environ.get("MODELGEN_WORK", "/work/modelgen-work"))
RATES = {44: 44100, 48: 48000, 88: 88200, 96: 96000, 192: 192000}
SPLITS = {"train": range(0, 30), "valid": range(1000, 1005),              # 240 s and 40 s
          "trainlow": range(2000, 2020), "validlow": range(3000, 3005)}   # 160 s and 40 s


def to_rate(x, rate):
    fs = RATES[rate]
    if fs == audio.FS:
        return np.asarray(x)
    g = np.gcd(fs, audio.FS)
    return signal.resample_poly(x, fs // g, audio.FS // g)


def _render(job):
    split, seed, step = job
    x = audio.low_clip(seed) if split.endswith("low") else audio.clip(seed)
    y = x if step == 0 else ref.process(x, step)
    return split, seed, step, {r: to_rate(y, r).astype(np.float32) for r in RATES}


def main():
    out = WORK / "data"
    out.mkdir(parents=True, exist_ok=True)
    procs = int(sys.argv[1]) if len(sys.argv) > 1 else 8
    for split in sys.argv[2:] or SPLITS:
        seeds = SPLITS[split]
        jobs = [(split, s, st) for s in seeds for st in range(6)]
        with Pool(procs) as pool:
            res = {(s, st): d for _, s, st, d in pool.imap_unordered(_render, jobs)}
        for st in range(6):
            for r in RATES:
                a = np.concatenate([res[(s, st)][r] for s in seeds])
                name = f"{split}_x_{r}.npy" if st == 0 else f"{split}_y{st}_{r}.npy"
                np.save(out / name, a)
        print(split, "done", flush=True)


if __name__ == "__main__":
    main()
