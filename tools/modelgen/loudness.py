"""K-weighted loudness (the two-stage weighting of broadcast loudness meters:
a +4 dB high shelf near 1.7 kHz and a high-pass near 38 Hz), ungated, in dB of
mean square.  Only differences between two of these numbers are used."""
import numpy as np
from scipy import signal


def _biquads(fs):
    # High shelf (RBJ form), gain 4 dB, corner 1681.97 Hz, Q 0.7072.
    g, f, q = 3.99984385397, 1681.97445, 0.7071752369554193
    A = 10 ** (g / 40.0)
    w = 2 * np.pi * f / fs
    al = np.sin(w) / (2 * q)
    c = np.cos(w)
    b1 = [A * ((A + 1) + (A - 1) * c + 2 * np.sqrt(A) * al), -2 * A * ((A - 1) + (A + 1) * c),
          A * ((A + 1) + (A - 1) * c - 2 * np.sqrt(A) * al)]
    a1 = [(A + 1) - (A - 1) * c + 2 * np.sqrt(A) * al, 2 * ((A - 1) - (A + 1) * c),
          (A + 1) - (A - 1) * c - 2 * np.sqrt(A) * al]
    # High-pass, corner 38.1355 Hz, Q 0.5003.
    f, q = 38.13547087602444, 0.5003270373238773
    w = 2 * np.pi * f / fs
    al = np.sin(w) / (2 * q)
    c = np.cos(w)
    b2 = [(1 + c) / 2, -(1 + c), (1 + c) / 2]
    a2 = [1 + al, -2 * c, 1 - al]
    return (b1, a1), (b2, a2)


def k_weighted(x, fs):
    (b1, a1), (b2, a2) = _biquads(fs)
    return signal.lfilter(b2, a2, signal.lfilter(b1, a1, x))


def loudness_db(x, fs):
    y = k_weighted(np.asarray(x, dtype=np.float64), fs)
    return 10.0 * np.log10(np.mean(y * y) + 1e-30)
