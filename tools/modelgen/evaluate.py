#!/usr/bin/python3
"""Measures the exported models (the JSON files as shipped, read back into torch).

    python3 evaluate.py esr [STEP_RATE ...]
                                   held-out ESR of every model on every class -> WORK/eval/esr.json
    python3 evaluate.py table      the tables of WORK/eval/esr.json (markdown)
    python3 evaluate.py loudness   loudness through model + auto-gain at Drive 0.3, per class
    python3 evaluate.py state      largest |output|, |h|, |c| on held-out and stress input
    python3 evaluate.py tones [STEP_RATE ...]
                                   steady sine tones against the reference -> WORK/eval/tones.json
    python3 evaluate.py engine [STEP_RATE ...]
                                   the plug-in's float32 arithmetic and activations against torch
    python3 evaluate.py plots      docs/boost-steps/step<N>.png (96 kHz models)
    python3 evaluate.py fixtures [STEP_RATE ...]
                                   tests/data/model-regression/*.json
    python3 evaluate.py candidate STEP RATE CHECKPOINT
                                   a trained checkpoint (before export) on every held-out
                                   class and the tones -> WORK/eval/candidates/<checkpoint>.json
"""
import json
import sys
import time
from multiprocessing import get_context
from pathlib import Path

import numpy as np
import torch

import audio
import calibrate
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
CLASSES = tuple(render.HELD_OUT)
# Past the knobs' range (peaks 2 to 4): measured and shown, no goal, not in the median.
HOT = "validhot"
# Goal per held-out class: plain ESR below this (sustained bass: Boost 1-2, Boost 3-5).
GOALS = {"valid": 0.01, "validguitar": 0.01, "validdrums": 0.02, "validnoise": 0.02, "validsweeps": 0.02}
BASS_GOAL = {1: 0.02, 2: 0.02, 3: 0.05, 4: 0.05, 5: 0.05}


def goal(cls, step):
    return BASS_GOAL[step] if cls == "validbass" else GOALS.get(cls)


def load_model(step, rate):
    return train.load_json_model(MODELS / f"Mordu_{step}_{rate}.json")


def run_sequential(model, xs, block=16384):
    """Model output for each signal in xs, each in one pass from zero state as the
    plug-in runs it; the signals run side by side as one batch (zero-padded to the
    longest), in blocks that carry the state (torch keeps every time step's gates)."""
    single = isinstance(xs, np.ndarray)
    xs = [xs] if single else list(xs)
    n = max(len(x) for x in xs)
    xb = np.zeros((len(xs), n), dtype=np.float32)
    for i, x in enumerate(xs):
        xb[i, :len(x)] = x
    out = np.empty_like(xb)
    state = None
    with torch.no_grad():
        for i in range(0, n, block):
            p, state = model(torch.from_numpy(np.ascontiguousarray(xb[:, i:i + block]))[:, :, None], state)
            out[:, i:i + block] = p[:, :, 0].numpy()
    res = [out[i, :len(x)] for i, x in enumerate(xs)]
    return res[0] if single else res


def esr(p, y):
    e = p.astype(np.float64) - y
    y = y.astype(np.float64)
    e0, y0 = e - e.mean(), y - y.mean()
    return float(np.sum(e * e) / np.sum(y * y)), float(np.sum(e0 * e0) / np.sum(y0 * y0))


def held_out_esr(model, step, rate):
    """{class split: {"esr", "esr_dc_free"}} on every held-out class."""
    splits = CLASSES + (HOT,)
    data = [train.load(c, step, rate) for c in splits]
    outs = run_sequential(model, [x for x, _ in data])
    res = {}
    for c, p, (_, y) in zip(splits, outs, data):
        e, e_dc = esr(p, y)
        res[c] = {"esr": e, "esr_dc_free": e_dc}
    return res


def misses(res, step):
    """Held-out classes above their goal."""
    return [c for c in CLASSES if goal(c, step) is not None and res[c]["esr"] >= goal(c, step)]


def cmd_candidate():
    import tones
    step, rate, path = int(sys.argv[2]), int(sys.argv[3]), Path(sys.argv[4])
    st = torch.load(path)
    out = {}
    for key in ("model", "last"):
        if key not in st:
            continue
        m = train.Model()
        m.load_state_dict(st[key])
        out[key] = held_out_esr(m, step, rate)
        out[key + "_tones"] = tones.tone_esr(m, step, rate)
    d = EVAL / "candidates"
    d.mkdir(parents=True, exist_ok=True)
    (d / (path.name[:-len(".final.pt")] + ".json")).write_text(json.dumps(out, indent=1))
    for key in ("model", "last"):
        if key in out:
            r = out[key]
            print(f"{path.name} {key}: " + " ".join(f"{render.HELD_OUT[c]} {100 * r[c]['esr']:.2f}%" for c in CLASSES)
                  + f"; tones max {100 * max(out[key + '_tones'].values()):.2f}%; misses {misses(r, step)}", flush=True)


def _esr_job(job):
    step, rate = job
    t = time.time()
    # Taken before the file is read: a file exported during the run is measured again next time.
    mtime = (MODELS / f"Mordu_{step}_{rate}.json").stat().st_mtime
    out = held_out_esr(load_model(step, rate), step, rate)
    out.update({"eval_seconds": time.time() - t, "mtime": mtime})
    return f"Mordu_{step}_{rate}", out


def cmd_esr(procs=6):
    """Measures every exported model (or those named) not yet measured in its
    current version, on every held-out class, sequentially from zero state."""
    EVAL.mkdir(parents=True, exist_ok=True)
    path = EVAL / "esr.json"
    res = json.loads(path.read_text()) if path.exists() else {}
    jobs = []
    for s, r in selected(sys.argv[2:]):
        k = f"Mordu_{s}_{r}"
        f = MODELS / f"{k}.json"
        if k not in res or res[k].get("mtime") != f.stat().st_mtime or any(c not in res[k] for c in CLASSES + (HOT,)):
            jobs.append((s, r))
    with get_context("spawn").Pool(max(1, min(procs, len(jobs)))) as pool:
        for k, v in pool.imap_unordered(_esr_job, jobs):
            res[k] = v
            path.write_text(json.dumps(res, indent=1))
    cmd_table()


def cmd_table():
    res = json.loads((EVAL / "esr.json").read_text())
    print("| model | " + " | ".join(render.HELD_OUT[c] for c in CLASSES) + " | peaks 2 to 4 (no goal) |")
    print("|---|" + "---|" * (len(CLASSES) + 1))
    values = []
    for r in RATES:
        for s in STEPS:
            k = f"Mordu_{s}_{r}"
            if k not in res:
                continue
            cells = []
            for c in CLASSES:
                v = res[k][c]["esr"]
                values.append(v)
                g = goal(c, s)
                cells.append(f"{100 * v:.2f} %" + (" (!)" if g is not None and v >= g else ""))
            cells.append(f"{100 * res[k][HOT]['esr']:.2f} %" if HOT in res[k] else "-")
            print(f"| {k} | " + " | ".join(cells) + " |")
    if values:
        print(f"\nmedian over models and classes {100 * np.median(values):.2f} %; (!) = above its goal")
    worst_dc = max((abs(res[k][c]["esr"] - res[k][c]["esr_dc_free"]) for k in res for c in CLASSES if c in res[k]),
                   default=0.0)
    print(f"largest change from removing the error's DC: {100 * worst_dc:.3f} percentage points")


def _loud_job(job):
    step, rate = job
    fs = render.RATES[rate]
    xs = calibrate.calibration_mix()
    m = load_model(step, rate)
    names = list(xs)
    ins = [render.to_rate(xs[c], rate).astype(np.float32) for c in names]
    outs = run_sequential(m, [calibrate.DRIVE * x for x in ins])
    g = ref.auto_gain(step, calibrate.DRIVE)
    res = {c: loudness_db(y * g, fs) - loudness_db(x, fs) for c, x, y in zip(names, ins, outs)}
    res["mix"] = loudness_db(np.concatenate(outs) * g, fs) - loudness_db(np.concatenate(ins), fs)
    return step, rate, res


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
    jobs = selected(sys.argv[2:])
    with get_context("spawn").Pool(min(procs, len(jobs))) as pool:
        res = pool.map(_loud_job, jobs)
    out = merged("loudness.json", {f"Mordu_{s}_{r}": d for s, r, d in res})
    print("output minus input loudness (dB), Drive 0.3, level 1 + offset - 20 log10(Drive) dB, full wet; the mix:")
    print("| step | 44.1 kHz | 48 kHz | 88.2 kHz | 96 kHz | 192 kHz |")
    print("|---|---|---|---|---|---|")
    for s in STEPS:
        print(f"| {s} | " + " | ".join(f"{out[f'Mordu_{s}_{r}']['mix']:+.2f}" if f"Mordu_{s}_{r}" in out else "-"
                                       for r in RATES) + " |")
    names = [c for c in calibrate.CLASSES]
    print("\nper class, 96 kHz set (spread over the five rates in brackets):")
    print("| step | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for s in STEPS:
        cells = []
        for c in names:
            v = [out[f"Mordu_{s}_{r}"][c] for r in RATES if f"Mordu_{s}_{r}" in out]
            m96 = out.get(f"Mordu_{s}_96", {}).get(c)
            cells.append((f"{m96:+.1f}" if m96 is not None else "-") + (f" ({min(v):+.1f}..{max(v):+.1f})" if v else ""))
        print(f"| {s} | " + " | ".join(cells) + " |")


def _engine_sigmoid(a):
    """The plug-in's sigmoid approximation (engine/Activations.h), in float32."""
    f = np.float32
    a = np.clip(a, f(-3709.64282), f(3709.64282))
    x2 = a * a
    p = ((x2 * f(1.90805372e-06) + f(0.000255174498)) * x2 + f(0.0208503678)) * x2 + f(0.5)
    s = p * a
    return f(0.5) + (f(0.5) * s) * (f(1.0) / np.sqrt(s * s + f(1.0)))


def _engine_tanh(a):
    f = np.float32
    a = np.clip(a, f(-1855.99353), f(1855.99353))
    x2 = a * a
    p = ((x2 * f(0.000243153292) + f(0.00818199944)) * x2 + f(0.166769937)) * x2 + f(1.0)
    t = p * a
    return (f(1.0) / np.sqrt(t * t + f(1.0))) * t


def engine_forward(step, rate, xs):
    """The exported file run as the plug-in runs it: float32 throughout and the
    engine's approximate activations, the signals of xs side by side from zero state."""
    doc = json.loads((MODELS / f"Mordu_{step}_{rate}.json").read_text())
    sd = {k: np.array(v, dtype=np.float32) for k, v in doc["state_dict"].items()}
    wih, whh = sd["rec.weight_ih_l0"][:, 0], sd["rec.weight_hh_l0"]
    b = sd["rec.bias_ih_l0"] + sd["rec.bias_hh_l0"]
    wl, bl = sd["lin.weight"][0], sd["lin.bias"][0]
    H = train.HIDDEN
    x = np.stack(xs).astype(np.float32)
    h = np.zeros((len(xs), H), dtype=np.float32)
    c = np.zeros_like(h)
    out = np.empty_like(x)
    for n in range(x.shape[1]):
        z = h @ whh.T + b + x[:, n, None] * wih
        i, f, g, o = (_engine_sigmoid(z[:, :H]), _engine_sigmoid(z[:, H:2 * H]), _engine_tanh(z[:, 2 * H:3 * H]),
                      _engine_sigmoid(z[:, 3 * H:]))
        c = f * c + i * g
        h = o * _engine_tanh(c)
        out[:, n] = h @ wl + bl + x[:, n]
    return out


def _engine_job(job):
    step, rate = job
    fs = render.RATES[rate]
    n = 2 * fs
    pieces, refs = [], []
    for c in CLASSES:
        x, y = train.load(c, step, rate)
        # The loudest 2 s of the class.
        e = np.convolve(x.astype(np.float64) ** 2, np.ones(fs // 10), "same")[::fs // 10]
        a = min(len(x) - n, max(0, int(np.argmax(e)) * (fs // 10) - fs))
        pieces.append(x[a:a + n])
        refs.append(y[a:a + n])
    eng = engine_forward(step, rate, pieces)
    tor = run_sequential(load_model(step, rate), pieces)
    res = {}
    for c, p, t, y in zip(CLASSES, eng, tor, refs):
        res[c] = {"engine_vs_torch": float(np.max(np.abs(p - t))), "esr_engine": esr(p, y)[0], "esr_torch": esr(t, y)[0]}
    return f"Mordu_{step}_{rate}", res


def cmd_engine(procs=6):
    """The plug-in's arithmetic against torch on the loudest 2 s of every held-out class."""
    jobs = selected(sys.argv[2:])
    with get_context("spawn").Pool(min(procs, len(jobs))) as pool:
        res = merged("engine.json", dict(pool.map(_engine_job, jobs)))
    for k, v in sorted(res.items()):
        print(k, f"largest |engine - torch| {max(d['engine_vs_torch'] for d in v.values()):.2e}; "
                 f"largest ESR change {100 * max(abs(d['esr_engine'] - d['esr_torch']) for d in v.values()):.3f} "
                 f"points", flush=True)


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
    vx = np.concatenate([train.load(c, step, rate)[0][: 8 * fs] for c in CLASSES])
    t = np.arange(10 * fs) / fs
    # Stress: full-scale input at Drive 1.0: 82 Hz and 1 kHz sines, a 41 Hz saw, then silence.
    saw = 2 * ((41.2 * t) % 1.0) - 1
    stress = np.concatenate([np.sin(2 * np.pi * 82.4 * t), np.sin(2 * np.pi * 1000 * t), saw, np.zeros(2 * fs)])
    y1, h1, c1 = run_with_state(m, vx)
    y2, h2, c2 = run_with_state(m, stress.astype(np.float32))
    tail = y2[-fs // 10:]
    return f"Mordu_{step}_{rate}", {"max_out_heldout": float(np.abs(y1).max()), "max_c_heldout": c1,
                                    "max_out_stress": float(np.abs(y2).max()), "max_c_stress": c2,
                                    "max_h": max(h1, h2), "silence_tail_out": float(np.abs(tail).max())}


def cmd_state(procs=6):
    jobs = selected(sys.argv[2:])
    with get_context("spawn").Pool(min(procs, len(jobs))) as pool:
        res = merged("state.json", dict(pool.map(_state_job, jobs)))
    for k, v in sorted(res.items()):
        print(k, " ".join(f"{a}={b:.4g}" for a, b in v.items()))


def _tone_job(job):
    import tones
    step, rate = job
    return f"Mordu_{step}_{rate}", tones.tone_esr(load_model(step, rate), step, rate)


def cmd_tones(procs=6):
    """Steady sine tones, model against reference, every model."""
    import tones
    jobs = selected(sys.argv[2:])
    with get_context("spawn").Pool(min(procs, len(jobs))) as pool:
        res = merged("tones.json", dict(pool.map(_tone_job, jobs)))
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
        level = 20 * np.log10(np.abs(np.fft.rfft(y * w)) / (np.sum(w) / 2) + 1e-12)
        f = np.fft.rfftfreq(N, 1 / fs)
        a2.plot(f, level, lw=0.7)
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
    """Regression fixtures (all three, or those named as STEP_RATE)."""
    out_dir = REPO / "tests" / "data" / "model-regression"
    out_dir.mkdir(parents=True, exist_ok=True)
    x192 = 0.3 * audio.calibration_clip(6001)
    for s, r in selected(sys.argv[2:]) if len(sys.argv) > 2 else ((1, 48), (3, 96), (5, 192)):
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
    {"esr": cmd_esr, "table": cmd_table, "loudness": cmd_loudness, "state": cmd_state, "plots": cmd_plots,
     "tones": cmd_tones, "fixtures": cmd_fixtures, "candidate": cmd_candidate, "engine": cmd_engine}[sys.argv[1]]()
