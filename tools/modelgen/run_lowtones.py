#!/usr/bin/python3
"""The low-tone round for all 25 models: fine-tunes each first-round model on
the plucked and the low-register material (train.py --finetune), measures every
result on both held-out parts and the steady tones (evaluate.py candidate),
gives a model still short of the goal up to MAX_ROUNDS rounds, and exports the
best model that is better overall than the first round's, or keeps the first
round's file.

Goal: held-out plucked ESR under 1 % and every 100 Hz and 300 Hz tone (peaks
0.1, 0.3, 1.0) under 3 %.  A candidate may replace the first-round model only
if its plucked ESR stays under 1 % (or below the first round's, where that was
already above), and both its low held-out ESR and its worst low tone are
lower.  Among those it takes the one nearest the goal: the smallest
max(plucked / 1 %, worst low tone / 3 %).

At most JOBS (default 10) training processes on the machine at once, each
single-threaded under `nice -n 10`.  Logs: WORK/logs/<name>.ft.log; results:
WORK/eval/lowtones/.  Started again, it skips finished work and resumes
interrupted runs from their checkpoints.

    nohup /usr/bin/python3 run_lowtones.py > /work/modelgen-work/run_lowtones.log 2>&1 &"""
import json
import os
import subprocess
import sys
import time
from pathlib import Path

import train
from run_all import running_trainings

HERE = Path(__file__).resolve().parent
CKPT = train.WORK / "ckpt"
RESULTS = train.WORK / "eval" / "lowtones"
RATES = (44, 48, 88, 96, 192)
# Minutes per round (round 1, later rounds); the heavy steps at 44.1 and 48 kHz learn slowest.
FIRST_MIN = {44: 20, 48: 20, 88: 20, 96: 20, 192: 25}
LATER_MIN = {44: 20, 48: 20, 88: 15, 96: 15, 192: 20}
HEAVY_MIN = {(5, 44): (40, 30), (4, 44): (30, 25), (5, 48): (30, 25), (4, 48): (30, 25)}
MAX_ROUNDS = int(os.environ.get("MODELGEN_MAX_ROUNDS", "3"))
PLUCKED_GOAL, TONE_GOAL = 0.01, 0.03
JOBS = int(os.environ.get("MODELGEN_JOBS", "10"))
# No new round starts after this wall-clock time (HH:MM), when given.
START_BEFORE = os.environ.get("MODELGEN_START_BEFORE")


def minutes(s, r, k):
    first, later = HEAVY_MIN.get((s, r), (FIRST_MIN[r], LATER_MIN[r]))
    return first if k == 1 else later


def result(s, r, k):
    p = RESULTS / f"Mordu_{s}_{r}.r{k}.json"
    return json.loads(p.read_text()) if p.exists() else None


def low_tone_max(res):
    return max(v for t, v in res["tones"].items() if int(t.split()[0]) <= 300)


def score(res):
    return max(res["valid"]["esr"] / PLUCKED_GOAL, low_tone_max(res) / TONE_GOAL)


def meets_goal(res):
    return res["valid"]["esr"] < PLUCKED_GOAL and low_tone_max(res) < TONE_GOAL


def acceptable(res, base):
    limit = PLUCKED_GOAL if base["valid"]["esr"] < PLUCKED_GOAL else base["valid"]["esr"]
    return (res["valid"]["esr"] < limit and res["validlow"]["esr"] < base["validlow"]["esr"]
            and low_tone_max(res) < low_tone_max(base))


def choose(s, r):
    """Round to ship (0: keep the first round's model), from the rounds measured so far."""
    base = result(s, r, 0)
    best, best_score = 0, None
    k = 1
    while (res := result(s, r, k)) is not None:
        if acceptable(res, base) and (best_score is None or score(res) < best_score):
            best, best_score = k, score(res)
        k += 1
    return best


def rounds_done(s, r):
    k = 0
    while result(s, r, k + 1) is not None:
        k += 1
    return k


def finished(s, r):
    k = rounds_done(s, r)
    return k >= MAX_ROUNDS or (k >= 1 and meets_goal(result(s, r, k)))


def main():
    order = sorted(((s, r) for r in RATES for s in range(1, 6)), key=lambda p: -minutes(*p, 1))
    logs = train.WORK / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    RESULTS.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1", MKL_NUM_THREADS="1")
    py = sys.executable
    mine = {}
    failures = {}
    selection_path = RESULTS / "selection.json"
    selection = json.loads(selection_path.read_text()) if selection_path.exists() else {}
    while True:
        for p in [p for p in mine if p.poll() is not None]:
            s, r, k, log = mine.pop(p)
            log.close()
            if p.returncode:
                failures[(s, r)] = failures.get((s, r), 0) + 1
            print(time.strftime("%H:%M:%S"), f"finished Mordu_{s}_{r} round {k} rc {p.returncode}", flush=True)
        busy = running_trainings() | {(s, r) for s, r, _, _ in mine.values()}
        late = START_BEFORE and time.strftime("%H:%M") >= START_BEFORE
        for s, r in order:
            name = f"Mordu_{s}_{r}"
            if (s, r) in busy or name in selection or rounds_done(s, r) == 0:
                continue
            if finished(s, r) or late:
                k = choose(s, r)
                if k:
                    e = subprocess.run([py, str(HERE / "export.py"), "--ckpt",
                                        str(CKPT / f"{name}.ft{k}.final.pt"), str(s), str(r)],
                                       cwd=HERE, env=env, capture_output=True, text=True)
                    print(time.strftime("%H:%M:%S"), e.stdout.strip(), e.stderr.strip()[-2000:], flush=True)
                    if e.returncode:
                        continue
                selection[name] = k
                selection_path.write_text(json.dumps(selection, indent=1))
                print(time.strftime("%H:%M:%S"), name, "ships", f"round {k}" if k else "the first round's model",
                      flush=True)
        todo = [] if late else [(s, r) for s, r in order
                                if (s, r) not in busy and f"Mordu_{s}_{r}" not in selection and not finished(s, r)
                                and failures.get((s, r), 0) < 2]
        if not todo and not busy and not mine:
            break
        while todo and len(busy) < JOBS:
            s, r = todo.pop(0)
            k = rounds_done(s, r) + 1
            name = f"Mordu_{s}_{r}"
            steps = []
            if result(s, r, 0) is None:
                steps.append(f"{py} {HERE / 'evaluate.py'} candidate {s} {r} 0")
            steps.append(f"{py} {HERE / 'train.py'} {s} {r} {minutes(s, r, k)} --finetune --round {k}")
            steps.append(f"{py} {HERE / 'evaluate.py'} candidate {s} {r} {k}")
            log = open(logs / f"{name}.ft.log", "a")
            p = subprocess.Popen(["nice", "-n", "10", "sh", "-c", " && ".join(steps)],
                                 stdout=log, stderr=subprocess.STDOUT, env=env, cwd=HERE)
            mine[p] = (s, r, k, log)
            busy.add((s, r))
            print(time.strftime("%H:%M:%S"), f"started {name} round {k} ({minutes(s, r, k)} min)", flush=True)
        time.sleep(15)
    print(time.strftime("%H:%M:%S"), "all done", flush=True)


if __name__ == "__main__":
    main()
