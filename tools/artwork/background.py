"""The background panel: brushed dark anodised metal in four modules, with
printed legends, knob scales, the meter bay, the preset display window and
the screws.

It is composed in design units at K samples per design pixel and then
resampled into the top-left 2548 x 1476 pixels of the 2560 x 1500 image,
because that is the part the editor stretches over its window. The unseen
right and bottom strips repeat the last shown column and row.
"""

import math

import numpy as np
from PIL import Image

import common as C
import layout as L

K = 2  # samples per design pixel

PANEL = np.array([0.168, 0.153, 0.138], np.float32)
PANEL_EDGE = np.array([0.105, 0.095, 0.086], np.float32)
RECESS = np.array([0.070, 0.064, 0.058], np.float32)
GLASS = np.array([0.035, 0.032, 0.030], np.float32)
PRINT = C.CREAM
PRINT_SOFT = np.array([0.780, 0.730, 0.630], np.float32)

# Modules of the faceplate (x0, y0, x1, y1) in design units.
MODULES = {
    "left": (126, 170, 700, 1470),
    "meter": (716, 170, 968, 1470),
    "core": (984, 170, 1862, 1470),
    "right": (1878, 170, 2434, 1470),
}
# rack ears at both ends
EARS = ((24, 170, 110, 1470), (2450, 170, 2536, 1470))
TOP_BAR = (24, 6, 2536, 154)


class Canvas:
    def __init__(self):
        self.w, self.h = L.DESIGN_W * K, L.DESIGN_H * K
        self.rgb = np.zeros((self.h, self.w, 3), np.float32)

    # -- region helpers; boxes are design units, clipped to the canvas
    def _region(self, x0, y0, x1, y1, pad=0):
        X0 = max(0, int(math.floor((x0 - pad) * K)))
        Y0 = max(0, int(math.floor((y0 - pad) * K)))
        X1 = min(self.w, int(math.ceil((x1 + pad) * K)))
        Y1 = min(self.h, int(math.ceil((y1 + pad) * K)))
        return X0, Y0, X1, Y1

    def paint(self, X0, Y0, mask, color, opacity=1.0):
        """Blend a colour (or HxWx3 array) through a mask placed at canvas
        sample (X0, Y0)."""
        h, w = mask.shape
        X1, Y1 = min(self.w, X0 + w), min(self.h, Y0 + h)
        sx0, sy0 = max(0, -X0), max(0, -Y0)
        X0c, Y0c = max(0, X0), max(0, Y0)
        m = mask[sy0:sy0 + (Y1 - Y0c), sx0:sx0 + (X1 - X0c)] * opacity
        if m.size == 0:
            return
        dst = self.rgb[Y0c:Y1, X0c:X1]
        col = color if np.ndim(color) == 1 else color[sy0:sy0 + (Y1 - Y0c), sx0:sx0 + (X1 - X0c)]
        dst += (col - dst) * m[..., None]

    def darken(self, X0, Y0, mask, amount):
        self.paint(X0, Y0, mask, np.zeros(3, np.float32), amount)

    def lighten(self, X0, Y0, mask, amount, tint=(1.0, 0.95, 0.86)):
        self.paint(X0, Y0, mask, np.array(tint, np.float32), amount)


def rounded_mask(w, h, x0, y0, x1, y1, radius):
    """AA mask (canvas samples) of a rounded rectangle given in design units
    relative to the region origin."""
    xs = (np.arange(w, dtype=np.float32) + 0.5) / K
    ys = (np.arange(h, dtype=np.float32) + 0.5) / K
    X, Y = np.meshgrid(xs, ys)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    d = C.sd_round_box(X - cx, Y - cy, (x1 - x0) / 2, (y1 - y0) / 2, radius)
    return np.clip(d * K + 0.5, 0, 1), d


def disc_field(w, h, cx, cy):
    xs = (np.arange(w, dtype=np.float32) + 0.5) / K - cx
    ys = (np.arange(h, dtype=np.float32) + 0.5) / K - cy
    return np.meshgrid(xs, ys)


# ---------------------------------------------------------------- surface

def base_metal(cv):
    """Panel colour with soft light falloff and fine horizontal brushing."""
    h, w = cv.h, cv.w
    ys = (np.arange(h, dtype=np.float32) + 0.5) / h
    xs = (np.arange(w, dtype=np.float32) + 0.5) / w
    X, Y = np.meshgrid(xs, ys)
    light = 1.06 - 0.16 * Y - 0.10 * (X - 0.45) ** 2 - 0.08 * (Y - 0.4) ** 2
    rng = np.random.default_rng(7)
    # brushing: long horizontal streaks, each row a smooth random walk
    streak = rng.standard_normal((h // 2 + 1, w // 16 + 4)).astype(np.float32)
    streak = np.asarray(Image.fromarray(streak, "F").resize((w, h // 2 + 1), Image.BICUBIC))
    streak = np.repeat(streak, 2, axis=0)[:h]
    rows = rng.standard_normal(h).astype(np.float32)
    rows = np.convolve(rows, np.ones(3, np.float32) / 3, mode="same")
    brush = 0.010 * streak + 0.008 * rows[:, None]
    cv.rgb[:] = PANEL * (light + brush)[..., None]


def bevel_plate(cv, box, radius, raise_=True, fill=None, depth=3.0, shade_amt=0.5, tint=1.0):
    """A raised or sunken plate: an optional fill, a lit upper-left edge and
    a shaded lower-right edge, with a soft shadow or inner shadow."""
    x0, y0, x1, y1 = box
    pad = depth * 4 + 4
    X0, Y0, X1, Y1 = cv._region(x0, y0, x1, y1, pad)
    w, h = X1 - X0, Y1 - Y0
    ox, oy = X0 / K, Y0 / K
    m, d = rounded_mask(w, h, x0 - ox, y0 - oy, x1 - ox, y1 - oy, radius)
    s = int(round(depth * K))
    if raise_:
        shadow = C.blur(C.shift(m, s // 2, s), depth * K) * (1 - m)
        cv.darken(X0, Y0, shadow, 0.55 * shade_amt)
    if fill is not None:
        cv.paint(X0, Y0, m, fill)
    if tint != 1.0:
        cv.rgb[Y0:Y1, X0:X1] *= (1 + (tint - 1) * m)[..., None]
    if raise_:
        hi = np.clip(m - C.shift(m, s // 3 + 1, s // 2 + 1), 0, 1)
        lo = np.clip(m - C.shift(m, -(s // 3 + 1), -(s // 2 + 1)), 0, 1)
        cv.lighten(X0, Y0, hi, 0.16 * shade_amt * 2)
        cv.darken(X0, Y0, lo, 0.35 * shade_amt * 2)
    else:
        inner = C.blur(np.clip(m - C.shift(m, s // 2, s), 0, 1), depth * K * 0.8) * m
        cv.darken(X0, Y0, inner, 0.85 * shade_amt * 2)
        lip = np.clip(C.shift(m, 0, max(1, K)) - m, 0, 1)
        cv.lighten(X0, Y0, lip, 0.22 * shade_amt * 2)
        lip_top = np.clip(C.shift(m, 0, -max(1, K)) - m, 0, 1)
        cv.darken(X0, Y0, lip_top, 0.35 * shade_amt * 2)


def groove_h(cv, x0, x1, y, width=2.0):
    """Engraved horizontal line: a dark cut with a lit lower lip."""
    X0, Y0, X1, Y1 = cv._region(x0, y - width, x1, y + width + 1)
    cv.rgb[int(y * K):int((y + width) * K), X0:X1] *= 0.45
    cv.rgb[int((y + width) * K):int((y + width) * K) + K, X0:X1] = np.minimum(
        cv.rgb[int((y + width) * K):int((y + width) * K) + K, X0:X1] * 1.45 + 0.02, 1)


# ---------------------------------------------------------------- print

def text(cv, s, size, x, y, color=PRINT, anchor="c", tracking=0.12, opacity=1.0, shadow=0.55):
    """Print a legend. (x, y) is the design point of the text's centre line
    ('c'), its left end ('l') or its right end ('r'); y is the middle of the
    capitals."""
    mask, asc = C.text_mask(s, size, ss=K, tracking=tracking)
    f = C.font(size * K)
    cap = f.getbbox("H")
    cap_mid = (cap[1] + cap[3]) / 2 + K  # mask has a 1*K top margin
    ink = mask.sum(axis=0) > 0
    cols = np.nonzero(ink)[0]
    left, right = (cols[0], cols[-1] + 1) if len(cols) else (0, mask.shape[1])
    width = right - left
    X = x * K - {"c": width / 2, "l": 0, "r": width}[anchor] - left
    Y = y * K - cap_mid
    X0, Y0 = int(round(X)), int(round(Y))
    if shadow:
        sh = C.blur(np.pad(mask, 4 * K), 0.8 * K)
        cv.darken(X0 - 4 * K, Y0 - 4 * K + K, sh, shadow * opacity)
    cv.paint(X0, Y0, mask, color, opacity)


def tick(cv, cx, cy, angle_deg, r0, r1, width, color=PRINT, opacity=1.0):
    """A radial tick from radius r0 to r1, drawn as an AA capsule."""
    a = math.radians(angle_deg)
    ex, ey = math.sin(a), -math.cos(a)
    pts = [(cx + ex * r0, cy + ey * r0), (cx + ex * r1, cy + ey * r1)]
    x0 = min(p[0] for p in pts) - width
    x1 = max(p[0] for p in pts) + width
    y0 = min(p[1] for p in pts) - width
    y1 = max(p[1] for p in pts) + width
    X0, Y0, X1, Y1 = cv._region(x0, y0, x1, y1, 2)
    X, Y = disc_field(X1 - X0, Y1 - Y0, cx - X0 / K, cy - Y0 / K)
    along, across = C.rotate_into(X, Y, a)
    d = C.sd_capsule(along, across, r0, r1, width / 2)
    cv.paint(X0, Y0, np.clip(d * K + 0.5, 0, 1), color, opacity)


def arc(cv, cx, cy, r, a0, a1, width, color=PRINT, opacity=1.0):
    """An AA circular arc between two clock angles (degrees)."""
    X0, Y0, X1, Y1 = cv._region(cx - r - width, cy - r - width, cx + r + width, cy + r + width, 2)
    X, Y = disc_field(X1 - X0, Y1 - Y0, cx - X0 / K, cy - Y0 / K)
    rr = np.hypot(X, Y)
    th = np.degrees(C.clock_angle(X, Y))
    d_r = width / 2 - np.abs(rr - r)
    # distance beyond the arc's ends, along the circle
    mid = (a0 + a1) / 2
    half = (a1 - a0) / 2
    dth = np.abs(((th - mid + 180) % 360) - 180) - half
    d_a = -np.radians(dth) * r
    d = np.minimum(d_r, d_a)
    cv.paint(X0, Y0, np.clip(d * K + 0.5, 0, 1), color, opacity)


def knob_seat(cv, name, radius):
    """A shallow turned well under a knob, darker than the panel."""
    cx, cy = L.centre(name)
    R = radius + 5
    X0, Y0, X1, Y1 = cv._region(cx - R - 20, cy - R - 20, cx + R + 20, cy + R + 20)
    X, Y = disc_field(X1 - X0, Y1 - Y0, cx - X0 / K, cy - Y0 / K)
    rr = np.hypot(X, Y)
    m = np.clip((R - rr) * K + 0.5, 0, 1)
    cv.darken(X0, Y0, m, 0.35)
    rim = np.clip(1 - np.abs(rr - R) * K / 1.5, 0, 1)
    lower = np.clip(Y / R, 0, 1)
    upper = np.clip(-Y / R, 0, 1)
    cv.lighten(X0, Y0, rim * lower, 0.25)
    cv.darken(X0, Y0, rim * upper, 0.4)


def knob_scale(cv, name, radius, ticks, labels, label_r, size=22, major=()):
    """Tick marks from -150 to +150 degrees and labels at given angles."""
    cx, cy = L.centre(name)
    r0, r1 = radius + 8, radius + 17
    for i in range(ticks):
        a = -L.SWEEP_DEG + 2 * L.SWEEP_DEG * i / (ticks - 1)
        big = i in major or i == 0 or i == ticks - 1
        tick(cv, cx, cy, a, r0, r1 + (4 if big else 0), 3.0 if big else 2.0, PRINT, 0.95 if big else 0.7)
    for angle, s in labels:
        a = math.radians(angle)
        text(cv, s, size, cx + math.sin(a) * label_r, cy - math.cos(a) * label_r, PRINT_SOFT, tracking=0.02)


# ---------------------------------------------------------------- parts

def screw(cv, x, y, r=11.0, slot_deg=30.0):
    """A small countersunk hex-socket screw."""
    ss = K * 2
    n = int(2 * (r + 6) * ss)
    xs = (np.arange(n, dtype=np.float32) + 0.5) / ss - (r + 6)
    X, Y = np.meshgrid(xs, xs)
    rr = np.hypot(X, Y)
    d = r - rr
    h = C.fillet(d, r * 0.55, r * 0.35)
    # hexagon socket
    ang = np.arctan2(Y, X) - math.radians(slot_deg)
    hexr = r * 0.42 * math.cos(math.pi / 6) / np.cos(((ang + math.pi / 6) % (math.pi / 3)) - math.pi / 6)
    sock = np.clip((hexr - rr) * ss + 0.5, 0, 1)
    h = h - 2.5 * sock
    nrm = C.normals(h, ss)
    alb = np.array([0.40, 0.38, 0.35], np.float32)
    col = C.shade(nrm, alb, specular=0.5, shininess=40, ambient=0.35, diffuse=0.7, env=0.2)
    col = col * (1 - 0.75 * sock[..., None])
    cov = np.clip(d * ss + 0.5, 0, 1)
    sh = C.drop_shadow(cov, ss, 1.0, 1.8, 1.5, 0.6) * (1 - cov)
    prem = col * cov[..., None]
    alpha = cov + sh
    sprite = C.resize_channels(np.concatenate([prem, alpha[..., None]], -1), (n // 2, n // 2))
    X0 = int(round((x - r - 6) * K))
    Y0 = int(round((y - r - 6) * K))
    a = np.clip(sprite[..., 3], 0, 1)
    region = cv.rgb[Y0:Y0 + a.shape[0], X0:X0 + a.shape[1]]
    region[:] = sprite[..., :3] + region * (1 - a[..., None])


def vent(cv, x0, y0, x1, y1, slot_h=16, gap=22):
    """Horizontal ventilation slots cut into the plate."""
    y = y0
    while y + slot_h <= y1:
        bevel_plate(cv, (x0, y, x1, y + slot_h), slot_h / 2, raise_=False, fill=np.array([0.02, 0.018, 0.016], np.float32),
                    depth=3.0, shade_amt=0.5)
        y += slot_h + gap


BRASS = np.array([0.62, 0.50, 0.32], np.float32)
ENGRAVE = np.array([0.16, 0.11, 0.06], np.float32)


def engraved(cv, s, size, x, y, anchor="c", tracking=0.12):
    """Text cut into a metal plate: dark letters with a lit lower lip."""
    text(cv, s, size, x, y + 1.2, np.array([1.0, 0.9, 0.7], np.float32), anchor, tracking, 0.35, shadow=0)
    text(cv, s, size, x, y, ENGRAVE, anchor, tracking, 0.92, shadow=0)


def name_plate(cv, box):
    """A brushed brass maker's plate, screwed to the panel."""
    x0, y0, x1, y1 = box
    bevel_plate(cv, box, 8, raise_=True, fill=BRASS, depth=3, shade_amt=0.9)
    X0, Y0, X1, Y1 = cv._region(x0, y0, x1, y1)
    m, _ = rounded_mask(X1 - X0, Y1 - Y0, x0 - X0 / K, y0 - Y0 / K, x1 - X0 / K, y1 - Y0 / K, 8)
    rng = np.random.default_rng(3)
    streak = rng.standard_normal((Y1 - Y0, (X1 - X0) // 24 + 4)).astype(np.float32)
    streak = np.asarray(Image.fromarray(streak, "F").resize((X1 - X0, Y1 - Y0), Image.BICUBIC))
    ys = np.linspace(0, 1, Y1 - Y0, dtype=np.float32)[:, None]
    tone = BRASS * (1.08 - 0.22 * ys + 0.035 * streak)[..., None]
    cv.paint(X0, Y0, m, tone)
    cx = (x0 + x1) / 2
    engraved(cv, "NEURAL DRIVE", 34, cx, y0 + 54, tracking=0.22)
    X0, Y0, X1, Y1 = cv._region(cx - 120, y0 + 84, cx + 120, y0 + 86)
    cv.paint(X0, Y0, np.ones((Y1 - Y0, X1 - X0), np.float32), ENGRAVE, 0.6)
    engraved(cv, "40-UNIT RECURRENT MODEL", 15, cx, y0 + 112, tracking=0.3)
    engraved(cv, "FIVE VOICINGS \u00b7 44.1\u2013192 kHz", 15, cx, y0 + 142, tracking=0.2)
    for i, (sx, sy) in enumerate(((x0 + 16, y0 + 16), (x1 - 16, y0 + 16), (x0 + 16, y1 - 16), (x1 - 16, y1 - 16))):
        screw(cv, sx, sy, 6.5, slot_deg=i * 23)


def preset_window(cv):
    x, y, w, h = L.RECTS["preset_box"]
    bevel_plate(cv, (x - 12, y - 8, x + w + 12, y + h + 8), 16, raise_=True, fill=np.array([0.115, 0.105, 0.095], np.float32),
                depth=3, shade_amt=0.8)
    bevel_plate(cv, (x - 2, y + 2, x + w + 2, y + h - 2), 10, raise_=False, fill=GLASS, depth=5, shade_amt=0.9)
    # faint warm glow at the bottom of the glass and a reflection at the top
    X0, Y0, X1, Y1 = cv._region(x, y + 2, x + w, y + h - 2)
    m, d = rounded_mask(X1 - X0, Y1 - Y0, 0, 0, (X1 - X0) / K, (Y1 - Y0) / K, 10)
    ys = np.linspace(0, 1, Y1 - Y0, dtype=np.float32)[:, None]
    glow = m * np.clip(ys - 0.35, 0, 1) ** 2
    cv.paint(X0, Y0, glow, np.array([0.28, 0.14, 0.04], np.float32), 0.35)
    refl = m * np.clip(1 - ys / 0.28, 0, 1) * 0.06
    cv.lighten(X0, Y0, refl, 1.0)
    text(cv, "PRESET", 20, x - 22, y + h / 2, PRINT_SOFT, anchor="r", tracking=0.2)


def preset_buttons(cv):
    """Recessed strip behind the four preset buttons, with their legends."""
    y_mid = 39 + 35
    for a, b in (("prev", "next"), ("save", "delete")):
        ax, ay, aw, ah = L.RECTS[a]
        bx, by, bw, bh = L.RECTS[b]
        c0 = ax + aw / 2 - L.PRESET_CAP_D * 70 / 60 / 2 - 8
        c1 = bx + bw / 2 + L.PRESET_CAP_D * 70 / 60 / 2 + 8
        bevel_plate(cv, (c0, y_mid - 34, c1, y_mid + 34), 34, raise_=False, fill=RECESS, depth=3, shade_amt=0.7)
    for name, label in (("prev", "PREV"), ("next", "NEXT"), ("save", "SAVE"), ("delete", "DELETE")):
        x, y, w, h = L.RECTS[name]
        text(cv, label, 15, x + w / 2, 130, PRINT_SOFT, tracking=0.1)


def meter_bay(cv):
    lx, ly, lw, lh = L.RECTS["vu_left"]
    rx, ry, rw, rh = L.RECTS["vu_right"]
    bevel_plate(cv, (lx - 22, ly - 16, rx + rw + 22, ly + lh + 16), 14, raise_=False, fill=RECESS, depth=5, shade_amt=0.9)
    text(cv, "OUTPUT LEVEL", 19, (lx + rx + rw) / 2, ly - 42, PRINT, tracking=0.18)
    text(cv, "L", 22, lx + lw / 2, ly + lh + 40, PRINT, tracking=0)
    text(cv, "R", 22, rx + rw / 2, ly + lh + 40, PRINT, tracking=0)
    # scale between the two bars, matching the meter's segment zones
    mid = (lx + lw + rx) / 2
    top, bot = ly + 8, ly + lh - 8
    for i in range(11):
        y = bot - (bot - top) * i / 10
        big = i % 5 == 0
        wlen = 8 if big else 5
        col = np.array([0.95, 0.35, 0.22], np.float32) if i >= 9 else PRINT
        X0, Y0, X1, Y1 = cv._region(mid - wlen, y - 1.5, mid + wlen, y + 1.5)
        m = np.ones((Y1 - Y0, X1 - X0), np.float32)
        cv.paint(X0, Y0, m, col, 0.85 if big else 0.55)


def brand(cv):
    text(cv, "Brakmora", 74, 84, 93, PRINT, anchor="l", tracking=0.02, shadow=0.7)
    # small amber rule under the name and the product line beside it
    X0, Y0, X1, Y1 = cv._region(88, 128, 400, 132)
    cv.paint(X0, Y0, np.ones((Y1 - Y0, X1 - X0), np.float32), C.AMBER, 0.9)
    text(cv, "STEREO DRIVE PROCESSOR", 18, 412, 130, C.AMBER, anchor="l", tracking=0.32, shadow=0.4)
    text(cv, "ZELVARO", 30, 2470, 84, PRINT, anchor="r", tracking=0.42, shadow=0.6)
    text(cv, "AUDIO ENGINEERING", 13, 2470, 118, PRINT_SOFT, anchor="r", tracking=0.42, shadow=0.4)


def legends(cv):
    # knob scales; the label is printed above the knob unless said otherwise
    R = L.KNOB_RADIUS
    cx, cy = L.centre("drive")
    knob_scale(cv, "drive", R["drive"], 31, [(-150 + 30 * i, str(i)) for i in range(11)], R["drive"] + 42, size=27,
               major=tuple(range(0, 31, 3)))
    text(cv, "DRIVE", 34, cx, cy + R["drive"] + 62, PRINT, tracking=0.2)

    for name, label, lo, hi in (("input", "INPUT", "-12", "+12"), ("output", "OUTPUT", "-12", "+12"),
                                ("mix", "MIX", "0", "100%")):
        cx, cy = L.centre(name)
        knob_scale(cv, name, R[name], 21, [(-150, lo), (150, hi)], R[name] + 40, size=24, major=(10,))
        text(cv, label, 30, cx, cy - R[name] - 50, PRINT, tracking=0.2)
    cx, cy = L.centre("input")
    text(cv, "dB", 19, cx, cy + R["input"] + 40, PRINT_SOFT, tracking=0.1)
    cx, cy = L.centre("output")
    text(cv, "dB", 19, cx, cy + R["output"] + 40, PRINT_SOFT, tracking=0.1)

    cx, cy = L.centre("highpass")
    knob_scale(cv, "highpass", R["highpass"], 21, [(-150, "20"), (150, "500")], R["highpass"] + 36, size=21, major=(10,))
    text(cv, "HIGH PASS", 24, cx, cy - R["highpass"] - 42, PRINT, tracking=0.16)
    cx, cy = L.centre("lowpass")
    knob_scale(cv, "lowpass", R["lowpass"], 21, [(-150, "2k"), (150, "20k")], R["lowpass"] + 36, size=21, major=(10,))
    text(cv, "LOW PASS", 24, cx, cy + R["lowpass"] + 58, PRINT, tracking=0.16)

    # boost selector: five numbered steps
    cx, cy = L.centre("boost")
    rb = R["boost"]
    for i, a in enumerate(L.BOOST_STEPS_DEG):
        tick(cv, cx, cy, a, rb + 9, rb + 24, 4.0, PRINT, 0.95)
        ar = math.radians(a)
        text(cv, str(i + 1), 30, cx + math.sin(ar) * (rb + 46), cy - math.cos(ar) * (rb + 46), PRINT, tracking=0)
    arc(cv, cx, cy, rb + 9, -120, 120, 2.0, PRINT_SOFT, 0.45)
    text(cv, "BOOST", 34, cx, cy + rb + 66, PRINT, tracking=0.2)

    # switches: legend above each
    for name, label in (("autogain", "AUTO GAIN"), ("ultra", "ULTRA")):
        x, y, w, h = L.RECTS[name]
        text(cv, label, 24, x + w / 2, y - 26, PRINT, tracking=0.2)
    # the power switch carries its legend beside it, centring the pair in the module
    x, y, w, h = L.RECTS["power"]
    text(cv, "POWER", 26, x + w + 34, y + h / 2, PRINT, anchor="l", tracking=0.2)


def modules(cv):
    # the gutters between modules are the darker chassis
    cv.rgb *= 0.72
    bevel_plate(cv, TOP_BAR, 10, raise_=True, fill=None, depth=3, shade_amt=0.6, tint=1 / 0.72)
    for box in MODULES.values():
        bevel_plate(cv, box, 10, raise_=True, fill=None, depth=3, shade_amt=0.6, tint=1 / 0.72)
    for box in EARS:
        bevel_plate(cv, box, 10, raise_=True, fill=None, depth=3, shade_amt=0.6, tint=1 / 0.8)
        x0, y0, x1, y1 = box
        cx = (x0 + x1) / 2
        for y in (y0 + 90, y1 - 90):
            bevel_plate(cv, (cx - 15, y - 30, cx + 15, y + 30), 15, raise_=False,
                        fill=np.array([0.015, 0.013, 0.012], np.float32), depth=4, shade_amt=0.8)


def screws(cv):
    pts = []
    for box in MODULES.values():
        x0, y0, x1, y1 = box
        pts += [(x0 + 18, y0 + 18), (x1 - 18, y0 + 18), (x0 + 18, y1 - 18), (x1 - 18, y1 - 18)]
    for i, (x, y) in enumerate(pts):
        screw(cv, x, y, 8.5, slot_deg=(i * 37) % 60)


def seats(cv):
    for name in ("drive", "input", "output", "mix", "lowpass", "highpass"):
        knob_seat(cv, name, L.KNOB_RADIUS[name])
    knob_seat(cv, "boost", L.KNOB_RADIUS["boost"])
    for name in ("autogain", "ultra"):
        x, y, w, h = L.RECTS[name]
        bevel_plate(cv, (x + 4, y + 4, x + w - 4, y + h - 4), 18, raise_=False, fill=RECESS, depth=4, shade_amt=0.7)
    x, y, w, h = L.RECTS["power"]
    cx, cy = x + w / 2, y + h / 2
    bevel_plate(cv, (cx - 50, cy - 50, cx + 50, cy + 50), 50, raise_=False, fill=RECESS, depth=4, shade_amt=0.7)


def render():
    cv = Canvas()
    base_metal(cv)
    modules(cv)
    name_plate(cv, (1496, 236, 1836, 420))
    vent(cv, 196, 246, 630, 1070)
    preset_window(cv)
    preset_buttons(cv)
    meter_bay(cv)
    seats(cv)
    legends(cv)
    brand(cv)
    screws(cv)
    # resample into the part of the image that the editor shows
    shown = C.resize_channels(cv.rgb, (L.SHOWN_W, L.SHOWN_H))
    out = np.empty((L.DESIGN_H, L.DESIGN_W, 3), np.float32)
    out[:L.SHOWN_H, :L.SHOWN_W] = shown
    out[:L.SHOWN_H, L.SHOWN_W:] = shown[:, -1:]
    out[L.SHOWN_H:, :] = out[L.SHOWN_H - 1:L.SHOWN_H, :]
    return C.to_u8(out)
