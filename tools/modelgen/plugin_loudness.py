#!/usr/bin/python3
"""Loudness of the five "Boost" steps through the built plug-in, not through
torch: the calibration mix (every class, instrument peaks 0.1 to 1.0) is
rendered by brakmora-render at each step with every other parameter at its
default, and each output's K-weighted loudness is set against the input's.

    python3 plugin_loudness.py RENDER_TOOL BUNDLE [RATE]     (RATE in Hz, default 48000)

Prints the mix and every class, output minus input in dB (LU)."""
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np
from scipy import signal
from scipy.io import wavfile

import audio
import calibrate
from loudness import loudness_db


def main():
    tool, bundle = sys.argv[1], sys.argv[2]
    fs = int(sys.argv[3]) if len(sys.argv) > 3 else 48000
    g = np.gcd(fs, audio.FS)
    mix = {c: signal.resample_poly(x, fs // g, audio.FS // g) for c, x in calibrate.calibration_mix().items()}
    names = list(mix)
    bounds = np.cumsum([0] + [len(mix[c]) for c in names])
    x = np.concatenate([mix[c] for c in names]).astype(np.float32)
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        src = Path(tmp) / "in.wav"
        wavfile.write(src, fs, np.stack([x, x], axis=1))
        for step in range(5):
            out = Path(tmp) / f"out{step}.wav"
            subprocess.run([tool, "--plugin", bundle, "--input", str(src), "--output", str(out),
                            "--rate", str(fs), "--bits", "32f", f"boostKnob={step}"],
                           check=True, capture_output=True, text=True)
            rate, y = wavfile.read(out)
            assert rate == fs and len(y) == len(x), (rate, len(y))
            y = y[:, 0].astype(np.float64)
            per = {c: loudness_db(y[a:b], fs) - loudness_db(x[a:b], fs)
                   for c, a, b in zip(names, bounds[:-1], bounds[1:])}
            rows.append((step + 1, loudness_db(y, fs) - loudness_db(x, fs), per))
    print(f"output minus input, K-weighted (dB), through the plug-in at {fs} Hz, defaults otherwise")
    print("| step | mix | " + " | ".join(names) + " |")
    print("|---|---|" + "---|" * len(names))
    for step, m, per in rows:
        print(f"| {step} | {m:+.2f} | " + " | ".join(f"{per[c]:+.1f}" for c in names) + " |")
    mixes = [m for _, m, _ in rows]
    print(f"\nspread of the mix over the five steps: {max(mixes) - min(mixes):.2f} dB")
    for c in names:
        v = [per[c] for _, _, per in rows]
        print(f"spread on {c}: {max(v) - min(v):.2f} dB")


if __name__ == "__main__":
    main()
