#!/usr/bin/python3
"""Trains one model: python3 train.py STEP RATE MINUTES [--extend|--finetune [--round K]]

LSTM(1 -> 40), dense 40 -> 1, output = network + input.  Truncated BPTT:
batches of 64 random segments, a 200-sample warm-up (scaled with the rate)
without gradients, then 4 chunks of 1024 samples carrying the state, one Adam
step per chunk.  Loss: error-to-signal ratio after a first-order pre-emphasis
plus a DC term.  Learning rate decays exponentially from 5e-3 to 2e-4 over the
run (with --extend: a further run from the finished model, 1e-3 to 1e-4);
the number of steps comes from the time budget at a nominal speed, so a
run is reproducible whatever the machine's load.  Weights are clamped to
[-4, 4] after every step.  Checkpoints every minute to WORK/ckpt; a run that
is started again resumes from its checkpoint.  The final model is kept.

--finetune: the low-tone round.  Starts from the first round's finished model
(round K > 1: from round K - 1's), trains on the plucked and the low-register
material together (trainlow, about 40 % of the segments) with the loss
averaged over plain and pre-emphasised ESR, so the lows are not starved;
1e-3 decaying to 1e-4 (later rounds 5e-4 to 5e-5).  Writes Mordu_<step>_<rate>.ft<K>.final.pt and .ft<K>.json
beside the first round's files, which it leaves alone: run_lowtones.py decides
which model ships."""
import json
import math
import os
import sys
import time
from pathlib import Path

os.environ.setdefault("OMP_NUM_THREADS", "1")
import numpy as np
import torch

torch.set_num_threads(1)

WORK = Path(os.environ.get("MODELGEN_WORK", "/work/modelgen-work"))
HIDDEN = 40
BATCH = 64
CHUNK = 1024
CHUNKS = 4
LR_START, LR_END = 5e-3, 2e-4
EXT_LR_START, EXT_LR_END = 1e-3, 1e-4
PRE_EMPH = 0.85
WEIGHT_LIMIT = 4.0
# Optimiser steps per second of budget (measured at one thread, 44.1/48 kHz
# segment shapes; the segment shape does not depend on the rate).
STEPS_PER_SECOND = float(os.environ.get("MODELGEN_STEPS_PER_SECOND", "2.0"))


class Model(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.rec = torch.nn.LSTM(1, HIDDEN, batch_first=True)
        self.lin = torch.nn.Linear(HIDDEN, 1)

    def forward(self, x, state=None):
        h, state = self.rec(x, state)
        return self.lin(h) + x, state


def warmup_len(rate):
    return 200 * max(1, rate // 48)


def esr_loss(pred, target, plain=0.0):
    """Pre-emphasised ESR, mixed with weight `plain` with the plain ESR, plus a DC term.
    The pre-emphasis weights 100 Hz about 40 dB below the top of the band."""
    pe = lambda s: s[:, 1:] - PRE_EMPH * s[:, :-1]
    err = pe(pred - target)
    ref = pe(target)
    esr = err.pow(2).sum() / (ref.pow(2).sum() + 1e-10)
    if plain:
        esr_plain = (pred - target).pow(2).sum() / (target.pow(2).sum() + 1e-10)
        esr = (1.0 - plain) * esr + plain * esr_plain
    dc = (pred - target).mean(dim=1).pow(2).mean() / (target.pow(2).mean() + 1e-10)
    return esr + dc


def load(split, step, rate):
    d = WORK / "data"
    x = np.load(d / f"{split}_x_{rate}.npy")
    y = np.load(d / f"{split}_y{step}_{rate}.npy")
    return x, y


def load_joined(splits, step, rate):
    pairs = [load(s, step, rate) for s in splits]
    return np.concatenate([p[0] for p in pairs]), np.concatenate([p[1] for p in pairs])


def evaluate(model, x, y, seg, warm, batch=256):
    """Held-out ESR (plain, and with the error's DC removed), evaluating the
    audio in batched pieces, each preceded by `warm` samples of the audio before it."""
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


def main():
    step, rate, minutes = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    extend = "--extend" in sys.argv[4:]
    finetune = "--finetune" in sys.argv[4:]
    # --round K: a K-th further run (K >= 2) for a model still short of the goal.
    rnd = int(sys.argv[sys.argv.index("--round") + 1]) if "--round" in sys.argv else 1
    tag = "ext" if rnd == 1 else f"ext{rnd}"
    if finetune:
        return main_finetune(step, rate, minutes, rnd)
    name = f"Mordu_{step}_{rate}"
    (WORK / "ckpt").mkdir(parents=True, exist_ok=True)
    final = WORK / "ckpt" / f"{name}.final.pt"
    meta_path = WORK / "ckpt" / f"{name}.json"
    model = Model()
    prior_time = 0.0
    prior_steps = 0
    if extend:
        # A second run from the finished model: a warm restart of Adam at a lower
        # rate, decaying further; the model it ends with replaces the first.
        ckpt = WORK / "ckpt" / f"{name}.{tag}.pt"
        marker = WORK / "ckpt" / f"{name}.{tag}.done"
        if marker.exists():
            print("extension already done", flush=True)
            return
        st = torch.load(final)
        model.load_state_dict(st["model"])
        prior_time, prior_steps = st["train_time"], st["steps"]
        lr0, lr1, seed = EXT_LR_START, EXT_LR_END, 7 * rnd + 1000 * step + rate
    else:
        ckpt = WORK / "ckpt" / f"{name}.pt"
        marker = final
        if final.exists():
            print("already done", flush=True)
            return
        lr0, lr1, seed = LR_START, LR_END, 1000 * step + rate
    x, y = load("train", step, rate)
    vx, vy = load("valid", step, rate)
    warm = warmup_len(rate)
    total_steps = int(minutes * 60 * STEPS_PER_SECOND)
    train_time, done = run(model, x, y, vx, vy, rate, warm, total_steps, lr0, lr1, ckpt, seed)
    train_time += prior_time
    done += prior_steps
    esr, esr_dc, _ = evaluate(model, vx, vy, 4096, warm * 4)
    print(f"final held-out esr={esr:.5f} (dc-free {esr_dc:.5f}) train_time={train_time:.0f}s", flush=True)
    tmp = final.with_suffix(".tmp")
    torch.save({"model": model.state_dict(), "steps": done, "train_time": train_time,
                "esr": esr, "esr_dc_free": esr_dc}, tmp)
    os.replace(tmp, final)
    meta = {"steps": done, "train_time": train_time, "esr": esr, "esr_dc_free": esr_dc}
    if extend:
        meta["extended_minutes"] = minutes + (json.loads(meta_path.read_text()).get("extended_minutes", 0)
                                              if rnd > 1 else 0)
        marker.write_text("done\n")
    meta_path.write_text(json.dumps(meta))


FT_LR_START, FT_LR_END = 1e-3, 1e-4
# Later rounds continue from a model already adapted to the lows: a gentler restart.
FT_LATER_LR_START, FT_LATER_LR_END = 5e-4, 5e-5
FT_PLAIN = 0.5
REPORT_EVERY = int(os.environ.get("MODELGEN_REPORT_EVERY", "500"))


def main_finetune(step, rate, minutes, rnd):
    name = f"Mordu_{step}_{rate}"
    ck = WORK / "ckpt"
    final = ck / f"{name}.ft{rnd}.final.pt"
    if final.exists():
        print("already done", flush=True)
        return
    start = ck / (f"{name}.final.pt" if rnd == 1 else f"{name}.ft{rnd - 1}.final.pt")
    st = torch.load(start)
    model = Model()
    model.load_state_dict(st["model"])
    x, y = load_joined(("train", "trainlow"), step, rate)
    fs = {44: 44100, 48: 48000, 88: 88200, 96: 96000, 192: 192000}[rate]
    warm = warmup_len(rate)
    # Progress: 8 s of each held-out part and the six low tones.
    import tones
    parts = [tuple(a[:8 * fs] for a in load(p, step, rate)) for p in ("valid", "validlow")]
    tones.reference_outputs(step, rate)

    def report(m):
        e = [evaluate(m, px, py, 4096, warm * 4)[0] for px, py in parts]
        t = tones.tone_esr(m, step, rate, tones.LOW)
        return (f"held-out excerpts plucked {100 * e[0]:.2f}% low {100 * e[1]:.2f}%, low tones max "
                f"{100 * max(t.values()):.2f}% (" + " ".join(f"{100 * v:.1f}" for v in t.values()) + ")")

    total_steps = int(minutes * 60 * STEPS_PER_SECOND)
    lr0, lr1 = (FT_LR_START, FT_LR_END) if rnd == 1 else (FT_LATER_LR_START, FT_LATER_LR_END)
    train_time, done = run(model, x, y, None, None, rate, warm, total_steps, lr0, lr1,
                           ck / f"{name}.ft{rnd}.pt", 31 * rnd + 1000 * step + rate, plain=FT_PLAIN,
                           report=report)
    meta = {"steps": done, "train_time": train_time, "start": start.name, "minutes": minutes,
            "prior_train_time": st["train_time"] if rnd == 1 else st["prior_train_time"],
            "finetune_time": train_time + (0.0 if rnd == 1 else st["finetune_time"])}
    tmp = final.with_suffix(".tmp")
    torch.save(dict(meta, model=model.state_dict()), tmp)
    os.replace(tmp, final)
    (ck / f"{name}.ft{rnd}.json").write_text(json.dumps(meta))
    print(f"finished round {rnd}: {done} steps, {train_time:.0f}s", flush=True)


def run(model, x, y, vx, vy, rate, warm, total_steps, lr0, lr1, ckpt, seed, plain=0.0, report=None):
    """Truncated-BPTT training for total_steps optimiser steps, the rate decaying
    exponentially from lr0 to lr1; resumes from ckpt when it exists."""
    fs = {44: 44100, 48: 48000, 88: 88200, 96: 96000, 192: 192000}[rate]
    vsl = slice(0, 8 * fs)  # a short fixed held-out excerpt for progress lines
    seg_len = warm + CHUNK * CHUNKS
    torch.manual_seed(seed)
    rng = np.random.default_rng(seed)
    opt = torch.optim.Adam(model.parameters(), lr=lr0)
    done = 0
    elapsed = 0.0
    if ckpt.exists():
        st = torch.load(ckpt)
        model.load_state_dict(st["model"])
        opt.load_state_dict(st["opt"])
        done = st["done"]
        elapsed = st["elapsed"]
        rng = np.random.default_rng(st["rng_seed"])
        print(f"resumed at step {done}", flush=True)
    decay = math.log(lr1 / lr0)
    t0 = time.time() - elapsed
    last_ckpt = time.time()
    running = []
    xt = torch.from_numpy(x)
    yt = torch.from_numpy(y)
    max_start = len(x) - seg_len
    while done < total_steps:
        starts = torch.from_numpy(rng.integers(0, max_start, BATCH))
        idx = starts[:, None] + torch.arange(seg_len)[None, :]
        xb = xt[idx].unsqueeze(-1)
        yb = yt[idx].unsqueeze(-1)
        with torch.no_grad():
            _, state = model(xb[:, :warm])
        for c in range(CHUNKS):
            if done >= total_steps:
                break
            lr = lr0 * math.exp(decay * done / total_steps)
            for g in opt.param_groups:
                g["lr"] = lr
            sl = slice(warm + c * CHUNK, warm + (c + 1) * CHUNK)
            pred, state = model(xb[:, sl], state)
            loss = esr_loss(pred, yb[:, sl], plain)
            opt.zero_grad()
            loss.backward()
            torch.nn.utils.clip_grad_norm_(model.parameters(), 5.0)
            opt.step()
            with torch.no_grad():
                for p in model.parameters():
                    p.clamp_(-WEIGHT_LIMIT, WEIGHT_LIMIT)
            state = tuple(s.detach() for s in state)
            running.append(loss.item())
            done += 1
            if done % REPORT_EVERY == 0:
                if report:
                    line = report(model)
                else:
                    esr, esr_dc, _ = evaluate(model, vx[vsl], vy[vsl], 4096, warm * 4)
                    line = f"held-out-excerpt esr={esr:.5f} (dc-free {esr_dc:.5f})"
                print(f"step {done}/{total_steps} t={time.time() - t0:.0f}s lr={lr:.2e} "
                      f"loss={np.mean(running):.5f} {line}", flush=True)
                running = []
        if time.time() - last_ckpt > 60:
            tmp = ckpt.with_suffix(".tmp")
            # Reseed at every checkpoint so a resumed run draws the same batches.
            rs = int(rng.integers(0, 2 ** 62))
            rng = np.random.default_rng(rs)
            torch.save({"model": model.state_dict(), "opt": opt.state_dict(), "done": done,
                        "elapsed": time.time() - t0, "rng_seed": rs}, tmp)
            os.replace(tmp, ckpt)
            last_ckpt = time.time()
    return time.time() - t0, done


if __name__ == "__main__":
    main()
