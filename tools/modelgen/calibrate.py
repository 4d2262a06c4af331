#!/usr/bin/python3
"""Chooses each step's output level: plucked-string material (instrument peaks
0.1 to 0.9) through Drive 0.3, the reference at unit level and the plug-in's
auto-gain must come out at the input's K-weighted loudness.  Prints the levels
for reference.LEVELS, and with --check the loudness of every step with the
levels in force."""
import sys
from multiprocessing import Pool

import numpy as np

import audio
import reference as ref
from loudness import loudness_db

DRIVE = 0.3
SEEDS = (5001, 5002, 5003)


def _one(args):
    seed, step, level = args
    x = audio.calibration_clip(seed)
    y = ref.process(DRIVE * x, step, level=level)
    return step, y


def main():
    check = "--check" in sys.argv
    xs = np.concatenate([audio.calibration_clip(s) for s in SEEDS])
    l_in = loudness_db(xs, audio.FS)
    jobs = [(s, st, None if check else 1.0) for st in range(1, 6) for s in SEEDS]
    with Pool(3) as pool:
        res = pool.map(_one, jobs)
    for step in range(1, 6):
        y = np.concatenate([r[1] for r in res if r[0] == step])
        g = ref.auto_gain(step, DRIVE)
        l_out = loudness_db(y * g, audio.FS)
        if check:
            print(f"step {step}: out - in = {l_out - l_in:+.2f} dB (peak before auto-gain {np.max(np.abs(y)):.3f})")
        else:
            level = 10 ** ((l_in - l_out) / 20.0)
            print(f"step {step}: level {level:.4g}")


if __name__ == "__main__":
    main()
