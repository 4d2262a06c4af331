#!/usr/bin/python3
"""Check the generated images against what the editor expects of them:
exact pixel sizes and frame layouts, transparency where controls sit over
the panel, a pointer that sweeps -150..+150 degrees, switch frames that
differ, a meter that fills evenly from empty to full, the embedded font, and
the total size. Exits non-zero on the first kind of failure it finds.

    /usr/bin/python3 tools/artwork/check.py [DIR]
"""

import math
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import layout as L  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))

# file: (image w, image h, frames, needs alpha)
EXPECTED = {
    "MorduBack.png": (2560, 1500, 1, False),
    "Drive_Knob_271_268.png": (259, 16832, 64, True),
    "Boost_Knob_424x451.png": (424, 2255, 5, True),
    "Mix_Knob_219x203.png": (219, 12992, 64, True),
    "InpAdj_Knob_218x214.png": (218, 13696, 64, True),
    "OutAdj_Knob_216x217.png": (216, 13888, 64, True),
    "Lp_Knob_176x174.png": (176, 11136, 64, True),
    "Hp_Knob_190x181.png": (190, 11584, 64, True),
    "Save_60x60.png": (60, 120, 2, True),
    "Delete_60x60.png": (60, 120, 2, True),
    "LeftPreset_60x60.png": (60, 120, 2, True),
    "RightPreset_60x60.png": (60, 120, 2, True),
    "AutoGain_128x124.png": (128, 248, 2, True),
    "UltraX_135x175.png": (135, 262, 2, True),
    "Power_192x175.png": (192, 350, 2, True),
    "VU_51x403.png": (51, 24180, 60, False),
}
FRAME_SIZES = {  # as the editor's tables give them
    "Drive_Knob_271_268.png": (259, 263), "Boost_Knob_424x451.png": (424, 451),
    "Mix_Knob_219x203.png": (219, 203), "InpAdj_Knob_218x214.png": (218, 214),
    "OutAdj_Knob_216x217.png": (216, 217), "Lp_Knob_176x174.png": (176, 174),
    "Hp_Knob_190x181.png": (190, 181), "Save_60x60.png": (60, 60), "Delete_60x60.png": (60, 60),
    "LeftPreset_60x60.png": (60, 60), "RightPreset_60x60.png": (60, 60),
    "AutoGain_128x124.png": (128, 124), "UltraX_135x175.png": (135, 131),
    "Power_192x175.png": (192, 175), "VU_51x403.png": (51, 403),
}
KNOBS = ["Drive_Knob_271_268.png", "Mix_Knob_219x203.png", "InpAdj_Knob_218x214.png",
         "OutAdj_Knob_216x217.png", "Lp_Knob_176x174.png", "Hp_Knob_190x181.png"]
SWITCHES = ["AutoGain_128x124.png", "UltraX_135x175.png", "Power_192x175.png"]
BUTTONS = ["Save_60x60.png", "Delete_60x60.png", "LeftPreset_60x60.png", "RightPreset_60x60.png"]
MAX_TOTAL = 15_000_000

failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL", msg)


def frames_of(img, n):
    a = np.asarray(img.convert("RGBA"), np.float32)
    h = a.shape[0] // n
    return [a[i * h:(i + 1) * h] for i in range(n)]


def pointer_angles(frames):
    """Clock angle of what moves in each frame: the weighted centre of the
    frame's difference from the average of all frames."""
    stack = np.stack([f[..., :3] * f[..., 3:] / 255.0 for f in frames])
    mean = stack.mean(axis=0)
    h, w = stack.shape[1:3]
    ys, xs = np.mgrid[0:h, 0:w]
    xs = xs + 0.5 - w / 2.0
    ys = ys + 0.5 - h / 2.0
    out = []
    for f in stack:
        d = np.abs(f - mean).sum(axis=-1)
        d = np.where(d > 0.5 * d.max(), d, 0)
        out.append(math.degrees(math.atan2((d * xs).sum(), -(d * ys).sum())))
    return out


def check_sizes(src):
    total = 0
    for name, (w, h, n, alpha) in EXPECTED.items():
        path = os.path.join(src, name)
        if not os.path.exists(path):
            fail(f"{name}: missing")
            continue
        total += os.path.getsize(path)
        img = Image.open(path)
        if img.size != (w, h):
            fail(f"{name}: {img.size} instead of {(w, h)}")
        fw, fh = FRAME_SIZES.get(name, (w, h))
        if fw != w or fh * n > h or h // n != fh:
            fail(f"{name}: {n} frames of {fw}x{fh} do not tile {w}x{h}")
        has_alpha = img.mode in ("RGBA", "LA") or "transparency" in img.info
        if alpha and not has_alpha:
            fail(f"{name}: needs transparency, mode {img.mode}")
        if alpha:
            corner = np.asarray(img.convert("RGBA"))[0, 0, 3]
            if corner != 0:
                fail(f"{name}: corner of the first frame is not transparent")
        print(f"ok   {name:26s} {w:4d} x {h:5d}  {n:2d} frames of {fw} x {fh}  {img.mode:4s} "
              f"{os.path.getsize(path):>10,d} bytes")
    print(f"total {total:,d} bytes")
    if total > MAX_TOTAL:
        fail(f"total size {total:,d} exceeds {MAX_TOTAL:,d}")


def check_knobs(src):
    for name in KNOBS + ["Boost_Knob_424x451.png"]:
        n = EXPECTED[name][2]
        frames = frames_of(Image.open(os.path.join(src, name)), n)
        for i in range(1, n):
            if np.array_equal(frames[i], frames[i - 1]):
                fail(f"{name}: frames {i - 1} and {i} are identical")
        got = pointer_angles(frames)
        if name.startswith("Boost"):
            want = list(L.BOOST_STEPS_DEG)
        else:
            want = [L.knob_angle_deg(i, n) for i in range(n)]
        worst = max(abs(((g - w_ + 180) % 360) - 180) for g, w_ in zip(got, want))
        if worst > 8.0:
            fail(f"{name}: pointer off its angle by up to {worst:.1f} degrees")
        else:
            print(f"ok   {name:26s} pointer within {worst:.1f} deg of {want[0]:+.0f}..{want[-1]:+.0f}")


def amberness(f):
    rgb = f[..., :3] * f[..., 3:] / 255.0
    return float(np.clip(rgb[..., 0] - rgb[..., 2], 0, None).mean())


def check_switches(src):
    for name in SWITCHES:
        on, off = frames_of(Image.open(os.path.join(src, name)), 2)
        a_on, a_off = amberness(on), amberness(off)
        if not a_on > 1.5 * a_off + 2.0:
            fail(f"{name}: upper (on) frame is not clearly lit: {a_on:.1f} vs {a_off:.1f}")
        else:
            print(f"ok   {name:26s} on lit {a_on:.1f} vs off {a_off:.1f}")
    for name in BUTTONS:
        up, down = frames_of(Image.open(os.path.join(src, name)), 2)
        diff = np.abs(up - down).mean()
        if diff < 2.0:
            fail(f"{name}: held-down frame barely differs ({diff:.2f})")
        else:
            print(f"ok   {name:26s} held-down frame differs by {diff:.1f}")


def check_meter(src):
    frames = frames_of(Image.open(os.path.join(src, "VU_51x403.png")), 60)
    # lit height above the bottom: rows whose brightest pixel is well above
    # the unlit glass; the first step also covers the bezel under the bar
    heights = []
    for f in frames:
        peak = f[..., :3].max(axis=(1, 2))
        lit = np.nonzero(peak > 160)[0]
        heights.append(0 if len(lit) == 0 else f.shape[0] - lit.min())
    steps = np.diff(heights)[1:]
    if heights[0] != 0:
        fail(f"VU: frame 0 is not empty (lit height {heights[0]})")
    if heights[1] <= 0 or (steps <= 0).any():
        fail(f"VU: the fill does not grow with every frame: {heights}")
    elif steps.max() - steps.min() > 2:
        fail(f"VU: uneven fill steps {steps.min()}..{steps.max()} px")
    if heights[-1] < 0.95 * frames[0].shape[0]:
        fail(f"VU: frame 59 is not full ({heights[-1]} px)")
    if not failures or not any(m.startswith("VU") for m in failures):
        print(f"ok   VU_51x403.png              fills 0 -> {heights[-1]} px in steps of {steps.min()}..{steps.max()} px")


def check_font():
    d = os.path.join(REPO, "resources", "fonts")
    ttf = os.path.join(d, "VogieSemiBoldExpanded.ttf")
    if not os.path.exists(ttf):
        fail("font: VogieSemiBoldExpanded.ttf missing")
        return
    with open(ttf, "rb") as f:
        magic = f.read(4)
    if magic not in (b"\x00\x01\x00\x00", b"true"):
        fail(f"font: not a TrueType file (magic {magic!r})")
    if not os.path.exists(os.path.join(d, "OFL.txt")):
        fail("font: licence text OFL.txt missing")
    print(f"ok   VogieSemiBoldExpanded.ttf  TrueType, {os.path.getsize(ttf):,d} bytes, licence present")


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "resources", "images")
    check_sizes(src)
    if failures:
        return 1
    check_knobs(src)
    check_switches(src)
    check_meter(src)
    check_font()
    print("all checks passed" if not failures else f"{len(failures)} check(s) failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
