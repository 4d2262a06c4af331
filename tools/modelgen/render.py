#!/usr/bin/python3
"""Renders the data set into WORK/data: the material once at 192 kHz (training
and held-out clips from disjoint seeds, held-out ones also from other
parameter ranges, see material.py), the reference output of every step at
unit output level, both resampled to each training rate.  Files:
<split>_x_<rate>.npy and <split>_u<step>_<rate>.npy, float32; train.load
scales the reference by reference.LEVELS, so a new calibration needs no new
rendering.  Splits: train/valid (plucked-string clips, audio.clip),
trainlow/validlow (low register, audio.low_clip), and for each class of
material.py a training split train<class> and a held-out split valid<class>;
dev<class> holds one clip a class for progress lines during training.
trainhot/validhot/devhot: clips of every class scaled to peaks of 2 to 4 (up
to what "Input Adj" +12 dB gives a full-scale instrument at Drive 1.0).

    python3 render.py [PROCS] [SPLIT ...]      (default: every split not yet rendered)"""
import os
import sys
from multiprocessing import Pool
from pathlib import Path

import numpy as np
from scipy import signal

import audio
import material
import reference as ref

WORK = Path(os.environ.get("MODELGEN_WORK", "/work/modelgen-work"))
RATES = {44: 44100, 48: 48000, 88: 88200, 96: 96000, 192: 192000}
# split: (class, variant, seeds); 8 s a clip.
SPLITS = {
    "train": ("plucked", "train", range(0, 30)), "valid": ("plucked", "held", range(1000, 1005)),
    "trainlow": ("low", "train", range(2000, 2020)), "validlow": ("low", "held", range(3000, 3005)),
    "trainguitar": ("guitar", "train", range(4000, 4012)), "validguitar": ("guitar", "held", range(4500, 4504)),
    "trainchords": ("chords", "train", range(5100, 5108)), "validchords": ("chords", "held", range(5500, 5504)),
    "trainbass": ("bassmix", "train", range(6000, 6024)), "validbass": ("bass", "held", range(6500, 6504)),
    "validstaccato": ("staccato", "held", range(6600, 6604)),
    "traindrums": ("drums", "train", range(7000, 7016)), "validdrums": ("drums", "held", range(7500, 7504)),
    "trainnoise": ("noise", "train", range(8000, 8008)), "validnoise": ("noise", "held", range(8500, 8504)),
    "trainsweeps": ("sweeps", "train", range(9000, 9010)), "validsweeps": ("sweeps", "held", range(9500, 9504)),
    # One clip a class from the training variant and seeds of their own: progress lines
    # and decisions during training look at these, never at the held-out splits.
    "dev": ("plucked", "train", range(1900, 1901)), "devlow": ("low", "train", range(2900, 2901)),
    "devguitar": ("guitar", "train", range(4900, 4901)), "devchords": ("chords", "train", range(5900, 5901)),
    "devbass": ("bassmix", "train", range(6900, 6901)), "devdrums": ("drums", "train", range(7900, 7901)),
    "devnoise": ("noise", "train", range(8900, 8901)), "devsweeps": ("sweeps", "train", range(9900, 9901)),
}
# Clips past the knobs' range: a class per seed in turn, scaled to a peak of 2 to 4.
HOT_PEAKS = (2.0, 4.0)
HOT_CLASSES = (("plucked", None), ("low", None), ("guitar", None), ("chords", None), ("bassmix", "bass"),
               ("drums", None), ("noise", None), ("sweeps", None))
SPLITS.update({"trainhot": ("hot", "train", range(11000, 11016)), "validhot": ("hot", "held", range(11500, 11508)),
               "devhot": ("hot", "train", range(11900, 11901))})
# Held-out classes in table order: split name -> column title.
HELD_OUT = {"valid": "plucked", "validlow": "low register", "validguitar": "guitar", "validchords": "long chords",
            "validbass": "bass, sustained", "validstaccato": "bass, staccato", "validdrums": "drums",
            "validnoise": "noise", "validsweeps": "sweeps"}


def make_clip(split, seed):
    cls, variant, _ = SPLITS[split]
    if cls == "hot":
        train_cls, held_cls = HOT_CLASSES[seed % len(HOT_CLASSES)]
        cls = train_cls if variant == "train" else held_cls or train_cls
        x = audio.clip(seed) if cls == "plucked" else audio.low_clip(seed) if cls == "low" \
            else material.clip(cls, seed, variant)
        peak = np.random.default_rng(seed).uniform(*HOT_PEAKS)
        return x * (peak / max(float(np.max(np.abs(x))), 1e-9))
    if cls == "plucked":
        return audio.clip(seed)
    if cls == "low":
        return audio.low_clip(seed)
    return material.clip(cls, seed, variant)


def to_rate(x, rate):
    fs = RATES[rate]
    if fs == audio.FS:
        return np.asarray(x)
    g = np.gcd(fs, audio.FS)
    return signal.resample_poly(x, fs // g, audio.FS // g)


def _clip_path(split, seed, step):
    return WORK / "data" / "clips" / f"{split}_{seed}_{step}.npz"


def _render(job):
    """One clip (step 0) or its reference output, at every rate, into
    WORK/data/clips until its split is written, so an interrupted render resumes."""
    split, seed, step = job
    path = _clip_path(split, seed, step)
    if not path.exists():
        x = make_clip(split, seed)
        y = x if step == 0 else ref.process(x, step, level=1.0)
        path.parent.mkdir(parents=True, exist_ok=True)
        tmp = path.with_name(path.stem + ".tmp.npz")
        np.savez(tmp, **{str(r): to_rate(y, r).astype(np.float32) for r in RATES})
        os.replace(tmp, path)
    return split


def rendered(split):
    d = WORK / "data"
    return all((d / f"{split}_u{st}_{r}.npy").exists() and (d / f"{split}_x_{r}.npy").exists()
               for st in range(1, 6) for r in RATES)


def main():
    out = WORK / "data"
    out.mkdir(parents=True, exist_ok=True)
    procs = int(sys.argv[1]) if len(sys.argv) > 1 else 6
    splits = sys.argv[2:] or [s for s in SPLITS if not rendered(s)]
    jobs = [(sp, s, st) for sp in splits for s in SPLITS[sp][2] for st in range(6)]
    # Reference jobs first, longest splits first: the clips themselves take little time.
    jobs.sort(key=lambda j: (j[2] == 0, -len(SPLITS[j[0]][2])))
    left = {sp: 6 * len(SPLITS[sp][2]) for sp in splits}
    with Pool(procs) as pool:
        for sp in pool.imap_unordered(_render, jobs):
            left[sp] -= 1
            if left[sp]:
                continue
            seeds = SPLITS[sp][2]
            for k in range(6):
                parts = [np.load(_clip_path(sp, q, k)) for q in seeds]
                for r in RATES:
                    name = f"{sp}_x_{r}.npy" if k == 0 else f"{sp}_u{k}_{r}.npy"
                    tmp = out / (name + ".tmp.npy")
                    np.save(tmp, np.concatenate([p[str(r)] for p in parts]))
                    os.replace(tmp, out / name)
            for q in seeds:
                for k in range(6):
                    _clip_path(sp, q, k).unlink()
            print(sp, "done", flush=True)


if __name__ == "__main__":
    main()
