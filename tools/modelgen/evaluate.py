#!/usr/bin/python3
"""Measures the exported models (the JSON files as shipped, read back into torch).

    python3 evaluate.py esr        held-out ESR of every model, both parts -> WORK/eval/esr.json
    python3 evaluate.py loudness   loudness through model + auto-gain at Drive 0.3
    python3 evaluate.py state      largest |output|, |h|, |c| on held-out and stress input
    python3 evaluate.py tones [STEP_RATE ...]
                                   steady sine tones against the reference -> WORK/eval/tones.json
    python3 evaluate.py plots      docs/boost-steps/step<N>.png (96 kHz models)
    python3 evaluate.py fixtures   tests/data/model-regression/*.json
    python3 evaluate.py candidate STEP RATE K
                                   one model of the low-tone round (K = 0: the first
                                   round's) on both held-out parts and the tones
                                   -> WORK/eval/lowtones/Mordu_<step>_<rate>.r<K>.json
"""
import json
import sys
import time
from multiprocessing import get_context
from pathlib import Path

import numpy as np
import torch

import audio
import reference as ref
import render
import train
from loudness import loudness_db

torch.set_num_threads(1)
REPO = Path(__file__).resolve().parents[2]
MODELS = REPO / "resources" / "models"
EVAL = train.WORK / "eval"
STEPS = range(1, 6)
RATES = (44, 48, 88, 96, 192)


def load_model(step, rate):
    doc = json.loads((MODELS / f"Mordu_{step}_{rate}.json").read_text())
    m = train.Model()
    m.load_state_dict({k: torch.tensor(v, dtype=torch.float32) for k, v in doc["state_dict"].items()})
    return m


def run_sequential(model, x):
    """Model output over x in one pass from zero state, as the plug-in runs it
    (in blocks that carry the state: torch keeps every time step's gates)."""
    out = np.empty(len(x), dtype=np.float32)
    state = None
    with torch.no_grad():
        for i in range(0, len(x), 16384):
            p, state = model(torch.from_numpy(np.ascontiguousarray(x[i:i + 16384], dtype=np.float32))[None, :, None],
                             state)
            out[i:i + 16384] = p[0, :, 0].numpy()
    return out


def esr(p, y):
    e = p.astype(np.float64) - y
    y = y.astype(np.float64)
    e0, y0 = e - e.mean(), y - y.mean()
    return float(np.sum(e * e) / np.sum(y * y)), float(np.sum(e0 * e0) / np.sum(y0 * y0))


def load_checkpoint(path):
    m = train.Model()
    m.load_state_dict(torch.load(path)["model"])
    return m


def candidate_path(step, rate, k):
    name = f"Mordu_{step}_{rate}"
    return train.WORK / "ckpt" / (f"{name}.final.pt" if k == 0 else f"{name}.ft{k}.final.pt")


def measure(model, step, rate):
    """ESR (plain and DC-free) on both held-out parts and the steady tones.  The
    held-out audio runs in batched pieces, each after 4096 samples of warm-up:
    within 0.01 % of the sequential pass `esr` uses, in a tenth of the time."""
    import tones
    out = {}
    for part in ("valid", "validlow"):
        vx, vy = train.load(part, step, rate)
        e, e_dc, _ = train.evaluate(model, vx, vy, 16384, 4096, batch=24)
        out[part] = {"esr": e, "esr_dc_free": e_dc}
    out["tones"] = tones.tone_esr(model, step, rate)
    return out


def cmd_candidate():
    step, rate, k = (int(a) for a in sys.argv[2:5])
    path = candidate_path(step, rate, k)
    res = measure(load_checkpoint(path), step, rate)
    st = torch.load(path)
    res["checkpoint"] = path.name
    res["train_time"] = st["train_time"] if k == 0 else st["prior_train_time"]
    res["finetune_time"] = 0.0 if k == 0 else st["finetune_time"]
    d = EVAL / "lowtones"
    d.mkdir(parents=True, exist_ok=True)
    (d / f"Mordu_{step}_{rate}.r{k}.json").write_text(json.dumps(res, indent=1))
    low = [v for t, v in res["tones"].items() if int(t.split()[0]) <= 300]
    print(f"Mordu_{step}_{rate} r{k}: plucked {100 * res['valid']['esr']:.3f}% low {100 * res['validlow']['esr']:.3f}% "
          f"low tones max {100 * max(low):.2f}%", flush=True)


def low_round(step, rate):
    """(round shipped, 0 for the first round's model; rounds tried; their total time in s)."""
    ck = train.WORK / "ckpt"
    sel = EVAL / "lowtones" / "selection.json"
    k = json.loads(sel.read_text()).get(f"Mordu_{step}_{rate}", 0) if sel.exists() else 0
    n = 0
    while (ck / f"Mordu_{step}_{rate}.ft{n + 1}.json").exists():
        n += 1
    t = json.loads((ck / f"Mordu_{step}_{rate}.ft{n}.json").read_text())["finetune_time"] if n else 0.0
    return k, n, t


def _esr_job(job):
    step, rate = job
    t = time.time()
    # Taken before the file is read: a file exported during the run is measured again next time.
    mtime = (MODELS / f"Mordu_{step}_{rate}.json").stat().st_mtime
    m = load_model(step, rate)
    out = {}
    for part in ("valid", "validlow"):
        vx, vy = train.load(part, step, rate)
        e, e_dc = esr(run_sequential(m, vx), vy)
        out[part] = {"esr": e, "esr_dc_free": e_dc}
    meta = json.loads((train.WORK / "ckpt" / f"Mordu_{step}_{rate}.json").read_text())
    k, n, ft = low_round(step, rate)
    out.update({"train_time": meta["train_time"], "steps": meta["steps"], "extended": "extended_minutes" in meta,
                "low_round_shipped": k, "low_rounds": n, "low_round_time": ft, "eval_seconds": time.time() - t,
                "mtime": mtime})
    return f"Mordu_{step}_{rate}", out


def cmd_esr(procs=6):
    """Measures every exported model not yet measured in its current version, on
    both held-out parts (plucked: valid; low register: validlow), sequentially
    from zero state as the plug-in runs it."""
    EVAL.mkdir(parents=True, exist_ok=True)
    path = EVAL / "esr.json"
    res = json.loads(path.read_text()) if path.exists() else {}
    jobs = []
    for r in RATES:
        for s in STEPS:
            k = f"Mordu_{s}_{r}"
            f = MODELS / f"{k}.json"
            if not (train.WORK / "ckpt" / f"{k}.json").exists() or not f.exists():
                continue
            if k not in res or "validlow" not in res[k] or res[k].get("mtime") != f.stat().st_mtime:
                jobs.append((s, r))
    with get_context("spawn").Pool(procs) as pool:
        for k, v in pool.imap_unordered(_esr_job, jobs):
            res[k] = v
            path.write_text(json.dumps(res, indent=1))
    for s, r in ((s, r) for s in STEPS for r in RATES):  # times may change after the measurement
        k = f"Mordu_{s}_{r}"
        if k in res:
            res[k]["low_round_shipped"], res[k]["low_rounds"], res[k]["low_round_time"] = low_round(s, r)
    path.write_text(json.dumps(res, indent=1))
    head = "| step | 44.1 kHz | 48 kHz | 88.2 kHz | 96 kHz | 192 kHz |\n|---|---|---|---|---|---|"
    for part, title in (("valid", "Plucked held-out part"), ("validlow", "Low-register held-out part")):
        for key, sub in (("esr", ""), ("esr_dc_free", ", the error's DC removed")):
            print(f"\n{title}{sub}:\n{head}")
            for s in STEPS:
                print(f"| {s} | " + " | ".join(f"{100 * res[k][part][key]:.2f} %" if k in res else "-"
                                               for k in (f"Mordu_{s}_{r}" for r in RATES)) + " |")
    print(f"\nTraining time, first round + low-tone rounds (minutes; * = a low-tone round ships):\n{head}")
    for s in STEPS:
        cells = []
        for r in RATES:
            k = f"Mordu_{s}_{r}"
            v = res.get(k)
            cells.append(f"{v['train_time'] / 60:.0f} + {v['low_round_time'] / 60:.0f}"
                         f"{' *' if v['low_round_shipped'] else ''}" if v else "-")
        print(f"| {s} | " + " | ".join(cells) + " |")


def calibration_input():
    return np.concatenate([audio.calibration_clip(s) for s in (5001, 5002, 5003)])


def _loud_job(job):
    step, rate, x = job
    fs = render.RATES[rate]
    y = run_sequential(load_model(step, rate), (0.3 * x).astype(np.float32))
    return step, rate, loudness_db(y * ref.auto_gain(step, 0.3), fs) - loudness_db(x, fs)


def selected(args):
    """(step, rate) pairs named on the command line as STEP_RATE, else all 25."""
    if args:
        return [tuple(int(v) for v in a.split("_")) for a in args]
    return [(s, r) for r in RATES for s in STEPS]


def merged(name, new):
    EVAL.mkdir(parents=True, exist_ok=True)
    path = EVAL / name
    out = json.loads(path.read_text()) if path.exists() else {}
    out.update(new)
    path.write_text(json.dumps(out, indent=1))
    return out


def cmd_loudness(procs=6):
    x192 = calibration_input()
    xs = {r: render.to_rate(x192, r).astype(np.float32) for r in RATES}
    jobs = [(s, r, xs[r]) for s, r in selected(sys.argv[2:])]
    with get_context("spawn").Pool(procs) as pool:
        res = pool.map(_loud_job, jobs)
    out = merged("loudness.json", {f"Mordu_{s}_{r}": d for s, r, d in res})
    print("output minus input loudness (dB), Drive 0.3, level 1 + offset - 20 log10(Drive) dB, full wet:")
    print("| step | 44.1 kHz | 48 kHz | 88.2 kHz | 96 kHz | 192 kHz |")
    print("|---|---|---|---|---|---|")
    for s in STEPS:
        print(f"| {s} | " + " | ".join(f"{out[f'Mordu_{s}_{r}']:+.2f}" if f"Mordu_{s}_{r}" in out else "-"
                                       for r in RATES) + " |")


def run_with_state(model, x):
    """Sequential pass in blocks, tracking the largest |h| and |c|."""
    state = None
    hmax = cmax = 0.0
    outs = []
    with torch.no_grad():
        for i in range(0, len(x), 4096):
            xb = torch.from_numpy(np.asarray(x[i:i + 4096], dtype=np.float32))[None, :, None]
            h, state = model.rec(xb, state)
            outs.append((model.lin(h) + xb)[0, :, 0].numpy())
            hmax = max(hmax, float(h.abs().max()))
            cmax = max(cmax, float(state[1].abs().max()))
    return np.concatenate(outs), hmax, cmax


def _state_job(job):
    step, rate = job
    fs = render.RATES[rate]
    m = load_model(step, rate)
    vx, _ = train.load("valid", step, rate)
    vx = vx[: 10 * fs]
    t = np.arange(10 * fs) / fs
    # Stress: full-scale input at Drive 1.0, 82 Hz and 1 kHz tones, then silence.
    stress = np.concatenate([np.sin(2 * np.pi * 82.4 * t), np.sin(2 * np.pi * 1000 * t), np.zeros(2 * fs)])
    y1, h1, c1 = run_with_state(m, vx)
    y2, h2, c2 = run_with_state(m, stress.astype(np.float32))
    tail = y2[-fs // 10:]
    return f"Mordu_{step}_{rate}", {"max_out_heldout": float(np.abs(y1).max()), "max_c_heldout": c1,
                                    "max_out_stress": float(np.abs(y2).max()), "max_c_stress": c2,
                                    "max_h": max(h1, h2), "silence_tail_out": float(np.abs(tail).max())}


def cmd_state(procs=6):
    with get_context("spawn").Pool(procs) as pool:
        res = merged("state.json", dict(pool.map(_state_job, selected(sys.argv[2:]))))
    for k, v in sorted(res.items()):
        print(k, " ".join(f"{a}={b:.4g}" for a, b in v.items()))


def _tone_job(job):
    import tones
    step, rate = job
    return f"Mordu_{step}_{rate}", tones.tone_esr(load_model(step, rate), step, rate)


def cmd_tones(procs=6):
    """Steady sine tones, model against reference, every model."""
    import tones
    with get_context("spawn").Pool(procs) as pool:
        res = merged("tones.json", dict(pool.map(_tone_job, selected(sys.argv[2:]))))
    low = [tones.key(f, a) for f, a in tones.LOW]
    high = [tones.key(f, a) for f, a in tones.TONES if f > 300]
    print("| model | " + " | ".join(k.replace(" peak ", " Hz, ").replace(" Hz Hz", " Hz") for k in low)
          + " | 1 and 3 kHz, worst |")
    print("|---|" + "---|" * (len(low) + 1))
    for r in RATES:
        for s in STEPS:
            k = f"Mordu_{s}_{r}"
            if k in res:
                v = res[k]
                print(f"| {k} | " + " | ".join(f"{100 * v[t]:.2f} %" for t in low)
                      + f" | {100 * max(v[t] for t in high):.2f} % |")


def cmd_plots():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    rate = 96
    fs = render.RATES[rate]
    out_dir = REPO / "docs" / "boost-steps"
    out_dir.mkdir(parents=True, exist_ok=True)
    for s in STEPS:
        m = load_model(s, rate)
        fig, (a1, a2) = plt.subplots(1, 2, figsize=(12, 4.5))
        # Transfer curve: one period of a 100 Hz sine, well after the start and
        # away from the resampler's edge at the end.
        n = fs // 100
        for amp, col in ((1.0, "C0"), (0.3, "C1"), (0.1, "C2")):
            t = np.arange(30 * n) / fs
            x = (amp * np.sin(2 * np.pi * 100 * t)).astype(np.float32)
            with torch.no_grad():
                y = m(torch.from_numpy(x)[None, :, None])[0][0, :, 0].numpy()
            x192 = amp * np.sin(2 * np.pi * 100 * np.arange(30 * 1920) / 192000)
            yr = render.to_rate(ref.process(x192, s), rate)
            per = slice(20 * n, 21 * n + 1)
            a1.plot(x[per], y[per], col, lw=1.5, label=f"model, peak {amp}")
            a1.plot(x[per], yr[per], col, lw=0.8, ls="--")
        a1.set_xlabel("input (model sees instrument x Drive)")
        a1.set_ylabel("output before auto-gain")
        a1.set_title(f"Boost {s}: 100 Hz transfer curve (dashed: reference)")
        a1.grid(alpha=0.3)
        a1.legend(fontsize=8)
        # Spectrum: 1 kHz tone at peak 0.15 (instrument peak 0.5 at Drive 0.3).
        N = 1 << 16
        t = np.arange(N + fs // 10) / fs
        x = (0.15 * np.sin(2 * np.pi * 1000 * t)).astype(np.float32)
        with torch.no_grad():
            y = m(torch.from_numpy(x)[None, :, None])[0][0, :, 0].numpy()[-N:]
        w = np.blackman(N)
        spec = 20 * np.log10(np.abs(np.fft.rfft(y * w)) / (np.sum(w) / 2) + 1e-12)
        f = np.fft.rfftfreq(N, 1 / fs)
        a2.plot(f, spec, lw=0.7)
        a2.set_xscale("log")
        a2.set_xlim(100, fs / 2)
        a2.set_ylim(-140, 0)
        a2.set_xlabel("Hz")
        a2.set_ylabel("dB re peak 1.0")
        a2.set_title(f"Boost {s}: 1 kHz tone, peak 0.15, through Mordu_{s}_96")
        a2.grid(alpha=0.3, which="both")
        fig.tight_layout()
        fig.savefig(out_dir / f"step{s}.png", dpi=80)
        plt.close(fig)
        print("wrote", out_dir / f"step{s}.png")


def cmd_fixtures():
    out_dir = REPO / "tests" / "data" / "model-regression"
    out_dir.mkdir(parents=True, exist_ok=True)
    x192 = 0.3 * audio.calibration_clip(6001)
    for s, r in ((1, 48), (3, 96), (5, 192)):
        fs = render.RATES[r]
        x = render.to_rate(x192, r).astype(np.float32)
        # The strongest attack of the clip, starting a little before its peak.
        start = max(0, int(np.argmax(np.abs(x))) - 256 * fs // 48000)
        clip = x[start:start + 2048]
        m = load_model(s, r)
        with torch.no_grad():
            y = m(torch.from_numpy(clip)[None, :, None])[0][0, :, 0].numpy()
        doc = {"model": f"Mordu_{s}_{r}_json", "sampleRate": fs,
               "input": [float(v) for v in clip], "output": [float(v) for v in y.astype(np.float32)]}
        path = out_dir / f"Mordu_{s}_{r}.json"
        path.write_text(json.dumps(doc))
        print(path.name, path.stat().st_size, "bytes; input peak", float(np.abs(clip).max()),
              "output peak", float(np.abs(y).max()))


if __name__ == "__main__":
    {"esr": cmd_esr, "loudness": cmd_loudness, "state": cmd_state, "plots": cmd_plots, "tones": cmd_tones,
     "fixtures": cmd_fixtures, "candidate": cmd_candidate}[sys.argv[1]]()
