"""Reference overdrive: the circuit the five "Boost" models are trained to imitate.

Signal path (one sample value of 1.0 is taken as 1 V):

  1. Input coupling high-pass, first order at 80 Hz:      H(s) = s t0 / (1 + s t0)
  2. Gain stage with mid-boosting pre-emphasis (non-inverting op-amp whose
     feedback arm is a series RC to ground and a capacitor across the gain
     resistor):
                                   s t1           1
         H(s) = 1 + G(step) * ------------ * ----------,   f1 = 720 Hz, ff = 6 kHz
                                1 + s t1       1 + s tf
     Below f1 the stage passes at unity; from f1 to ff it amplifies by 1 + G.
  3. Op-amp output swing: v_o = Vr tanh(v / Vr), Vr = 4.5 V.
  4. RC clipper: v_o -> R -> node v; C and an antiparallel diode pair from v to
     ground.  The two diodes differ (the negative one has a higher emission
     coefficient), so the clipping is mildly asymmetric and the output carries
     a level-dependent DC offset, as a real circuit's does:
         C dv/dt = (v_o - v) / R - Id(v)
         Id(v)   = Is (exp(v / (n1 Vt)) - 1) - Is (exp(-v / (n2 Vt)) - 1)
     R = 2.2 kOhm, C = 10 nF, Is = 2.52 nA, n1 = 1.752, n2 = 2.19, Vt = 25.85 mV.
     Discretised with the trapezoidal rule and solved implicitly for every
     sample by Newton's method (to |dv| < 1e-10 V), at the simulation rate.
  5. Tone low-pass, first order at f_tone(step).
  6. Output level: multiplied by level(step) (see LEVELS).

There is deliberately no output coupling capacitor: its time constant would be
far longer than a training chunk and its slowly decaying DC would dominate the
model error.  The plug-in's own 20 Hz high-pass after the model removes DC.

The circuit is simulated at 8 x 192 kHz = 1.536 MHz; the analogue filters are
bilinear transforms (with pre-warping) at that rate.  Lower training rates are
made by resampling the 192 kHz output, so every rate learns the same
band-limited target.
"""
import numpy as np
from scipy import signal

BASE_RATE = 192000
OVERSAMPLE = 8
SIM_RATE = BASE_RATE * OVERSAMPLE

F_INPUT_HP = 80.0
F_MID = 720.0
F_GAIN_LP = 6000.0
RAIL = 4.5
R_CLIP = 2200.0
C_CLIP = 10e-9
I_SAT = 2.52e-9
N_POS = 1.752
N_NEG = 2.19
V_T = 0.02585

# Per "Boost" step (1..5): gain-stage gain G and tone low-pass corner in Hz.
GAINS = {1: 3.0, 2: 8.0, 3: 20.0, 4: 50.0, 5: 120.0}
TONE_HZ = {1: 6000.0, 2: 5500.0, 3: 5000.0, 4: 4500.0, 5: 4000.0}

# Output level per step, chosen by calibrate.py: with the plug-in's auto-gain
# offsets, a mix of every class of material at the default Drive 0.3 comes out
# at the K-weighted loudness it went in with, for every step.
LEVELS = {1: 0.6675, 2: 0.4558, 3: 0.3848, 4: 0.351, 5: 0.3718}

# Auto-gain offsets the plug-in applies after the model, in dB.
AUTO_GAIN_OFFSET_DB = {1: -3.407, 2: -4.866, 3: -7.09, 4: -8.956, 5: -11.1136}


def auto_gain(step, drive=0.3):
    """Linear gain the plug-in applies after the model ("AutoGain" off, full wet)."""
    return 10.0 ** ((1.0 + AUTO_GAIN_OFFSET_DB[step] - 20.0 * np.log10(drive)) / 20.0)


def _warp(f, fs):
    # Pre-warped analogue angular frequency for the bilinear transform.
    return 2.0 * fs * np.tan(np.pi * f / fs)


def _first_order_hp(f, fs):
    w = _warp(f, fs)
    return signal.bilinear([1.0, 0.0], [1.0, w], fs)


def _first_order_lp(f, fs):
    w = _warp(f, fs)
    return signal.bilinear([w], [1.0, w], fs)


def _gain_band(f1, f2, fs):
    # s t1 / ((1 + s t1)(1 + s t2)) with t = 1/w.
    w1, w2 = _warp(f1, fs), _warp(f2, fs)
    return signal.bilinear([w2, 0.0], np.polymul([1.0, w1], [1.0, w2]), fs)


def diode_current(v):
    return I_SAT * (np.exp(v / (N_POS * V_T)) - 1.0) - I_SAT * (np.exp(-v / (N_NEG * V_T)) - 1.0)


def diode_conductance(v):
    return (I_SAT / (N_POS * V_T)) * np.exp(v / (N_POS * V_T)) + \
           (I_SAT / (N_NEG * V_T)) * np.exp(-v / (N_NEG * V_T))


def rc_clipper(u, fs, lanes=4096, warmup=1024):
    """Node voltage of the RC diode clipper driven by u (float64), state starting at 0.

    The stage's memory is the capacitor alone (time constant R C = 22 us, shorter
    still while a diode conducts), so the signal is cut into `lanes` pieces that
    are solved side by side; each piece first runs `warmup` samples of the audio
    before it (0.67 ms at 1.536 MHz, 30 time constants), which settles its state
    to the sequential solution far below float32 resolution (on an 8 s clip the
    result is within 3e-14 of one from four times the warm-up)."""
    n = len(u)
    lanes = max(1, min(lanes, n // (4 * max(warmup, 1))))
    seg = -(-n // lanes)
    starts = np.arange(lanes) * seg
    # Block of inputs: lane k covers [starts[k] - warmup, starts[k] + seg).
    idx = starts[:, None] + np.arange(-warmup, seg)[None, :]
    valid = (idx >= 0) & (idx < n)
    ub = np.where(valid, u[np.clip(idx, 0, n - 1)], 0.0)
    T = 1.0 / fs
    a = T / (2.0 * R_CLIP * C_CLIP)
    b = T / (2.0 * C_CLIP)
    out = np.zeros_like(ub)
    v = np.zeros(lanes)
    u_prev = np.zeros(lanes)
    f_prev = np.zeros(lanes)  # a (u - v) - b Id(v) at the previous sample
    max_iter = 0
    for t in range(ub.shape[1]):
        ut = ub[:, t]
        rhs = v + f_prev + a * ut
        x = v.copy()
        for it in range(40):
            g = x + a * x + b * diode_current(x) - rhs
            dx = g / (1.0 + a + b * diode_conductance(x))
            dx = np.clip(dx, -0.05, 0.05)
            x -= dx
            if np.max(np.abs(dx)) < 1e-10:
                break
        else:
            raise RuntimeError("Newton did not converge")
        max_iter = max(max_iter, it + 1)
        v = x
        f_prev = a * (ut - v) - b * diode_current(v)
        out[:, t] = v
    res = out[:, warmup:].reshape(-1)
    pos = (starts[:, None] + np.arange(seg)[None, :]).reshape(-1)
    keep = pos < n
    y = np.empty(n)
    y[pos[keep]] = res[keep]
    return y


def process(x192, step, level=None):
    """Reference output at 192 kHz for input x192 (192 kHz, band-limited)."""
    fs = SIM_RATE
    u = signal.resample_poly(np.asarray(x192, dtype=np.float64), OVERSAMPLE, 1)
    u = signal.lfilter(*_first_order_hp(F_INPUT_HP, fs), u)
    u = u + GAINS[step] * signal.lfilter(*_gain_band(F_MID, F_GAIN_LP, fs), u)
    u = RAIL * np.tanh(u / RAIL)
    v = rc_clipper(u, fs)
    v = signal.lfilter(*_first_order_lp(TONE_HZ[step], fs), v)
    y = signal.resample_poly(v, 1, OVERSAMPLE)
    return y * (LEVELS[step] if level is None else level)
