#!/usr/bin/python3
"""Compose the editor as it appears on screen from the generated images:
the background stretched from its shown corner, each control's frame at its
design rectangle. Useful to check that legends and controls line up.

    /usr/bin/python3 tools/artwork/preview.py OUT.png [--dir DIR] [--scale S]
        [--knob-pos P] [--switches on|off] [--level L] [--pressed]
"""

import argparse
import math
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import common as C  # noqa: E402
import layout as L  # noqa: E402

KNOB_FILES = {
    "drive": ("Drive_Knob_271_268.png", 64),
    "boost": ("Boost_Knob_424x451.png", 5),
    "input": ("InpAdj_Knob_218x214.png", 64),
    "output": ("OutAdj_Knob_216x217.png", 64),
    "mix": ("Mix_Knob_219x203.png", 64),
    "lowpass": ("Lp_Knob_176x174.png", 64),
    "highpass": ("Hp_Knob_190x181.png", 64),
}
SWITCH_FILES = {"autogain": "AutoGain_128x124.png", "ultra": "UltraX_135x175.png", "power": "Power_192x175.png"}
BUTTON_FILES = {"prev": "LeftPreset_60x60.png", "next": "RightPreset_60x60.png",
                "save": "Save_60x60.png", "delete": "Delete_60x60.png"}


def frame(img, index, count):
    h = img.height // count
    return img.crop((0, index * h, img.width, index * h + h))


def compose(src, out, scale=0.5, knob_pos=None, switches=None, level=0.75, pressed=False):
    """Draw the window at full design size, then scale it. knob_pos (0..1)
    sets every knob; by default each knob shows a different position."""
    bg = Image.open(os.path.join(src, "MorduBack.png")).convert("RGBA")
    win = bg.crop((0, 0, L.SHOWN_W, L.SHOWN_H)).resize((L.DESIGN_W, L.DESIGN_H), Image.LANCZOS)
    defaults = {"drive": 0.3, "boost": 0.5, "input": 0.5, "output": 0.62, "mix": 1.0, "lowpass": 0.8, "highpass": 0.0}
    for name, (fname, count) in KNOB_FILES.items():
        strip = Image.open(os.path.join(src, fname)).convert("RGBA")
        p = defaults[name] if knob_pos is None else knob_pos
        idx = int(math.ceil(p * (count - 1) - 1e-9))
        x, y, w, h = L.RECTS[name]
        win.alpha_composite(frame(strip, idx, count), (x, y))
    states = {"autogain": False, "ultra": True, "power": False}
    for name, fname in SWITCH_FILES.items():
        img = Image.open(os.path.join(src, fname)).convert("RGBA")
        on = states[name] if switches is None else switches == "on"
        f = frame(img, 0 if on else 1, 2)
        x, y, w, h = L.RECTS[name]
        win.alpha_composite(f.resize((w, h), Image.LANCZOS), (x, y))
    for name, fname in BUTTON_FILES.items():
        img = Image.open(os.path.join(src, fname)).convert("RGBA")
        f = frame(img, 1 if pressed else 0, 2)
        x, y, w, h = L.RECTS[name]
        win.alpha_composite(f.resize((w, h // 2), Image.LANCZOS), (x, y))
    vu = Image.open(os.path.join(src, "VU_51x403.png")).convert("RGBA")
    for name, lv in (("vu_left", level), ("vu_right", level * 0.8)):
        idx = min(int(lv * 60), 59)
        idx = idx if idx == 59 else idx + 1
        x, y, w, h = L.RECTS[name]
        win.alpha_composite(frame(vu, idx, 60), (x, y))
    # the preset box: white name at height 40 and the combo arrow
    from PIL import ImageDraw
    d = ImageDraw.Draw(win)
    bx, by, bw, bh = L.RECTS["preset_box"]
    f = C.font(40)
    d.text((bx + 6, by + bh / 2), "Default *", font=f, fill=(255, 255, 255, 255), anchor="lm")
    ax, ay = bx + bw - 20, by + bh / 2
    d.polygon([(ax - 8, ay - 5), (ax + 8, ay - 5), (ax, ay + 6)], fill=(255, 255, 255, 255))
    if scale != 1:
        win = win.resize((round(L.DESIGN_W * scale), round(L.DESIGN_H * scale)), Image.LANCZOS)
    win.convert("RGB").save(out)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--dir", default=os.path.join(C.REPO, "resources", "images"))
    ap.add_argument("--scale", type=float, default=0.5)
    ap.add_argument("--knob-pos", type=float)
    ap.add_argument("--switches", choices=("on", "off"))
    ap.add_argument("--level", type=float, default=0.75)
    ap.add_argument("--pressed", action="store_true")
    a = ap.parse_args()
    compose(a.dir, a.out, a.scale, a.knob_pos, a.switches, a.level, a.pressed)
