#!/usr/bin/python3
"""Trains and exports all 25 models, longest first, at most JOBS (default 9)
training processes on the machine at once (its own and any other train.py
already running), each single-threaded under `nice -n 10`.  A model whose
held-out ESR after its run is above EXTEND_ABOVE gets up to three further runs
from the finished model (train.py --extend --round K), worst model first.  Every finished model is exported and
checked (export.py).  Logs go to WORK/logs/<name>.log.  Started again, it skips
finished work, leaves running trainings alone and resumes interrupted ones from
their checkpoints.

    nohup /usr/bin/python3 run_all.py > /work/modelgen-work/run_all.log 2>&1 &"""
import json
import os
import subprocess
import sys
import time
from pathlib import Path

import train

HERE = Path(__file__).resolve().parent
MODELS = HERE.parents[1] / "resources" / "models"
BUDGET_MIN = {44: 20, 48: 20, 88: 30, 96: 30, 192: 40}
EXTEND_MIN = {44: 12, 48: 12, 88: 18, 96: 15, 192: 25}
EXTEND_ABOVE = 0.009
MAX_ROUNDS = 3
# No new run starts after this wall-clock time (HH:MM), when given.
START_BEFORE = os.environ.get("MODELGEN_START_BEFORE")
JOBS = int(os.environ.get("MODELGEN_JOBS", "9"))
CKPT = train.WORK / "ckpt"


def running_trainings():
    """(step, rate) of every train.py process on the machine."""
    out = subprocess.run(["pgrep", "-af", "modelgen/train.py"], capture_output=True, text=True).stdout
    found = set()
    for line in out.splitlines():
        parts = line.split()
        for i, p in enumerate(parts):
            if p.endswith("modelgen/train.py") and i + 2 < len(parts):
                found.add((int(parts[i + 1]), int(parts[i + 2])))
    return found


def meta(s, r):
    p = CKPT / f"Mordu_{s}_{r}.json"
    return json.loads(p.read_text()) if p.exists() else None


def exported(s, r):
    j = MODELS / f"Mordu_{s}_{r}.json"
    f = CKPT / f"Mordu_{s}_{r}.final.pt"
    return j.exists() and f.exists() and j.stat().st_mtime > f.stat().st_mtime


def main():
    order = [(s, r) for r in (192, 96, 88, 48, 44) for s in (5, 1, 4, 2, 3)]
    logs = train.WORK / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1", MKL_NUM_THREADS="1")
    mine = {}
    while True:
        for p in [p for p in mine if p.poll() is not None]:
            s, r, kind, log = mine.pop(p)
            log.close()
            print(time.strftime("%H:%M:%S"), "finished", kind, f"Mordu_{s}_{r}", "rc", p.returncode, flush=True)
        busy = running_trainings()
        for s, r in order:
            if (s, r) not in busy and (CKPT / f"Mordu_{s}_{r}.final.pt").exists() and not exported(s, r):
                e = subprocess.run([sys.executable, str(HERE / "export.py"), str(s), str(r)], cwd=HERE, env=env,
                                   capture_output=True, text=True)
                print(time.strftime("%H:%M:%S"), e.stdout.strip(), e.stderr.strip()[-2000:], flush=True)
        # Further runs first (they are for the models furthest from the goal),
        # then first runs, longest first.
        ext = []
        for s, r in order:
            m = meta(s, r)
            done_rounds = sum((CKPT / f"Mordu_{s}_{r}.{t}.done").exists() for t in ("ext", "ext2", "ext3"))
            if m and m["esr"] > EXTEND_ABOVE and done_rounds < MAX_ROUNDS:
                ext.append((m["esr"], s, r, done_rounds + 1))
        todo = [(s, r, k) for _, s, r, k in sorted(ext, reverse=True)]
        todo += [(s, r, 0) for s, r in order if meta(s, r) is None]
        todo = [t for t in todo if (t[0], t[1]) not in busy]
        if START_BEFORE and time.strftime("%H:%M") >= START_BEFORE:
            todo = []
        if not todo and not busy:
            break
        while todo and len(busy) < JOBS:
            s, r, rnd = todo.pop(0)
            kind = "first" if rnd == 0 else f"extend round {rnd}"
            name = f"Mordu_{s}_{r}"
            log = open(logs / f"{name}.log", "a")
            args = [str(s), str(r), str(BUDGET_MIN[r] if rnd == 0 else EXTEND_MIN[r])]
            if rnd:
                args += ["--extend", "--round", str(rnd)]
            p = subprocess.Popen(["nice", "-n", "10", sys.executable, str(HERE / "train.py")] + args,
                                 stdout=log, stderr=subprocess.STDOUT, env=env, cwd=HERE)
            mine[p] = (s, r, kind, log)
            busy.add((s, r))
            print(time.strftime("%H:%M:%S"), "started", kind, name, flush=True)
        time.sleep(15)
    print(time.strftime("%H:%M:%S"), "all done", flush=True)


if __name__ == "__main__":
    main()
