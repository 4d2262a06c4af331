#!/usr/bin/python3
"""Trains, exports and measures the models, at most JOBS training processes on
the machine at once, each single-threaded under `nice -n 10`, longest first.

Every model gets a first run (train.py, tag "main": the structured start,
MAIN_MIN minutes).  A model whose dev-set ESR (the one-clip-a-class dev
splits, never the held-out ones) misses a class goal gets up to MAX_ROUNDS - 1
further runs from its last result (tags ext2, ext3, ...; Adam restarted at
EXT_LR).  The run nearest the goal on the dev set ships: export.py writes and
checks its file, and evaluate.py esr measures it on the held-out classes.
Logs: WORK/logs/<name>.<tag>.log; the choice: WORK/eval/selection.json.
Started again, it skips finished work and resumes interrupted runs from their
checkpoints.

JOBS: MODELGEN_JOBS (default 6), or the number in the file MODELGEN_JOBS_FILE,
read again before every launch.  Models: all 25, or those named as STEP_RATE.

    nohup /usr/bin/python3 run_all.py > /work/modelgen-work/run_all.log 2>&1 &"""
import json
import os
import subprocess
import sys
import time
from pathlib import Path

import train

HERE = Path(__file__).resolve().parent
CKPT = train.WORK / "ckpt"
RATES = (44, 48, 88, 96, 192)
MAIN_MIN = {44: 60, 48: 60, 88: 60, 96: 60, 192: 60}
EXT_MIN = {44: 30, 48: 30, 88: 30, 96: 30, 192: 30}
# MODELGEN_MAIN_MIN: "MIN[,NAME=MIN...]" sets the first run's budget for every model,
# or for the models named (a run resumed with another budget keeps its steps so far).
_override = [v for v in os.environ.get("MODELGEN_MAIN_MIN", "").split(",") if v]


def main_minutes(s, r):
    name = f"Mordu_{s}_{r}"
    minutes = MAIN_MIN[r]
    for v in _override:
        key, _, val = v.rpartition("=")
        if not key or key == name:
            minutes = float(val)
    return minutes
EXT_LR = ("1e-3", "5e-5")
MAX_ROUNDS = int(os.environ.get("MODELGEN_MAX_ROUNDS", "3"))
# No new run starts after this wall-clock time (HH:MM), when given.
START_BEFORE = os.environ.get("MODELGEN_START_BEFORE")
# Dev split: goal, as for the held-out class it stands for (bass: Boost 1-2, 3-5).
DEV_GOALS = {"dev": 0.01, "devguitar": 0.01, "devdrums": 0.02, "devnoise": 0.02, "devsweeps": 0.02}
DEV_BASS_GOAL = {1: 0.02, 2: 0.02, 3: 0.05, 4: 0.05, 5: 0.05}


def jobs_allowed():
    f = os.environ.get("MODELGEN_JOBS_FILE")
    if f:
        try:
            return max(1, int(Path(f).read_text().split()[0]))
        except (OSError, ValueError, IndexError):
            pass
    return int(os.environ.get("MODELGEN_JOBS", "6"))


def running_trainings():
    """(step, rate) of every train.py process on the machine (started by any driver or by
    hand), one entry a process."""
    out = subprocess.run(["pgrep", "-af", "train.py"], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        parts = line.split()
        for i, p in enumerate(parts):
            if Path(p).name == "train.py" and i + 2 < len(parts) and parts[i - 1].endswith("python3"):
                try:
                    found.append((int(parts[i + 1]), int(parts[i + 2])))
                except ValueError:
                    pass
    return found


# MODELGEN_HOT_MIN: every model's second run is a fine-tune of its first on the
# "hot" mix (a fifth of the segments from clips with peaks of 2 to 4), this many
# minutes, Adam from HOT_LR; it ships when it meets every dev goal (else the
# nearer of the two).
HOT_MIN = float(os.environ.get("MODELGEN_HOT_MIN", "0"))
HOT_LR = ("5e-4", "5e-5")
if HOT_MIN:
    MAX_ROUNDS = 2


def tag(k):
    if HOT_MIN and k == 2:
        return "hot"
    return "main" if k == 1 else f"ext{k}"


def meta(s, r, k):
    p = CKPT / f"Mordu_{s}_{r}.{tag(k)}.final.json"
    return json.loads(p.read_text()) if p.exists() else None


def score(s, r, m):
    """Largest ratio of a dev ESR to its goal (below 1: every dev goal met)."""
    goals = dict(DEV_GOALS, devbass=DEV_BASS_GOAL[s])
    return max(m["dev"][k] / g for k, g in goals.items())


def rounds_done(s, r):
    k = 0
    while meta(s, r, k + 1) is not None:
        k += 1
    return k


def finished(s, r):
    k = rounds_done(s, r)
    if HOT_MIN:
        return k >= 2
    return k >= MAX_ROUNDS or (k >= 1 and score(s, r, meta(s, r, k)) < 1.0)


def best_round(s, r):
    ks = range(1, rounds_done(s, r) + 1)
    if HOT_MIN and len(ks) >= 2 and score(s, r, meta(s, r, 2)) < 1.0:
        return 2
    return min(ks, key=lambda k: score(s, r, meta(s, r, k)))


def main():
    models = [tuple(int(v) for v in a.split("_")) for a in sys.argv[1:]] or \
             [(s, r) for r in RATES for s in range(1, 6)]
    order = sorted(models, key=lambda p: (-MAIN_MIN[p[1]], -p[0]))
    logs = train.WORK / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1", MKL_NUM_THREADS="1")
    py = sys.executable
    sel_path = train.WORK / "eval" / "selection.json"
    sel_path.parent.mkdir(parents=True, exist_ok=True)
    selection = json.loads(sel_path.read_text()) if sel_path.exists() else {}
    if HOT_MIN:  # a model shipped from its first run alone still gets the second
        selection = {n: t for n, t in selection.items()
                     if rounds_done(*(int(v) for v in n[len("Mordu_"):].split("_"))) >= 2}
    mine = {}
    failures = {}
    # Shipped models not yet measured in their current version (e.g. after a restart).
    esr_path = train.WORK / "eval" / "esr.json"
    measured = json.loads(esr_path.read_text()) if esr_path.exists() else {}
    files = HERE.parents[1] / "resources" / "models"
    measuring = [n[len("Mordu_"):] for n in selection
                 if measured.get(n, {}).get("mtime") != (files / f"{n}.json").stat().st_mtime]
    evaluating = None
    while True:
        for p in [p for p in mine if p.poll() is not None]:
            s, r, k, log = mine.pop(p)
            log.close()
            if p.returncode:
                failures[(s, r)] = failures.get((s, r), 0) + 1
            print(time.strftime("%H:%M:%S"), f"finished Mordu_{s}_{r} {tag(k)} rc {p.returncode}", flush=True)
        # Two readings a moment apart, the larger one: a single listing can miss a process.
        procs = running_trainings()
        time.sleep(1)
        procs = max(procs, running_trainings(), key=len)
        own = [(s, r) for s, r, _, _ in mine.values()]
        busy = set(procs) | set(own)
        count = len(procs) + sum(1 for p in own if p not in procs)
        late = bool(START_BEFORE) and time.strftime("%H:%M") >= START_BEFORE
        for s, r in order:
            name = f"Mordu_{s}_{r}"
            if (s, r) in busy or name in selection or rounds_done(s, r) == 0:
                continue
            if finished(s, r) or late:
                k = best_round(s, r)
                ck = CKPT / f"{name}.{tag(k)}.final.pt"
                e = subprocess.run([py, str(HERE / "export.py"), "--ckpt", str(ck), str(s), str(r)],
                                   cwd=HERE, env=env, capture_output=True, text=True)
                print(time.strftime("%H:%M:%S"), e.stdout.strip(), e.stderr.strip()[-2000:], flush=True)
                if e.returncode:
                    continue
                selection[name] = tag(k)
                sel_path.write_text(json.dumps(selection, indent=1))
                print(time.strftime("%H:%M:%S"), name, "ships", tag(k), flush=True)
                measuring.append(f"{s}_{r}")
        # Held-out measurements take a slot of their own, one model at a time.
        if evaluating is not None and evaluating[0].poll() is not None:
            evaluating[1].close()
            evaluating = None
        if evaluating is None and measuring and count < jobs_allowed():
            m = measuring.pop(0)
            log = open(logs / f"Mordu_{m}.esr.log", "a")
            evaluating = (subprocess.Popen(["nice", "-n", "10", py, str(HERE / "evaluate.py"), "esr", m],
                                           stdout=log, stderr=subprocess.STDOUT, env=env, cwd=HERE), log)
        if evaluating is not None:
            count += 1
        todo = [] if late else [(s, r) for s, r in order
                                if (s, r) not in busy and f"Mordu_{s}_{r}" not in selection
                                and not finished(s, r) and failures.get((s, r), 0) < 2]
        todo.sort(key=lambda p: rounds_done(*p))  # first runs before further ones
        if not todo and not busy and not mine and not measuring and evaluating is None:
            break
        while todo and count < jobs_allowed():
            s, r = todo.pop(0)
            k = rounds_done(s, r) + 1
            name = f"Mordu_{s}_{r}"
            args = [py, str(HERE / "train.py"), str(s), str(r)]
            if k == 1:
                args += [str(main_minutes(s, r)), "--tag", "main"]
            elif HOT_MIN:
                args += [str(HOT_MIN), "--tag", "hot", "--from", str(CKPT / f"{name}.main.final.pt"),
                         "--lr", *HOT_LR, "--mix", "hot"]
            else:
                args += [str(EXT_MIN[r]), "--tag", tag(k), "--from", str(CKPT / f"{name}.{tag(k - 1)}.final.pt"),
                         "--lr", *EXT_LR]
            log = open(logs / f"{name}.{tag(k)}.log", "a")
            p = subprocess.Popen(["nice", "-n", "10"] + args, stdout=log, stderr=subprocess.STDOUT, env=env, cwd=HERE)
            mine[p] = (s, r, k, log)
            busy.add((s, r))
            count += 1
            print(time.strftime("%H:%M:%S"), f"started {name} {tag(k)}", flush=True)
        time.sleep(15)
    print(time.strftime("%H:%M:%S"), "all done", flush=True)


if __name__ == "__main__":
    main()
