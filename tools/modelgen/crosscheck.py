#!/usr/bin/python3
"""A second opinion on the shipped models, on material made here and nowhere
else: none of it comes from audio.py or material.py, nor from their methods
(no string loops, no band-limited steps), so it says how the models carry over
to what a user brings rather than how well they fit the generator's style.

    python3 crosscheck.py run [PROCS] [STEP_RATE ...]   -> WORK/eval/crosscheck/<model>.json
    python3 crosscheck.py table                 (markdown)

Material (192 kHz, nothing above 18 kHz, as in training; model input = the clip scaled to
a peak of 0.15 and of 0.5, as instrument x Drive):
  guitar   additive strums, palm mutes and a vibrato lead
  bass     saw and square notes 41-196 Hz, each summed from its partials, with
           attack/decay/sustain/release envelopes; also per note
  drums    a loop of pitch-swept sine kicks, noise-and-tone snares, hats, toms
  noise    pink noise (1/f spectrum shaped in the frequency domain) at -20 dBFS
  sweep    an exponential sine sweep 40 Hz to 10 kHz, split into bands
  hot      guitar and bass at peaks 2 and 4, past the trained range ("Input Adj"
           +12 dB on a full-scale instrument at Drive 1.0): reported, no goal
ESR: plain, one pass of the exported file from zero state, against
reference.process at 192 kHz, input and target resampled to the model's rate."""
import json
import sys
from multiprocessing import get_context

import numpy as np
from scipy import signal

import evaluate
import reference as ref
import render
import train

FS = ref.BASE_RATE
RATES = render.RATES
OUT = train.WORK / "eval" / "crosscheck"
CACHE = train.WORK / "data" / "crosscheck"
PEAKS = (0.15, 0.5)
HOT_PEAKS = (2.0, 4.0)
TOP = 18000.0
GOAL = {"guitar": 0.01, "drums": 0.02, "noise": 0.02, "sweep 40 Hz-8 kHz": 0.02}
BASS_GOAL = {1: 0.02, 2: 0.02, 3: 0.05, 4: 0.05, 5: 0.05}
BASS_NOTES = (41.2, 49.0, 55.0, 61.7, 73.4, 82.4, 98.0, 110.0, 130.8, 146.8, 164.8, 196.0)
SWEEP = (40.0, 10000.0, 8.0)
SWEEP_BANDS = ((40, 80), (80, 160), (160, 1000), (1000, 8000), (40, 8000))


def additive(f0, n, amp_of_k, fs=FS, vibrato=None, decay_of_k=None):
    """Sum of harmonics k f0 (k f0 < TOP) over n samples; vibrato (depth, rate) in
    semitones and Hz; decay_of_k: per-partial exponential decay time in s."""
    t = np.arange(n) / fs
    inst = f0 * np.ones(n)
    if vibrato:
        inst = f0 * 2.0 ** (vibrato[0] / 12.0 * np.sin(2 * np.pi * vibrato[1] * t))
    phase = 2 * np.pi * np.cumsum(inst) / fs
    y = np.zeros(n)
    for k in range(1, int(TOP / (f0 * 1.06 if vibrato else f0)) + 1):
        a = amp_of_k(k)
        if a == 0.0:
            continue
        part = a * np.sin(k * phase)
        if decay_of_k is not None:
            part *= np.exp(-t / decay_of_k(k))
        y += part
    return y


def adsr(n, a, d, s, r, fs=FS):
    env = np.full(n, s)
    na, nd, nr = int(a * fs), int(d * fs), int(r * fs)
    env[:na] = np.linspace(0, 1, na, endpoint=False)
    env[na:na + nd] = np.linspace(1, s, nd, endpoint=False)
    env[n - nr:] *= np.linspace(1, 0, nr)
    return env


def place(total, parts):
    y = np.zeros(total)
    for start, p in parts:
        i = int(start * FS)
        m = min(len(p), total - i)
        y[i:i + m] += p[:m]
    return y


def guitar(rng):
    parts, t = [], 0.0
    chords = ((82.4, 123.5, 164.8, 207.7, 246.9, 329.6), (110.0, 164.8, 220.0, 277.2, 329.6),
              (98.0, 146.8, 196.0, 246.9, 293.7, 392.0), (146.8, 220.0, 293.7, 370.0))
    for ch in chords:  # strums: each string 12-25 ms after the last, bright partials that decay faster
        for j, f in enumerate(ch):
            n = int(1.6 * FS)
            p = additive(f * (1 + rng.uniform(-0.002, 0.002)), n, lambda k: 1.0 / k ** 1.1,
                         decay_of_k=lambda k: 1.4 / (1 + 0.25 * k))
            parts.append((t + j * rng.uniform(0.012, 0.025), 0.3 * p))
        t += 1.5
    for f in (82.4, 82.4, 98.0, 110.0, 82.4, 123.5, 82.4, 73.4):  # palm mutes: short, dull
        n = int(0.22 * FS)
        p = additive(f, n, lambda k: 1.0 / k ** 1.8, decay_of_k=lambda k: 0.09 / (1 + 0.5 * k))
        parts.append((t, p * adsr(n, 0.002, 0.05, 0.6, 0.05)))
        t += 0.25
    for f in (329.6, 392.0, 440.0, 587.3, 523.3, 659.3, 880.0):  # lead with vibrato
        n = int(0.55 * FS)
        p = additive(f, n, lambda k: 1.0 / k ** 1.4, vibrato=(0.35, 5.5),
                     decay_of_k=lambda k: 0.9 / (1 + 0.2 * k))
        parts.append((t, p * adsr(n, 0.004, 0.1, 0.7, 0.08)))
        t += 0.5
    return place(int((t + 0.6) * FS), parts)


def bass_note(f, wave, n):
    amp = (lambda k: 1.0 / k) if wave == "saw" else (lambda k: 1.0 / k if k % 2 else 0.0)
    return additive(f, n, amp) * adsr(n, 0.006, 0.15, 0.75, 0.05)


def bass(rng):
    """The note sequence, and (start, end) sample of each note for the per-note figures."""
    parts, spans, t = [], [], 0.0
    for i, f in enumerate(BASS_NOTES):
        n = int(rng.uniform(0.55, 0.8) * FS)
        parts.append((t, bass_note(f, "saw" if i % 2 == 0 else "square", n)))
        spans.append((f, int(t * FS), int(t * FS) + n))
        t += n / FS + 0.05
    return place(int((t + 0.2) * FS), parts), spans


def sine_sweep(f_start, f_end, dur, a=1.0):
    t = np.arange(int(dur * FS)) / FS
    k = np.log(f_end / f_start)
    return a * np.sin(2 * np.pi * f_start * dur / k * (np.exp(t * k / dur) - 1.0))


def drums(rng):
    beat = 60.0 / 110.0
    parts = []

    def kick():
        n = int(0.45 * FS)
        t = np.arange(n) / FS
        f = 45.0 + 115.0 * np.exp(-t / 0.03)
        return np.sin(2 * np.pi * np.cumsum(f) / FS) * np.exp(-t / 0.16)

    def snare():
        n = int(0.25 * FS)
        t = np.arange(n) / FS
        noise = signal.sosfilt(signal.butter(2, (900, 9000), "bandpass", fs=FS, output="sos"), rng.normal(size=n))
        return 0.5 * np.sin(2 * np.pi * 185 * t) * np.exp(-t / 0.05) + 1.2 * noise * np.exp(-t / 0.07)

    def hat():
        n = int(0.08 * FS)
        noise = signal.sosfilt(signal.butter(4, (7000, TOP), "bandpass", fs=FS, output="sos"), rng.normal(size=n))
        return 0.4 * noise * np.exp(-np.arange(n) / FS / 0.018)

    def tom(f0):
        n = int(0.4 * FS)
        t = np.arange(n) / FS
        f = f0 * (1.0 + 0.6 * np.exp(-t / 0.05))
        return np.sin(2 * np.pi * np.cumsum(f) / FS) * np.exp(-t / 0.2)

    for bar in range(4):
        b0 = bar * 4 * beat
        for q in (0, 1.5, 2.5) if bar % 2 else (0, 2):
            parts.append((b0 + q * beat, kick()))
        for q in (1, 3):
            parts.append((b0 + q * beat, snare()))
        for e in range(8):
            parts.append((b0 + e * beat / 2, hat() * (1.0 if e % 2 == 0 else 0.6)))
        if bar == 3:
            for j, f in enumerate((140.0, 110.0, 85.0)):
                parts.append((b0 + 3 * beat + j * beat / 3, tom(f)))
    return place(int((16 * beat + 0.5) * FS), parts)


def pink(rng, seconds=5.0):
    n = int(seconds * FS)
    spectrum = np.fft.rfft(rng.normal(size=n))
    f = np.fft.rfftfreq(n, 1.0 / FS)
    shape = np.where((f >= 20) & (f <= TOP), 1.0 / np.sqrt(np.maximum(f, 1.0)), 0.0)
    y = np.fft.irfft(spectrum * shape, n)
    return y * (0.1 / np.sqrt(np.mean(y * y)))  # -20 dBFS RMS


def clips():
    """{name: (x at 192 kHz, extra)}: the model inputs."""
    rng = np.random.default_rng(20261228)
    out = {}
    g = guitar(rng)
    b, spans = bass(rng)
    d = drums(rng)
    s = sine_sweep(*SWEEP)
    for peak in PEAKS:
        for name, x in (("guitar", g), ("bass", b), ("drums", d), ("sweep", s)):
            out[f"{name} {peak}"] = x * (peak / np.max(np.abs(x)))
    out["noise -20 dBFS"] = pink(rng)
    # Beyond the knobs' training range: "Input Adj" up to +12 dB on a full-scale instrument.
    for peak in HOT_PEAKS:
        for name, x in (("guitar", g), ("bass", b)):
            out[f"hot {name} {peak}"] = x * (peak / np.max(np.abs(x)))
    return out, spans


def cached_clips():
    """clips(), made once and kept in CACHE."""
    p = CACHE / "clips.npz"
    if not p.exists():
        material, spans = clips()
        CACHE.mkdir(parents=True, exist_ok=True)
        np.savez(CACHE / "clips.tmp.npz", spans=np.array(spans), **material)
        (CACHE / "clips.tmp.npz").replace(p)
    d = np.load(p)
    spans = [(float(f), int(a), int(b)) for f, a, b in d["spans"]]
    return {k: d[k] for k in d.files if k != "spans"}, spans


def _reference_job(job):
    name, step = job
    reference_out(name, cached_clips()[0][name], step)


def reference_out(name, x, step):
    CACHE.mkdir(parents=True, exist_ok=True)
    p = CACHE / f"{name.replace(' ', '_')}_u{step}.npy"
    if p.exists():
        return np.load(p)
    y = ref.process(x, step)
    np.save(p, y)
    return y


def esr(p, y):
    return evaluate.esr(p, y)[0]


def sweep_time(f, fs):
    f0, f1, dur = SWEEP
    return int(dur * np.log(f / f0) / np.log(f1 / f0) * fs)


def measure(step, rate, material, spans):
    fs = RATES[rate]
    names = list(material)
    xs = [render.to_rate(material[n], rate) for n in names]
    ys = [render.to_rate(reference_out(n, material[n], step), rate) for n in names]
    model = evaluate.load_model(step, rate)
    ps = evaluate.run_sequential(model, [x.astype(np.float32) for x in xs])
    res = {}
    for n, p, y in zip(names, ps, ys):
        if n.startswith("sweep"):
            for lo, hi in SWEEP_BANDS:
                a, b = sweep_time(lo, fs), sweep_time(hi, fs)
                res[f"{n} {lo}-{hi} Hz"] = esr(p[a:b], y[a:b])
        else:
            res[n] = esr(p, y)
        if n.startswith("bass"):
            for f, a, b in spans:
                a, b = a * fs // FS, b * fs // FS
                res[f"{n} note {f:g} Hz"] = esr(p[a:b], y[a:b])
    return res


def _run_one(job):
    s, r = job
    material, spans = cached_clips()
    name = f"Mordu_{s}_{r}"
    mtime = (evaluate.MODELS / f"{name}.json").stat().st_mtime
    res = dict(measure(s, r, material, spans), mtime=mtime)
    (OUT / f"{name}.json").write_text(json.dumps(res, indent=1))
    return name, res


def cmd_run(args):
    procs = int(args.pop(0)) if args and "_" not in args[0] else 1
    models = [tuple(int(v) for v in a.split("_")) for a in args] or \
             [(s, r) for r in RATES for s in range(1, 6)]
    OUT.mkdir(parents=True, exist_ok=True)
    material, _ = cached_clips()
    with get_context("spawn").Pool(max(1, procs)) as pool:
        # The references first, each made once, then the models side by side.
        pool.map(_reference_job, [(n, s) for n in material for s in sorted({s for s, _ in models})])
        for name, res in pool.imap_unordered(_run_one, models):
            print(name, " ".join(f"{k}: {100 * v:.2f}" for k, v in res.items() if k != "mtime"
                                 and "note" not in k), flush=True)


def classes(res, step):
    """{class: (figure, goal)}; a class's figure is the worse of its two peaks."""
    def worst(prefix, suffix=""):
        return max(v for k, v in res.items()
                   if k.startswith(prefix) and k.endswith(suffix) and "note" not in k)
    return {"guitar": (worst("guitar"), GOAL["guitar"]),
            "bass": (worst("bass"), BASS_GOAL[step]),
            "drums": (worst("drums"), GOAL["drums"]),
            "noise": (worst("noise"), GOAL["noise"]),
            "sweep 40 Hz-8 kHz": (worst("sweep", " 40-8000 Hz"), GOAL["sweep 40 Hz-8 kHz"]),
            "sweep 40-80 Hz": (worst("sweep", " 40-80 Hz"), None),
            "peak 2-4, worst": (worst("hot"), None)}


def cmd_table():
    done = {p.stem: json.loads(p.read_text()) for p in OUT.glob("*.json")}
    cols = ["guitar", "bass", "drums", "noise", "sweep 40 Hz-8 kHz", "sweep 40-80 Hz", "peak 2-4, worst"]
    print("| model | " + " | ".join(cols) + " | worst bass note |")
    print("|---" * (len(cols) + 2) + "|")
    allv = []
    for r in RATES:
        for s in range(1, 6):
            name = f"Mordu_{s}_{r}"
            if name not in done:
                continue
            c = classes(done[name], s)
            cells = []
            for k in cols:
                v, g = c[k]
                if g is not None:
                    allv.append(v)
                cells.append(f"{100 * v:.2f} %" + (" (!)" if g is not None and v >= g else ""))
            notes = {k: v for k, v in done[name].items() if "note" in k}
            wk = max(notes, key=notes.get)
            cells.append(f"{100 * notes[wk]:.2f} % ({wk.split('note ')[1]})")
            print(f"| {name} | " + " | ".join(cells) + " |")
    print(f"\nmedian over models and classes {100 * float(np.median(allv)):.2f} %; (!) = above its goal")


if __name__ == "__main__":
    cmd, rest = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else ("table", [])
    {"run": lambda: cmd_run(rest), "table": cmd_table}[cmd]()
