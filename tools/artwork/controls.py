"""Two-frame switch and button images and the VU meter strip."""

import math

import numpy as np
from PIL import Image, ImageDraw

import common as C

SS = 4

LENS_OFF = np.array([0.16, 0.085, 0.030], np.float32)
CAP = np.array([0.085, 0.080, 0.075], np.float32)
BEZEL = np.array([0.30, 0.285, 0.27], np.float32)


def _field(w, h, ss=SS):
    x, y = C.grid(w, h, ss, w / 2.0, h / 2.0)
    return x, y


def _lamp_colour(t):
    """Emission of a lit amber lamp: hot centre (t = 0) to deep edge (t = 1)."""
    t = np.clip(t, 0, 1)[..., None]
    return C.AMBER_HOT * (1 - t) + np.array([0.95, 0.45, 0.08], np.float32) * t


def lamp_switch(size, on):
    """Square latching push switch with an amber lamp window."""
    w, h = size
    x, y = _field(w, h)
    pad = 7.0
    # bezel: a raised metal frame around the cap
    d_bz = C.sd_round_box(x, y, w / 2 - pad, h / 2 - pad, 20.0)
    bz_cov = C.coverage(d_bz, SS)
    h_bz = C.fillet(d_bz, 5.0, 4.0)
    # cap: sits lower when latched on
    press = 1.2 if on else 0.0
    inset = 9.0
    d_cap = C.sd_round_box(x, y - press * 0.6, w / 2 - pad - inset, h / 2 - pad - inset, 13.0)
    cap_cov = C.coverage(d_cap, SS)
    height = h_bz - 3.0 * (1 - cap_cov) * C.smoothstep(0, 3, d_bz - 2) \
        + cap_cov * (C.fillet(d_cap, 6.0, 6.0) - press)
    # lamp window in the upper middle of the cap
    lw, lh = 0.30 * w, 0.075 * h
    ly = -0.05 * h
    d_lens = C.sd_round_box(x, y - ly, lw, lh, lh)
    lens = C.coverage(d_lens, SS) * cap_cov
    height = height - 0.8 * lens + 0.6 * lens * np.clip(d_lens / lh, 0, 1)
    n = C.normals(height, SS)

    alb = BEZEL * bz_cov[..., None] * (1 - cap_cov[..., None]) + CAP * cap_cov[..., None]
    alb = alb * (1 - lens[..., None]) + LENS_OFF * lens[..., None]
    specular = 0.25 + 0.25 * (1 - cap_cov) + 0.5 * lens
    shin = 30.0 + 60.0 * lens
    col = C.shade(n, alb, specular=specular, shininess=shin, ambient=0.32, diffuse=0.75, env=0.18)
    # the well between bezel and cap is dark
    gap = np.clip(1 - cap_cov - C.smoothstep(0.5, 2.5, d_bz - inset + 1.5), 0, 1) * bz_cov
    col = col * (1 - 0.7 * gap[..., None])
    if on:
        t = np.hypot(x / lw, (y - ly) / (lh * 1.6))
        emit = _lamp_colour(t) * lens[..., None]
        col = col * (1 - lens[..., None]) + emit
        glow = C.blur(lens, 6.0 * SS) * cap_cov
        col = col + glow[..., None] * np.array([0.55, 0.26, 0.05], np.float32) * 0.9
    col = np.clip(col, 0, 1)
    sh = np.clip(C.drop_shadow(bz_cov, SS, 2.0, 4.0, 4.0, 0.6), 0, 0.8)
    prem = col * bz_cov[..., None]
    alpha = bz_cov + sh * (1 - bz_cov)
    return C.finish_rgba(prem, alpha, size)


def _power_glyph(n, ss, cx, cy, r, stroke):
    """Mask of the standby symbol: an open ring with a bar through its gap."""
    im = Image.new("L", (n[0] * ss, n[1] * ss), 0)
    d = ImageDraw.Draw(im)
    R = r * ss
    s = stroke * ss
    X, Y = cx * ss, cy * ss
    d.arc((X - R, Y - R, X + R, Y + R), start=-60, end=240, fill=255, width=int(s))
    d.line((X, Y - R - s * 0.45, X, Y - R * 0.05), fill=255, width=int(s))
    for px, py in ((X, Y - R - s * 0.45), (X, Y - R * 0.05)):
        d.ellipse((px - s / 2, py - s / 2, px + s / 2, py + s / 2), fill=255)
    for ang in (-60, 240):
        a = math.radians(ang)
        px, py = X + R * math.cos(a), Y + R * math.sin(a)
        d.ellipse((px - s / 2 + 0.5, py - s / 2 + 0.5, px + s / 2 - 0.5, py + s / 2 - 0.5), fill=255)
    return np.asarray(im, np.float32) / 255.0


def power_switch(size, on):
    """Round push switch with the standby symbol and a light ring."""
    w, h = size
    x, y = _field(w, h)
    r = np.hypot(x, y)
    R_bz, R_ring, R_cap = 82.0, 72.0, 64.0
    d_bz = R_bz - r
    bz_cov = C.coverage(d_bz, SS)
    press = 1.2 if on else 0.0
    d_cap = R_cap - np.hypot(x, y - press * 0.6)
    cap_cov = C.coverage(d_cap, SS)
    ring = C.coverage(R_ring - r, SS) * (1 - C.coverage(R_cap + 2.0 - r, SS))
    height = C.fillet(d_bz, 6.0, 5.0) - 2.0 * C.smoothstep(R_ring + 1, R_ring - 1, r) \
        + cap_cov * (C.fillet(d_cap, 9.0, 8.0) + 1.5 * np.clip(1 - (r / R_cap) ** 2, 0, 1) - press)
    glyph = _power_glyph((w, h), SS, w / 2.0, h / 2.0 + press * 0.6, 25.0, 7.0) * cap_cov
    height = height - 0.8 * glyph
    n = C.normals(height, SS)
    alb = BEZEL * (1 - cap_cov[..., None]) + CAP * cap_cov[..., None]
    glyph_off = np.array([0.55, 0.52, 0.47], np.float32)
    alb = alb * (1 - ring[..., None]) + LENS_OFF * ring[..., None]
    alb = alb * (1 - glyph[..., None]) + glyph_off * glyph[..., None]
    specular = 0.3 + 0.4 * ring
    col = C.shade(n, alb, specular=specular, shininess=40.0, ambient=0.32, diffuse=0.75, env=0.18)
    if on:
        t = np.abs(r - (R_ring + R_cap) / 2) / ((R_ring - R_cap) / 2)
        col = col * (1 - ring[..., None]) + _lamp_colour(0.2 + 0.8 * t) * ring[..., None]
        col = col * (1 - glyph[..., None]) + _lamp_colour(np.full_like(t, 0.15)) * glyph[..., None]
        glow = C.blur(np.maximum(ring, glyph), 5.0 * SS) * bz_cov
        col = col + glow[..., None] * np.array([0.55, 0.26, 0.05], np.float32) * 0.7
    col = np.clip(col, 0, 1)
    sh = np.clip(C.drop_shadow(bz_cov, SS, 2.5, 5.0, 5.0, 0.6), 0, 0.8)
    prem = col * bz_cov[..., None]
    alpha = bz_cov + sh * (1 - bz_cov)
    return C.finish_rgba(prem, alpha, size)


def _icon(kind, n, ss):
    """Mask of a preset button's icon, about 20 px tall, centred."""
    S = n * ss
    im = Image.new("L", (S, S), 0)
    d = ImageDraw.Draw(im)
    c = S / 2
    u = ss  # one frame pixel
    if kind == "left" or kind == "right":
        sgn = -1 if kind == "left" else 1
        pts = [(c + sgn * 8 * u, c), (c - sgn * 6 * u, c - 9 * u), (c - sgn * 6 * u, c + 9 * u)]
        pts = [(p[0] + sgn * 1 * u, p[1]) for p in pts]
        d.polygon(pts, fill=255)
    elif kind == "save":
        x0, y0, x1, y1 = c - 9 * u, c - 9 * u, c + 9 * u, c + 9 * u
        d.polygon([(x0, y0), (x1 - 4 * u, y0), (x1, y0 + 4 * u), (x1, y1), (x0, y1)], fill=255)
        d.rectangle((x0 + 4 * u, y0, x1 - 6 * u, y0 + 6 * u), fill=0)
        d.rectangle((x1 - 9.5 * u, y0 + 1 * u, x1 - 7.5 * u, y0 + 5 * u), fill=255)
        d.rectangle((x0 + 3.5 * u, c + 1.5 * u, x1 - 3.5 * u, y1 - 2.5 * u), fill=0)
    elif kind == "delete":
        # waste bin: lid with handle, tapered body with slots
        d.rectangle((c - 9 * u, c - 7 * u, c + 9 * u, c - 5 * u), fill=255)
        d.rectangle((c - 3 * u, c - 10 * u, c + 3 * u, c - 7 * u), fill=255)
        d.rectangle((c - 1.5 * u, c - 8.6 * u, c + 1.5 * u, c - 7 * u), fill=0)
        d.polygon([(c - 7.5 * u, c - 3.5 * u), (c + 7.5 * u, c - 3.5 * u), (c + 6 * u, c + 10 * u), (c - 6 * u, c + 10 * u)],
                  fill=255)
        for dx in (-3.2, 0, 3.2):
            d.rectangle((c + (dx - 0.8) * u, c - 1.2 * u, c + (dx + 0.8) * u, c + 7.6 * u), fill=0)
    return np.asarray(im, np.float32) / 255.0


def preset_button(kind, pressed, diameter):
    """Round momentary button with a printed icon; held down it sits lower
    and the icon lights amber."""
    n = 60
    x, y = _field(n, n)
    R = diameter / 2.0
    press = 1.0 if pressed else 0.0
    d = R - np.hypot(x, y - press * 0.8)
    cov = C.coverage(d, SS)
    icon = _icon(kind, n, SS)
    if pressed:
        icon = C.shift(icon, 0, int(0.8 * SS))
    icon = icon * cov
    height = C.fillet(d, 6.0, 6.0) - 1.5 * np.clip(1 - (np.hypot(x, y) / R) ** 2, 0, 1) * (d > 0) - 0.4 * icon
    nrm = C.normals(height, SS)
    alb = CAP * (0.8 if pressed else 1.0)
    alb = np.broadcast_to(alb, nrm.shape) * (1 - icon[..., None]) + C.CREAM * 0.9 * icon[..., None]
    col = C.shade(nrm, alb, specular=0.28, shininess=30.0, ambient=0.32, diffuse=0.72, env=0.2)
    if pressed:
        col = col * (1 - icon[..., None]) + _lamp_colour(np.full_like(icon, 0.25)) * icon[..., None]
        glow = C.blur(icon, 2.5 * SS) * cov
        col = col + glow[..., None] * np.array([0.45, 0.2, 0.04], np.float32) * 0.6
    col = np.clip(col, 0, 1)
    sh = C.drop_shadow(cov, SS, 0.8, 1.2 if pressed else 2.6, 1.4 if pressed else 2.6, 0.7)
    sh = np.clip(sh, 0, 0.85)
    prem = col * cov[..., None]
    alpha = cov + sh * (1 - cov)
    return C.finish_rgba(prem, alpha, (n, n))


# ---------------------------------------------------------------- meter

VU_SIZE = (51, 403)
VU_FRAMES = 60
VU_SEGMENTS = VU_FRAMES - 1  # frame k lights k segments: an even fill
GREEN = np.array([0.45, 0.90, 0.30], np.float32)
YELLOW = np.array([1.00, 0.72, 0.20], np.float32)
RED = np.array([1.00, 0.26, 0.16], np.float32)


def segment_colour(i):
    f = (i + 0.5) / VU_SEGMENTS
    if f < 0.70:
        return GREEN
    if f < 0.88:
        return YELLOW
    return RED


class Meter:
    """Everything of the meter that does not depend on the level."""

    def __init__(self):
        w, h = VU_SIZE
        ss = SS
        self.ss = ss
        xs = (np.arange(w * ss, dtype=np.float32) + 0.5) / ss
        ys = (np.arange(h * ss, dtype=np.float32) + 0.5) / ss
        X, Y = np.meshgrid(xs, ys)
        self.X, self.Y = X, Y
        # glass window and its bezel
        d_win = C.sd_round_box(X - w / 2, Y - h / 2, w / 2 - 2.0, h / 2 - 2.0, 5.0)
        self.win = C.coverage(d_win, ss)
        self.inner_shadow = C.blur(np.clip(self.win - C.shift(self.win, 2 * ss, 3 * ss), 0, 1), 3.0 * ss) * self.win
        top, bot = 8.0, h - 8.0
        pitch = (bot - top) / VU_SEGMENTS
        gapv = 1.9
        self.segs = []
        for i in range(VU_SEGMENTS):
            y1 = bot - i * pitch
            y0 = y1 - pitch + gapv
            d = C.sd_round_box(X - w / 2, Y - (y0 + y1) / 2, 13.5, (y1 - y0) / 2, 1.0)
            self.segs.append((slice(int((y0 - 1) * ss), int((y1 + 1) * ss) + 1), C.coverage(d, ss)))
        base = np.zeros((h * ss, w * ss, 3), np.float32)
        base[:] = np.array([0.045, 0.042, 0.040], np.float32)
        # unlit segments show their colour faintly through the glass
        for i, (sl, cov) in enumerate(self.segs):
            c = segment_colour(i) * 0.13 + 0.03
            base[sl] += (c - base[sl]) * cov[sl][..., None]
        self.base = base

    def frame(self, k):
        w, h = VU_SIZE
        ss = self.ss
        col = self.base.copy()
        lit = np.zeros(col.shape[:2], np.float32)
        emit = np.zeros_like(col)
        for i in range(k):
            sl, cov = self.segs[i]
            c = segment_colour(i)
            # a brighter core across the middle of each segment
            core = np.clip(1 - np.abs(self.X[sl] - w / 2) / 16.0, 0, 1) ** 0.5
            e = c * (0.75 + 0.25 * core[..., None]) + 0.18 * core[..., None] ** 4
            emit[sl] += (e - emit[sl]) * cov[sl][..., None]
            lit[sl] = np.maximum(lit[sl], cov[sl])
        col = col * (1 - lit[..., None]) + emit
        if k:
            glow = np.stack([C.blur(emit[..., c], 3.0 * ss) for c in range(3)], -1)
            col = col + 0.45 * glow * (1 - lit[..., None])
        col = col * (1 - 0.65 * self.inner_shadow[..., None])
        # glass reflection down the left side
        refl = np.clip(1 - np.abs(self.X - 10.0) / 5.0, 0, 1) * 0.04
        col = col + refl[..., None]
        # the window's bezel: the opaque rim shows the meter bay's dark recess
        rim = np.array([0.06, 0.055, 0.05], np.float32)
        col = col * self.win[..., None] + rim * (1 - self.win[..., None])
        col = np.clip(col, 0, 1)
        alpha = np.ones(col.shape[:2], np.float32)
        return C.finish_rgba(col, alpha, VU_SIZE)


_meter = None


def render_meter_frame(k):
    global _meter
    if _meter is None:
        _meter = Meter()
    return _meter.frame(k)


SWITCHES = {
    # file: (frame size, renderer)
    "AutoGain_128x124.png": ((128, 124), lamp_switch),
    "UltraX_135x175.png": ((135, 131), lamp_switch),
    "Power_192x175.png": ((192, 175), power_switch),
}

PRESET_BUTTONS = {
    "Save_60x60.png": "save",
    "Delete_60x60.png": "delete",
    "LeftPreset_60x60.png": "left",
    "RightPreset_60x60.png": "right",
}
