#!/usr/bin/python3
"""Trains one model:

    python3 train.py STEP RATE MINUTES [--tag TAG] [--init structured|plain|FILE.json]
                     [--lr START END] [--batch N] [--from CHECKPOINT] [--mix NAME]

LSTM(1 -> 40), dense 40 -> 1, output = network + input.  Truncated BPTT:
batches of random segments from every training split (class shares MIXES), a
warm-up of 15 ms without gradients, then 4 chunks of 1024 samples carrying
the state, one Adam step per chunk.  Loss: the mean of plain and
pre-emphasised error-to-signal ratio, each segment weighted by 1 / (its power
+ the batch's mean power), plus a DC term.  The learning rate rises over the
first 2 % of the steps, then decays exponentially; weights are clamped to
[-4, 4] after every step; from half-way an exponential moving average of the
weights is kept (window 5 % of the steps) and is the model the run ends with.
Checkpoints every minute to WORK/ckpt; a run started again resumes from its
checkpoint.  --from continues from a finished run's averaged weights.

--init structured (the default) starts from random weights in which three
units are set up as a first-order low-pass of the input at the reference's
80 Hz coupling corner (constant gates, a nearly linear candidate): the dense
layer subtracts it and every other unit's recurrent weights subtract it from
their input, so the network starts out seeing and passing on the high-passed
input that the reference's stages see.  --init plain: PyTorch's random start.
--init FILE.json: an exported model (e.g. the shipped one); with --structure
its three least used units are rebuilt that way.

Results: WORK/ckpt/Mordu_<step>_<rate>.<tag>.final.pt (the averaged and the
last weights) and .json (times, dev-set ESR); log lines say the dev ESR per class."""
import json
import math
import os
import sys
import time
from pathlib import Path

os.environ.setdefault("OMP_NUM_THREADS", "1")
import numpy as np
import torch

import reference as ref

torch.set_num_threads(1)

WORK = Path(os.environ.get("MODELGEN_WORK", "/work/modelgen-work"))
RATES = {44: 44100, 48: 48000, 88: 88200, 96: 96000, 192: 192000}
HIDDEN = 40
CHUNKS = 4
PRE_EMPH = 0.85
WEIGHT_LIMIT = 4.0
F_COUPLING = ref.F_INPUT_HP
LP_UNITS = 3
LP_SCALE = 0.15  # cell state of each low-pass unit per unit of low-passed input
LP_INPUT = 0.1   # candidate input weight of a low-pass unit: tanh stays within 0.4 % of linear
GATE_ON = 4.0    # each of the two biases of a gate held open: sigmoid(8) = 0.99966
# Share of the training segments per split.
MIXES = {
    "all": {"train": 0.18, "trainlow": 0.1, "trainguitar": 0.12, "trainchords": 0.05, "trainbass": 0.25,
            "traindrums": 0.12, "trainnoise": 0.09, "trainsweeps": 0.09},
}
# The same shares, and a fifth of the segments from clips with peaks of 2 to 4.
MIXES["hot"] = dict({k: 0.8 * v for k, v in MIXES["all"].items()}, trainhot=0.2)
DEV = ("dev", "devlow", "devguitar", "devchords", "devbass", "devdrums", "devnoise", "devsweeps", "devhot")
REPORT_EVERY = int(os.environ.get("MODELGEN_REPORT_EVERY", "500"))


class Model(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.rec = torch.nn.LSTM(1, HIDDEN, batch_first=True)
        self.lin = torch.nn.Linear(HIDDEN, 1)

    def forward(self, x, state=None):
        h, state = self.rec(x, state)
        return self.lin(h) + x, state


def warmup_len(rate):
    return int(round(0.015 * RATES[rate]))


# Samples per chunk, at every rate: longer chunks at the high rates learned
# several times slower for the time they took (the low-pass units carry the
# long memory; the clipper's own is far shorter than a chunk).
CHUNK = int(os.environ.get("MODELGEN_CHUNK", "1024"))


def chunk_len(rate):
    return CHUNK


def load(split, step, rate, mmap=False):
    """Input and reference output (at the step's output level) of a split."""
    d = WORK / "data"
    x = np.load(d / f"{split}_x_{rate}.npy", mmap_mode="r" if mmap else None)
    u = np.load(d / f"{split}_u{step}_{rate}.npy", mmap_mode="r" if mmap else None)
    if mmap:
        return x, u, ref.LEVELS[step]
    return x, (u * np.float32(ref.LEVELS[step])).astype(np.float32)


def esr_loss(pred, target):
    """Mean of plain and pre-emphasised ESR with per-segment weights, plus a DC term."""
    p = target.pow(2).mean(dim=1, keepdim=True)
    w = 1.0 / (p + p.mean())
    pe = lambda s: s[:, 1:] - PRE_EMPH * s[:, :-1]
    e = pred - target
    plain = (w * e.pow(2)).sum() / ((w * target.pow(2)).sum() + 1e-12)
    emph = (w * pe(e).pow(2)).sum() / ((w * pe(target).pow(2)).sum() + 1e-12)
    dc = (w[:, 0, 0] * e.mean(dim=1)[:, 0].pow(2)).sum() / ((w * target.pow(2)).mean(dim=1).sum() + 1e-12)
    return 0.5 * (plain + emph) + dc


def evaluate(model, x, y, seg, warm, batch=256):
    """ESR (plain, and with the error's DC removed), evaluating the audio in
    batched pieces, each preceded by `warm` samples of the audio before it."""
    n = len(x)
    starts = np.arange(0, n, seg)
    xb = np.zeros((len(starts), warm + seg), dtype=np.float32)
    for i, s in enumerate(starts):
        a = max(0, s - warm)
        piece = x[a:s + seg]
        xb[i, warm - (s - a):warm - (s - a) + len(piece)] = piece
    with torch.no_grad():
        out = []
        for i in range(0, len(xb), batch):
            p, _ = model(torch.from_numpy(xb[i:i + batch, :, None]))
            out.append(p[:, warm:, 0].numpy())
        p = np.concatenate(out).reshape(-1)[:n]  # the last piece was zero-padded
    e = p.astype(np.float64) - y
    esr = float(np.sum(e * e) / np.sum(y.astype(np.float64) ** 2))
    e0 = e - e.mean()
    esr_dc = float(np.sum(e0 * e0) / np.sum((y - y.mean()).astype(np.float64) ** 2))
    return esr, esr_dc, p


# ----------------------------------------------------------------------------
# Starting points

def _gate(g):
    """Rows of gate g (0 input, 1 forget, 2 candidate, 3 output) in PyTorch's layout."""
    return slice(g * HIDDEN, (g + 1) * HIDDEN)


def add_lowpass_units(model, rate, units):
    """Rebuilds `units` as low-passes of the input at the coupling corner and
    wires the rest of the network to subtract them (see the module text)."""
    fs = RATES[rate]
    a = math.exp(-2 * math.pi * F_COUPLING / fs)
    on = 1.0 / (1.0 + math.exp(-2 * GATE_ON))
    forget = math.log(a / (1 - a)) / 2
    # The input gate, not the candidate weight, scales what enters the cell: every
    # weight stays far above the size of an optimiser step.
    gain = LP_SCALE * (1 - a) / LP_INPUT
    inlet = math.log(gain / (1 - gain)) / 2
    sd = model.state_dict()
    wih, whh = sd["rec.weight_ih_l0"], sd["rec.weight_hh_l0"]
    bih, bhh = sd["rec.bias_ih_l0"], sd["rec.bias_hh_l0"]
    lw = sd["lin.weight"]
    per_unit = LP_SCALE * on  # h of one unit per unit of low-passed input
    lp = list(units)
    others = [u for u in range(HIDDEN) if u not in lp]
    with torch.no_grad():
        for u in lp:
            for g in range(4):
                r = g * HIDDEN + u
                wih[r, 0] = 0.0
                whh[r, :] = 0.0
                bih[r] = bhh[r] = 0.0
            bih[u] = bhh[u] = inlet                                    # input gate = gain
            bih[HIDDEN + u] = bhh[HIDDEN + u] = forget                 # forget gate = a
            wih[2 * HIDDEN + u, 0] = LP_INPUT                          # candidate ~ linear in x
            bih[3 * HIDDEN + u] = bhh[3 * HIDDEN + u] = GATE_ON        # output gate open
            lw[0, u] = -1.0 / (len(lp) * per_unit)
        for g in range(4):
            rows = [g * HIDDEN + u for u in others]
            for u in lp:
                whh[rows, u] = (-wih[rows, 0] / (len(lp) * per_unit)).clamp(-WEIGHT_LIMIT, WEIGHT_LIMIT)
    model.load_state_dict(sd)


def least_used_units(model, x, n):
    """The n units whose output contributes least (|dense weight| x RMS of h) on x."""
    with torch.no_grad():
        h, _ = model.rec(torch.from_numpy(np.ascontiguousarray(x, dtype=np.float32))[None, :, None])
    use = model.lin.weight[0].abs() * h[0].pow(2).mean(dim=0).sqrt()
    return [int(u) for u in torch.argsort(use)[:n]]


def load_json_model(path):
    doc = json.loads(Path(path).read_text())
    m = Model()
    m.load_state_dict({k: torch.tensor(v, dtype=torch.float32) for k, v in doc["state_dict"].items()})
    return m


# ----------------------------------------------------------------------------
# Training

class Batches:
    """Random training segments, drawn from the splits of a mix by their weights."""

    def __init__(self, mix, step, rate, seg_len):
        self.parts = [load(s, step, rate, mmap=True) for s in mix]
        self.weights = np.array(list(mix.values()), dtype=np.float64)
        self.weights /= self.weights.sum()
        self.seg_len = seg_len

    def draw(self, rng, batch):
        which = rng.choice(len(self.parts), size=batch, p=self.weights)
        xb = np.empty((batch, self.seg_len), dtype=np.float32)
        yb = np.empty((batch, self.seg_len), dtype=np.float32)
        for b, k in enumerate(which):
            x, u, level = self.parts[k]
            s = int(rng.integers(0, len(x) - self.seg_len))
            xb[b] = x[s:s + self.seg_len]
            yb[b] = u[s:s + self.seg_len] * np.float32(level)
        return torch.from_numpy(xb)[:, :, None], torch.from_numpy(yb)[:, :, None]


def dev_report(model, step, rate):
    warm = 4 * warmup_len(rate)
    out = {}
    for s in DEV:
        x, y = load(s, step, rate)
        out[s] = evaluate(model, x, y, 8192, warm)[0]
    return out


def fmt(res):
    return " ".join(f"{k[3:] or 'plucked'} {100 * v:.2f}" for k, v in res.items())


def run(model, batches, rate, total_steps, lr0, lr1, batch, ckpt, seed, log_eval):
    """Truncated-BPTT training for total_steps optimiser steps; resumes from ckpt.
    Returns (averaged model, seconds, steps)."""
    warm = warmup_len(rate)
    chunk = chunk_len(rate)
    torch.manual_seed(seed)
    rng = np.random.default_rng(seed)
    opt = torch.optim.Adam(model.parameters(), lr=lr0)
    avg = Model()
    avg.load_state_dict(model.state_dict())
    avg_from = total_steps // 2
    avg_decay = 1.0 - 1.0 / max(50.0, 0.05 * total_steps)
    done = 0
    elapsed = 0.0
    if ckpt.exists():
        st = torch.load(ckpt)
        model.load_state_dict(st["model"])
        avg.load_state_dict(st["avg"])
        opt.load_state_dict(st["opt"])
        done, elapsed = st["done"], st["elapsed"]
        rng = np.random.default_rng(st["rng_seed"])
        print(f"resumed at step {done}", flush=True)
    decay = math.log(lr1 / lr0)
    # A short linear warm-up of the rate: Adam's first steps move every weight by about
    # the rate whatever its gradient, which throws a fresh or a rebuilt network off.
    ramp = max(100, total_steps // 50)
    t0 = time.time() - elapsed
    last_ckpt = time.time()
    running = []
    params = list(model.parameters())
    avg_params = list(avg.parameters())
    while done < total_steps:
        xb, yb = batches.draw(rng, batch)
        with torch.no_grad():
            _, state = model(xb[:, :warm])
        for c in range(CHUNKS):
            if done >= total_steps:
                break
            lr = lr0 * math.exp(decay * done / total_steps) * min(1.0, (done + 1) / ramp)
            for g in opt.param_groups:
                g["lr"] = lr
            sl = slice(warm + c * chunk, warm + (c + 1) * chunk)
            pred, state = model(xb[:, sl], state)
            loss = esr_loss(pred, yb[:, sl])
            opt.zero_grad()
            loss.backward()
            torch.nn.utils.clip_grad_norm_(params, 5.0)
            opt.step()
            with torch.no_grad():
                for p in params:
                    p.clamp_(-WEIGHT_LIMIT, WEIGHT_LIMIT)
                if done >= avg_from:
                    for q, p in zip(avg_params, params):
                        q.mul_(avg_decay).add_(p, alpha=1.0 - avg_decay)
                else:
                    for q, p in zip(avg_params, params):
                        q.copy_(p)
            state = tuple(s.detach() for s in state)
            running.append(loss.item())
            done += 1
            if done % REPORT_EVERY == 0 or done == total_steps:
                line = log_eval(avg if done > avg_from else model)
                print(f"step {done}/{total_steps} t={time.time() - t0:.0f}s lr={lr:.2e} "
                      f"loss={np.mean(running):.5f} dev {line}", flush=True)
                running = []
        if time.time() - last_ckpt > 60 and done < total_steps:
            tmp = ckpt.with_suffix(".tmp")
            # Reseed at every checkpoint so a resumed run draws the same batches.
            rs = int(rng.integers(0, 2 ** 62))
            rng = np.random.default_rng(rs)
            torch.save({"model": model.state_dict(), "avg": avg.state_dict(), "opt": opt.state_dict(),
                        "done": done, "elapsed": time.time() - t0, "rng_seed": rs}, tmp)
            os.replace(tmp, ckpt)
            last_ckpt = time.time()
    return avg, time.time() - t0, done


def option(args, name, default=None, count=1):
    if name not in args:
        return default
    i = args.index(name)
    return args[i + 1] if count == 1 else args[i + 1:i + 1 + count]


# Nominal optimiser steps per second of budget at one thread (batch 64, 1024-sample
# chunks); the step count comes from the budget, so a run is reproducible
# whatever the machine's load.
STEPS_PER_SECOND = 1.8 * 1024


def main():
    step, rate, minutes = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    args = sys.argv[4:]
    tag = option(args, "--tag", "main")
    init = option(args, "--init", "structured")
    batch = int(option(args, "--batch", "64"))
    lr0, lr1 = (float(v) for v in option(args, "--lr", ("5e-3", "1e-4"), 2))
    mix = MIXES[option(args, "--mix", "all")]
    start = option(args, "--from")
    name = f"Mordu_{step}_{rate}.{tag}"
    ck = WORK / "ckpt"
    ck.mkdir(parents=True, exist_ok=True)
    final = ck / f"{name}.final.pt"
    if final.exists():
        print("already done", flush=True)
        return
    seed = 1000 * step + rate + sum(map(ord, tag))
    torch.manual_seed(seed)
    model = Model()
    if start:
        model.load_state_dict(torch.load(start)["model"])
    elif init.endswith(".json"):
        model = load_json_model(init)
        if "--structure" in args:
            x, _ = load("dev", step, rate)
            add_lowpass_units(model, rate, least_used_units(model, x, LP_UNITS))
    elif init == "structured":
        add_lowpass_units(model, rate, range(HIDDEN - LP_UNITS, HIDDEN))
    elif init != "plain":
        raise SystemExit(f"unknown --init {init}")
    chunk = chunk_len(rate)
    total_steps = int(minutes * 60 * STEPS_PER_SECOND / chunk * 64 / batch)
    batches = Batches(mix, step, rate, warmup_len(rate) + CHUNKS * chunk)
    print(f"{name}: {total_steps} steps, batch {batch}, chunk {chunk}, warm-up {warmup_len(rate)}, "
          f"lr {lr0:g} -> {lr1:g}, init {start or init}", flush=True)
    print("start dev " + fmt(dev_report(model, step, rate)), flush=True)
    avg, train_time, done = run(model, batches, rate, total_steps, lr0, lr1, batch, ck / f"{name}.pt", seed,
                                lambda m: fmt(dev_report(m, step, rate)))
    dev_avg, dev_last = dev_report(avg, step, rate), dev_report(model, step, rate)
    print(f"end dev (average) {fmt(dev_avg)}\nend dev (last) {fmt(dev_last)}", flush=True)
    meta = {"steps": done, "train_time": train_time, "minutes": minutes, "batch": batch, "lr": [lr0, lr1],
            "init": start or init, "dev": dev_avg, "dev_last": dev_last}
    if start:
        prior = json.loads(Path(start).with_suffix(".json").read_text()) if Path(start).with_suffix(".json").exists() \
            else {}
        meta["prior_train_time"] = prior.get("train_time", 0.0) + prior.get("prior_train_time", 0.0)
    tmp = final.with_suffix(".tmp")
    torch.save(dict(meta, model=avg.state_dict(), last=model.state_dict()), tmp)
    os.replace(tmp, final)
    final.with_suffix(".json").write_text(json.dumps(meta, indent=1))
    (ck / f"{name}.pt").unlink(missing_ok=True)
    print(f"finished: {done} steps, {train_time:.0f}s", flush=True)


if __name__ == "__main__":
    main()
