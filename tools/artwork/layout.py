"""Where the editor puts each control, in its 2560 x 1500 design space, and
the knob sizes that the background's scales are drawn around.

The background image is not shown 1:1: the editor stretches its top-left
2548 x 1476 pixels over the whole window, so the background is composed in
design units and resampled into that corner (see background.py).
"""

DESIGN_W, DESIGN_H = 2560, 1500
SHOWN_W, SHOWN_H = 2548, 1476

# name: (x, y, w, h)
RECTS = {
    "drive": (1149, 512, 259, 263),
    "boost": (1075, 934, 424, 451),
    "input": (2040, 339, 218, 214),
    "output": (2044, 695, 216, 217),
    "mix": (2043, 1055, 219, 203),
    "lowpass": (748, 1137, 176, 174),
    "highpass": (736, 937, 190, 181),
    "autogain": (1220, 273, 128, 124),
    "ultra": (1571, 1201, 135, 131),
    "power": (254, 1174, 128, 116),
    "vu_left": (775, 340, 51, 403),
    "vu_right": (854, 340, 51, 403),
    "preset_box": (954, 20, 500, 110),
    # preset buttons draw their square frame in the top 70 x 70 of the rect
    "prev": (1491, 39, 70, 140),
    "next": (1546, 39, 70, 140),
    "save": (1657, 39, 70, 140),
    "delete": (1729, 39, 70, 140),
}

# Outer radius of each knob's body in its frame (frame pixels = design
# pixels for knobs, which are drawn unscaled).
KNOB_RADIUS = {
    "drive": 104.0,
    "input": 72.0,
    "output": 72.0,
    "mix": 72.0,
    "lowpass": 60.0,
    "highpass": 60.0,
    "boost": 146.0,
}

# Pointer sweep of the continuous knobs, degrees from 12 o'clock.
SWEEP_DEG = 150.0
# The five boost steps.
BOOST_STEPS_DEG = (-120.0, -60.0, 0.0, 60.0, 120.0)

# Preset buttons: diameter of the round cap in the 60 x 60 frame, kept small
# enough that the overlapping previous/next rects never show overlapping caps.
PRESET_CAP_D = 44.0


def centre(name):
    x, y, w, h = RECTS[name]
    return x + w / 2.0, y + h / 2.0


def knob_angle_deg(frame, frames):
    return -SWEEP_DEG + 2.0 * SWEEP_DEG * frame / (frames - 1)
