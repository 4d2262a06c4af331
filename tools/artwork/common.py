"""Shared pieces of the artwork generator: colours, font, signed-distance
shapes, height-field shading, supersampled downscaling and PNG output.

Everything works on float32 numpy arrays in 0..1 (sRGB values, not linear
light: the pictures are lit by eye, not physically). Sprites are kept
premultiplied until they are written, so downscaling never darkens edges.
"""

import os
import subprocess
import shutil

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
FONT_PATH = os.path.join(REPO, "resources", "fonts", "VogieSemiBoldExpanded.ttf")

# Palette: warm dark metal with cream print and amber light.
CREAM = np.array([0.925, 0.870, 0.750], np.float32)
CREAM_DIM = np.array([0.700, 0.650, 0.560], np.float32)
AMBER = np.array([1.000, 0.660, 0.240], np.float32)
AMBER_HOT = np.array([1.000, 0.880, 0.620], np.float32)
AMBER_DARK = np.array([0.300, 0.170, 0.060], np.float32)
BLACK_SATIN = np.array([0.060, 0.055, 0.052], np.float32)

# One light for every picture: up and to the left of the panel.
LIGHT = np.array([-0.38, -0.62, 0.69], np.float32)
LIGHT /= np.linalg.norm(LIGHT)
HALF = LIGHT + np.array([0.0, 0.0, 1.0], np.float32)
HALF /= np.linalg.norm(HALF)

_font_cache = {}


def font(size):
    """The embedded typeface at a pixel size (cached: PIL reloads otherwise)."""
    key = int(round(size))
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONT_PATH, key)
    return _font_cache[key]


# ---------------------------------------------------------------- geometry

def grid(w, h, ss, cx, cy):
    """Pixel-centre coordinates of a w x h frame sampled ss times per pixel,
    relative to (cx, cy), in frame pixels."""
    xs = (np.arange(w * ss, dtype=np.float32) + 0.5) / ss - cx
    ys = (np.arange(h * ss, dtype=np.float32) + 0.5) / ss - cy
    return np.meshgrid(xs, ys)


def clock_angle(x, y):
    """Angle of a point seen from the origin, in radians, 0 at 12 o'clock,
    growing clockwise (image y points down)."""
    return np.arctan2(x, -y)


def rotate_into(x, y, angle):
    """Coordinates along and across a direction given as a clock angle."""
    dx, dy = np.sin(angle), -np.cos(angle)
    along = x * dx + y * dy
    across = -x * dy + y * dx
    return along, across


def sd_circle(x, y, r):
    """Signed distance, positive inside."""
    return r - np.hypot(x, y)


def sd_round_box(x, y, half_w, half_h, radius):
    """Signed distance to a rounded rectangle centred at the origin,
    positive inside."""
    qx = np.abs(x) - (half_w - radius)
    qy = np.abs(y) - (half_h - radius)
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return -(outside + inside - radius)


def sd_capsule(along, across, a0, a1, radius):
    """Signed distance to a segment from along=a0 to along=a1 (across=0)
    with round ends, positive inside."""
    t = np.clip(along, a0, a1)
    return radius - np.hypot(along - t, across)


def sd_uneven_capsule(along, across, r_tail, r_nose, tail, nose):
    """Signed distance to the hull of a circle of radius r_tail at
    along=-tail and one of radius r_nose at along=+nose, positive inside."""
    h = tail + nose
    px = np.abs(across)
    py = along + tail
    b = (r_tail - r_nose) / h
    a = np.sqrt(1.0 - b * b)
    k = -b * px + a * py
    d_mid = (a * px + b * py) - r_tail
    d_tail = np.hypot(px, py) - r_tail
    d_nose = np.hypot(px, py - h) - r_nose
    d = np.where(k < 0, d_tail, np.where(k > a * h, d_nose, d_mid))
    return -d


def smooth_union(d1, d2, k):
    """Union of two positive-inside distances with a fillet of size k."""
    a, b = -d1, -d2
    h = np.clip(0.5 + 0.5 * (b - a) / k, 0, 1)
    return -(b * (1 - h) + a * h - k * h * (1 - h))


def coverage(d, ss):
    """Anti-aliased inside-ness of a distance (frame pixels) at ss samples
    per pixel."""
    return np.clip(d * ss + 0.5, 0.0, 1.0)


def fillet(d, width, height):
    """Height of a rounded edge: rises as a quarter circle over `width`
    from the outline to a plateau of `height`."""
    t = np.clip(d / width, 0.0, 1.0)
    return height * np.sqrt(t * (2.0 - t))


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


# ---------------------------------------------------------------- shading

def normals(height, ss):
    gy, gx = np.gradient(height, 1.0 / ss)
    n = np.stack([-gx, -gy, np.ones_like(height)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    return n


def shade(n, albedo, specular=0.25, shininess=24.0, ambient=0.30, diffuse=0.80,
          env=0.10, specular_color=(1.0, 0.97, 0.92)):
    """Lit colour of a surface. albedo is HxWx3 or a colour; specular and
    shininess may be per-pixel arrays. `env` adds a soft sky reflection
    that makes up-facing bevels bright and down-facing ones dark."""
    ndl = np.clip(n @ LIGHT, 0.0, 1.0)
    ndh = np.clip(n @ HALF, 0.0, 1.0)
    if np.ndim(specular) == 2:
        specular = specular[..., None]
    if np.ndim(shininess) == 2:
        shininess = shininess[..., None]
    s = specular * np.power(ndh[..., None], shininess)
    sky = env * (0.5 - 0.5 * n[..., 1:2]) * n[..., 2:3]
    col = albedo * (ambient + diffuse * ndl[..., None]) + s * np.array(specular_color, np.float32) + sky
    return col.astype(np.float32)


def spun_sheen(x, y, strength=0.18, lobes=2):
    """Conic highlights of a concentrically spun metal disc: rotationally
    symmetric, so they stay put while the disc turns."""
    theta = np.arctan2(y, x)
    light_angle = np.arctan2(LIGHT[1], LIGHT[0])
    c = np.cos(lobes * (theta - light_angle))
    return (strength * (np.power(np.clip(c, 0, 1), 6.0) - 0.35 * np.power(np.clip(-c, 0, 1), 3.0))).astype(np.float32)


def ring_grain(r, ss, seed, amount=0.015, smooth=3.0):
    """Fine concentric grain: a smoothed 1-D random profile of the radius."""
    rng = np.random.default_rng(seed)
    n = int(r.max() * ss) + 8
    prof = rng.standard_normal(n).astype(np.float32)
    k = np.exp(-0.5 * (np.arange(-12, 13) / smooth) ** 2)
    prof = np.convolve(prof, k / k.sum(), mode="same")
    prof /= max(prof.std(), 1e-6)
    idx = np.clip((r * ss).astype(np.int32), 0, n - 1)
    return (amount * prof[idx]).astype(np.float32)


# ---------------------------------------------------------------- sprites

def blur(a, sigma):
    """Gaussian blur of a float 2-D array (separable, edge-clamped)."""
    if sigma <= 0:
        return a
    rad = int(3 * sigma) + 1
    k = np.exp(-0.5 * (np.arange(-rad, rad + 1) / sigma) ** 2).astype(np.float32)
    k /= k.sum()
    p = np.pad(a, ((0, 0), (rad, rad)), mode="edge")
    out = np.zeros_like(a)
    for i, kv in enumerate(k):
        out += kv * p[:, i:i + a.shape[1]]
    p = np.pad(out, ((rad, rad), (0, 0)), mode="edge")
    out2 = np.zeros_like(a)
    for i, kv in enumerate(k):
        out2 += kv * p[i:i + a.shape[0], :]
    return out2


def shift(a, dx, dy):
    """Shift a 2-D array by whole samples, filling with zeros."""
    out = np.zeros_like(a)
    h, w = a.shape
    xs0, xs1 = max(0, -dx), min(w, w - dx)
    ys0, ys1 = max(0, -dy), min(h, h - dy)
    out[ys0 + dy:ys1 + dy, xs0 + dx:xs1 + dx] = a[ys0:ys1, xs0:xs1]
    return out


def drop_shadow(cov, ss, dx=3.0, dy=5.0, sigma=5.0, opacity=0.6):
    return opacity * blur(shift(cov, int(round(dx * ss)), int(round(dy * ss))), sigma * ss)


def over(dst_rgb, dst_a, src_rgb, src_a):
    """Premultiplied 'over'. rgb arrays are premultiplied."""
    return src_rgb + dst_rgb * (1 - src_a[..., None]), src_a + dst_a * (1 - src_a)


def resize_channels(arr, size):
    """Resize each channel of a float HxWxC array with LANCZOS, in float."""
    w, h = size
    out = np.empty((h, w, arr.shape[2]), np.float32)
    for c in range(arr.shape[2]):
        im = Image.fromarray(np.ascontiguousarray(arr[..., c], dtype=np.float32), "F")
        out[..., c] = np.asarray(im.resize((w, h), Image.LANCZOS))
    return out


def finish_rgba(prem_rgb, alpha, size):
    """Downscale a premultiplied supersampled sprite to `size` and return
    straight-alpha uint8 RGBA; fully transparent pixels are zeroed so they
    compress to nothing."""
    arr = resize_channels(np.concatenate([prem_rgb, alpha[..., None]], axis=-1), size)
    a = np.clip(arr[..., 3], 0.0, 1.0)
    rgb = np.where(a[..., None] > 1e-4, arr[..., :3] / np.maximum(a[..., None], 1e-4), 0.0)
    out = np.empty(arr.shape, np.uint8)
    out[..., :3] = np.clip(np.round(np.clip(rgb, 0, 1) * 255), 0, 255)
    out[..., 3] = np.clip(np.round(a * 255), 0, 255)
    out[out[..., 3] == 0] = 0
    return out


def to_u8(rgb):
    return np.clip(np.round(np.clip(rgb, 0, 1) * 255), 0, 255).astype(np.uint8)


def text_mask(text, size, ss=1, tracking=0.0):
    """Grey mask of a line of text at `size` pixels (times ss), with extra
    letter spacing in ems. Returns (mask float 0..1, ascent offset) where the
    mask's row 0 is the top of the em box."""
    f = font(size * ss)
    asc, desc = f.getmetrics()
    adv = [f.getlength(ch) for ch in text]
    total = sum(adv) + tracking * size * ss * max(len(text) - 1, 0)
    w = int(np.ceil(total)) + 4 * ss
    h = asc + desc + 2 * ss
    im = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(im)
    if tracking == 0.0:
        d.text((2 * ss, ss), text, font=f, fill=255)
    else:
        x = 2.0 * ss
        for ch, a in zip(text, adv):
            d.text((x, ss), ch, font=f, fill=255)
            x += a + tracking * size * ss
    return np.asarray(im, np.float32) / 255.0, asc + ss


def save_png(path, arr, palette=False):
    """Write uint8 HxWx3/4 as PNG at full compression, then squeeze it with
    optipng where available (lossless; the pixels are the same either way).

    palette=True stores an RGBA strip as 256 colours with per-entry alpha:
    smooth shading costs about a byte per pixel in true colour, and a
    64-frame strip of it would be megabytes. The decoder expands it back to
    ARGB."""
    mode = "RGBA" if arr.shape[2] == 4 else "RGB"
    im = Image.fromarray(arr, mode)
    if palette:
        im = im.quantize(256, method=Image.Quantize.LIBIMAGEQUANT)
    im.save(path, optimize=True, compress_level=9)
    if shutil.which("optipng"):
        subprocess.run(["optipng", "-quiet", "-o2", "-strip", "all", path], check=True)
