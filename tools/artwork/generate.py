#!/usr/bin/python3
"""Draw every editor image into resources/images.

    /usr/bin/python3 tools/artwork/generate.py [--out DIR] [--only NAME ...]
                                               [--jobs N] [--preview FILE]

The output depends only on this code, the embedded font and the versions
of numpy and Pillow: there is no unseeded randomness and no clock.
"""

import argparse
import multiprocessing as mp
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import common as C  # noqa: E402
import controls  # noqa: E402
import knobs  # noqa: E402
import layout as L  # noqa: E402

DEFAULT_OUT = os.path.join(C.REPO, "resources", "images")


def stack(frames):
    return np.concatenate(frames, axis=0)


def _switch_frames(args):
    name, on = args
    size, fn = controls.SWITCHES[name]
    return fn(size, on)


def _preset_frame(args):
    name, pressed = args
    return controls.preset_button(controls.PRESET_BUTTONS[name], pressed, L.PRESET_CAP_D)


def _background(_):
    import background
    return background.render()


def all_jobs():
    """(file name, tasks, renderer, stacked, palette) for every image, in one
    list so that a single pool can share the work."""
    out = [("MorduBack.png", [None], _background, False, False)]
    for name, tasks, fn in knobs.jobs():
        out.append((name, tasks, fn, True, len(tasks) > 8))
    # switches: upper frame on, lower frame off
    for name in controls.SWITCHES:
        out.append((name, [(name, True), (name, False)], _switch_frames, True, False))
    # momentary buttons: upper frame at rest, lower frame held down
    for name in controls.PRESET_BUTTONS:
        out.append((name, [(name, False), (name, True)], _preset_frame, True, False))
    out.append(("VU_51x403.png", list(range(controls.VU_FRAMES)), controls.render_meter_frame, True, False))
    return out


def _run(job):
    fn, task = job
    return fn(task)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=DEFAULT_OUT)
    ap.add_argument("--only", nargs="*", help="file names to draw (default: all)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--truecolor", action="store_true",
                    help="write the long knob strips as RGBA instead of 256-colour palettes (about 2.4x larger)")
    ap.add_argument("--preview", help="also write a half-size composite of the editor to this PNG")
    args = ap.parse_args(argv)

    jobs = [j for j in all_jobs() if not args.only or j[0] in args.only]
    os.makedirs(args.out, exist_ok=True)
    flat = [(fn, t) for _, tasks, fn, _, _ in jobs for t in tasks]
    with mp.get_context("fork").Pool(max(1, args.jobs)) as pool:
        results = pool.map(_run, flat, chunksize=1)
        pending = []
        i = 0
        for name, tasks, fn, stacked, palette in jobs:
            frames = results[i:i + len(tasks)]
            i += len(tasks)
            img = stack(frames) if stacked else frames[0]
            path = os.path.join(args.out, name)
            pending.append(pool.apply_async(C.save_png, (path, img, palette and not args.truecolor)))
        for p in pending:
            p.get()
    for name, *_ in jobs:
        path = os.path.join(args.out, name)
        print(f"{name:28s} {os.path.getsize(path):>9,d} bytes")
    if args.preview:
        import preview
        preview.compose(args.out, args.preview)
        print("preview:", args.preview)


if __name__ == "__main__":
    main()
