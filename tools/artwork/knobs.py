"""Knob filmstrips: round knobs with a knurled black body, a spun metal cap
and a painted pointer, and the boost selector's pointer head on its dial.

Each frame is rendered as a height field at SS samples per pixel, lit by the
shared light, and downscaled. Only the parts that really turn (knurls,
pointer, selector head) are recomputed per frame; lighting and spun-metal
highlights stay fixed, as they do on a real knob.
"""

import math

import numpy as np

import common as C
from layout import KNOB_RADIUS, BOOST_STEPS_DEG, knob_angle_deg

SS = 3

BRONZE = np.array([0.44, 0.34, 0.22], np.float32)
GUNMETAL = np.array([0.30, 0.29, 0.28], np.float32)
POINTER_CREAM = np.array([0.97, 0.93, 0.84], np.float32)
POINTER_AMBER = np.array([1.00, 0.74, 0.36], np.float32)

# file name, frame size, frames, style
KNOBS = {
    "Drive_Knob_271_268.png": dict(size=(259, 263), frames=64, radius=KNOB_RADIUS["drive"],
                                   flange=True, cap=BRONZE, cap_frac=0.60, knurls=64,
                                   pointer=POINTER_AMBER, seed=11),
    "Mix_Knob_219x203.png": dict(size=(219, 203), frames=64, radius=KNOB_RADIUS["mix"],
                                 flange=False, cap=GUNMETAL, cap_frac=0.66, knurls=52,
                                 pointer=POINTER_CREAM, seed=12),
    "InpAdj_Knob_218x214.png": dict(size=(218, 214), frames=64, radius=KNOB_RADIUS["input"],
                                    flange=False, cap=GUNMETAL, cap_frac=0.66, knurls=52,
                                    pointer=POINTER_CREAM, seed=13),
    "OutAdj_Knob_216x217.png": dict(size=(216, 217), frames=64, radius=KNOB_RADIUS["output"],
                                    flange=False, cap=GUNMETAL, cap_frac=0.66, knurls=52,
                                    pointer=POINTER_CREAM, seed=14),
    "Lp_Knob_176x174.png": dict(size=(176, 174), frames=64, radius=KNOB_RADIUS["lowpass"],
                                flange=False, cap=GUNMETAL, cap_frac=0.64, knurls=44,
                                pointer=POINTER_CREAM, seed=15),
    "Hp_Knob_190x181.png": dict(size=(190, 181), frames=64, radius=KNOB_RADIUS["highpass"],
                                flange=False, cap=GUNMETAL, cap_frac=0.64, knurls=44,
                                pointer=POINTER_CREAM, seed=16),
}

BOOST_FILE = "Boost_Knob_424x451.png"
BOOST_SIZE = (424, 451)


class RoundKnob:
    """Static fields of one knob, reused for all its frames."""

    def __init__(self, size, radius, flange, cap, cap_frac, knurls, pointer, seed, **_):
        self.size = size
        w, h = size
        self.x, self.y = C.grid(w, h, SS, w / 2.0, h / 2.0)
        self.r = np.hypot(self.x, self.y)
        self.theta = C.clock_angle(self.x, self.y)
        self.R = radius
        self.flange = flange
        # the knurled body sits on a wider flange for the drive knob
        self.Rb = radius * (0.84 if flange else 1.0)
        self.Rc = self.Rb * cap_frac
        self.cap = cap
        self.knurls = knurls
        self.pointer = pointer
        self.grain = C.ring_grain(self.r, SS, seed, amount=0.035, smooth=4.0)
        self.sheen = C.spun_sheen(self.x, self.y, strength=0.22)

        R, Rb, Rc, r = self.R, self.Rb, self.Rc, self.r
        bevel = 0.11 * Rb
        self.bevel = bevel
        if flange:
            d_f = R - r
            self.h_flange = C.fillet(d_f, 0.035 * R, 0.035 * R) + 0.05 * R * np.clip(d_f / (R - Rb), 0, 1)
        else:
            self.h_flange = np.zeros_like(r)
        # cap: recessed by a small step inside the top ring, gently domed
        step = 0.035 * Rb
        self.h_cap = -step * C.smoothstep(Rc + 1.2, Rc - 1.2, r) + 0.05 * Rc * np.clip(1 - (r / Rc) ** 2, 0, 1)
        self.cap_mask = C.smoothstep(Rc + 0.8, Rc - 0.8, r)
        outline = R if flange else Rb
        self.cov_outline = C.coverage(outline - r, SS)
        self.shadow = C.drop_shadow(self.cov_outline, SS, dx=0.03 * R, dy=0.055 * R, sigma=0.06 * R, opacity=0.62) \
            + C.drop_shadow(self.cov_outline, SS, dx=0.0, dy=0.012 * R, sigma=0.012 * R + 0.5, opacity=0.35)
        self.shadow = np.clip(self.shadow, 0, 0.85)

    def frame(self, angle_deg):
        a = math.radians(angle_deg)
        R, Rb, r, bevel = self.R, self.Rb, self.r, self.bevel
        tq = self.theta - a
        ridge = np.cos(self.knurls * tq)
        # scalloped silhouette and ridged top edge turn with the knob
        d_b = Rb - r + 0.35 * ridge
        body_cov = C.coverage(d_b, SS)
        on_edge = 1.0 - C.smoothstep(0.5 * bevel, 1.6 * bevel, d_b)
        h = self.h_flange + C.fillet(d_b, bevel, bevel) + 0.008 * Rb * ridge * on_edge * (d_b > 0) \
            + self.h_cap * (d_b > 0)

        along, across = C.rotate_into(self.x, self.y, a)
        pw = max(2.2, 0.045 * Rb)
        d_ptr = C.sd_capsule(along, across, 0.22 * Rb, 0.90 * Rb, pw)
        ptr = C.coverage(d_ptr, SS) * body_cov
        h = h - 0.25 * C.smoothstep(-0.5, 0.8, d_ptr)
        if self.flange:
            d_fp = C.sd_capsule(along, across, Rb + 0.06 * R, R - 0.055 * R, pw * 0.8)
            fptr = C.coverage(d_fp, SS)
        else:
            fptr = np.zeros_like(r)

        n = C.normals(h, SS)
        top = body_cov
        cap_m = self.cap_mask * top
        if self.flange:
            metal = np.maximum(cap_m, (1 - top))
        else:
            metal = cap_m
        albedo = C.BLACK_SATIN * (1 - metal[..., None]) + (self.cap * (1 + self.grain)[..., None]) * metal[..., None]
        paint = np.maximum(ptr, fptr)[..., None]
        albedo = albedo * (1 - paint) + self.pointer * paint
        specular = 0.22 + 0.30 * metal
        shin = 28.0 + 40.0 * metal
        col = C.shade(n, albedo, specular=specular, shininess=shin, ambient=0.32, diffuse=0.78, env=0.16)
        col += (self.sheen * metal * (1 - paint[..., 0]))[..., None] * np.array([1.0, 0.93, 0.82], np.float32)
        col = np.clip(col, 0, 1)

        a_body = self.cov_outline
        prem = col * a_body[..., None]
        alpha = a_body + self.shadow * (1 - a_body)
        return C.finish_rgba(prem, alpha, self.size)


class BoostSelector:
    """Spun dial plate with a black pointer head that turns between the
    five step marks."""

    def __init__(self):
        w, h = BOOST_SIZE
        self.size = BOOST_SIZE
        self.x, self.y = C.grid(w, h, SS, w / 2.0, h / 2.0)
        self.r = np.hypot(self.x, self.y)
        self.theta = C.clock_angle(self.x, self.y)
        R = KNOB_RADIUS["boost"]
        self.R = R
        r = self.r
        d_p = R - r
        self.plate_cov = C.coverage(d_p, SS)
        self.h_plate = C.fillet(d_p, 10.0, 6.0) - 1.5 * C.smoothstep(R - 16.0, R - 18.0, r)
        self.grain = C.ring_grain(r, SS, 21, amount=0.04, smooth=4.0)
        self.sheen = C.spun_sheen(self.x, self.y, strength=0.20)
        # five small bright studs on the plate rim mark the steps
        studs = np.zeros_like(r)
        hstud = np.zeros_like(r)
        for deg in BOOST_STEPS_DEG:
            along, across = C.rotate_into(self.x, self.y, math.radians(deg))
            ds = C.sd_circle(along - (R - 9.0), across, 3.6)
            studs = np.maximum(studs, C.coverage(ds, SS))
            hstud = np.maximum(hstud, C.fillet(ds, 3.0, 1.6))
        self.studs = studs
        self.h_plate = self.h_plate + hstud
        self.plate_shadow = np.clip(C.drop_shadow(self.plate_cov, SS, dx=4.0, dy=8.0, sigma=8.0, opacity=0.65)
                                    + C.drop_shadow(self.plate_cov, SS, dx=0.0, dy=1.5, sigma=1.8, opacity=0.35), 0, 0.85)
        n = C.normals(self.h_plate, SS)
        alb = GUNMETAL * 0.8 * (1 + self.grain)[..., None]
        alb = alb * (1 - studs[..., None]) + C.CREAM * studs[..., None]
        col = C.shade(n, alb, specular=0.45, shininess=60.0, ambient=0.32, diffuse=0.75, env=0.16)
        col += (self.sheen * (1 - studs))[..., None] * np.array([1.0, 0.93, 0.82], np.float32)
        self.plate_col = np.clip(col, 0, 1)

    def frame(self, angle_deg):
        a = math.radians(angle_deg)
        along, across = C.rotate_into(self.x, self.y, a)
        # a tapered pointer head: broad round tail over the spindle, narrow nose
        d = C.sd_uneven_capsule(along, across, 47.0, 10.0, 34.0, 122.0)
        cov = C.coverage(d, SS)
        # rounded edges and a soft ridge along the pointer
        h = C.fillet(d, 16.0, 15.0) + 4.0 * np.clip(1.0 - np.abs(across) / 46.0, 0, 1) * (d > 0)
        d_ptr = C.sd_capsule(along, across, 14.0, 117.0, 3.2)
        ptr = C.coverage(d_ptr, SS) * cov
        h = h - 0.6 * C.smoothstep(-0.5, 0.8, d_ptr)
        n = C.normals(h, SS)
        alb = C.BLACK_SATIN * (1 - ptr[..., None]) + POINTER_CREAM * ptr[..., None]
        col = np.clip(C.shade(n, alb, specular=0.35, shininess=30.0, ambient=0.32, diffuse=0.78, env=0.2), 0, 1)
        head_shadow = np.clip(C.drop_shadow(cov, SS, dx=4.0, dy=7.0, sigma=6.0, opacity=0.7), 0, 0.9)

        rgb = np.zeros_like(self.plate_col)
        alpha = self.plate_shadow.copy()
        rgb, alpha = C.over(rgb, alpha, self.plate_col * self.plate_cov[..., None], self.plate_cov)
        rgb, alpha = C.over(rgb, alpha, np.zeros_like(rgb), head_shadow)
        rgb, alpha = C.over(rgb, alpha, col * cov[..., None], cov)
        return C.finish_rgba(rgb, alpha, self.size)


def _render_round(args):
    name, index = args
    style = KNOBS[name]
    knob = _knob_cache.get(name)
    if knob is None:
        knob = _knob_cache[name] = RoundKnob(**style)
    return knob.frame(knob_angle_deg(index, style["frames"]))


def _render_boost(index):
    sel = _knob_cache.get(BOOST_FILE)
    if sel is None:
        sel = _knob_cache[BOOST_FILE] = BoostSelector()
    return sel.frame(BOOST_STEPS_DEG[index])


_knob_cache = {}


def jobs():
    """(file name, list of per-frame tasks, renderer) for every knob strip."""
    out = []
    for name, style in KNOBS.items():
        out.append((name, [(name, i) for i in range(style["frames"])], _render_round))
    out.append((BOOST_FILE, list(range(len(BOOST_STEPS_DEG))), _render_boost))
    return out
