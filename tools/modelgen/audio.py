"""Synthetic training material at 192 kHz: plucked-string notes and chords,
sine sweeps and noise bursts, with peaks spread from about 0.01 to 1.0 (what
the model sees: instrument peaks 0.1 to 0.9 times "Drive" 0.1 to 1.0).

Strings are an extended Karplus-Strong loop: a delay of D = fs / f samples,
closed by  y[n] = e[n] + rho * sum_k c_k y[n - N - k],  where c = [1-w, w] *
[1/2, 1/2]^*M combines a fractional delay w (tuning) with a binomial damping
low-pass of order M (2 to 8 at 192 kHz: higher is duller), and rho = 10^(-3 N / (fs T60)) sets the decay; a note-off swaps in
a short T60 (a damped string).  The excitation is a low-passed noise burst with
a pluck-position comb, the output a pickup-position comb and a resonant
pickup low-pass.  low_clip() adds the low register at full scale (sustained
low notes and chords, low notes with decays, slow 60-400 Hz sines and
sweeps), which the plucked clips hold little of.  All material is low-passed at 20 kHz, so resampling it to
44.1 kHz loses nothing the model is asked about."""
import numpy as np
from scipy import signal

FS = 192000
CLIP_SECONDS = 8.0


def karplus_strong(rng, freq, dur, off, t60, damp, fs=FS, pickup_pos=(0.05, 0.25), pluck_pos=(0.08, 0.3),
                   exc_lp=(800, 8000)):
    n_total = int(dur * fs)
    D = fs / freq
    kernel = np.array([1.0])
    for _ in range(damp):
        kernel = np.convolve(kernel, [0.5, 0.5])
    N = int(np.floor(D - damp / 2.0))
    w = D - damp / 2.0 - N
    c = np.convolve([1.0 - w, w], kernel)
    rho_on = 10.0 ** (-3.0 * N / (fs * t60))
    rho_off = 10.0 ** (-3.0 * N / (fs * rng.uniform(0.04, 0.2)))
    k_off = int(off * fs) // N
    e = rng.standard_normal(N)
    e = signal.lfilter(*signal.butter(1, rng.uniform(*exc_lp), fs=fs), e)
    p = max(1, int(rng.uniform(*pluck_pos) * N))
    e = e - np.concatenate([np.zeros(p), e[:-p]])
    e -= e.mean()
    blocks = n_total // N + 3
    L = len(c)
    base = L  # room for y[n - N - L + 1] on the first block
    y = np.zeros((blocks + 1) * N + base)
    y[base:base + N] = e
    for k in range(1, blocks):
        s = base + k * N
        rho = rho_on if k < k_off else rho_off
        acc = c[0] * y[s - N:s]
        for j in range(1, L):
            acc = acc + c[j] * y[s - N - j:s - j]
        y[s:s + N] = rho * acc
    y = y[base:base + n_total]
    q = max(1, int(rng.uniform(*pickup_pos) * N))
    y = y - np.concatenate([np.zeros(q), y[:-q]])
    return y


def pickup(rng, x, fs=FS):
    f = rng.uniform(2500, 6000)
    q = rng.uniform(0.8, 2.5)
    bq, aq = signal.iirpeak(f, q, fs=fs)
    lp = signal.butter(2, f * 1.3, fs=fs)
    return signal.lfilter(*lp, x + rng.uniform(0.3, 1.5) * signal.lfilter(bq, aq, x))


CHORDS = ([0, 7, 12, 16, 19, 24], [0, 7, 12, 15, 19, 24], [0, 7, 12], [0, 5, 10, 15],
          [0, 4, 7, 12], [0, 7, 10, 16], [0, 3, 7, 10], [0, 7, 12, 17])


def pluck_phrase(rng, dur):
    n = int(dur * FS)
    out = np.zeros(n)
    t = rng.uniform(0.0, 0.05)
    while t < dur - 0.1:
        note_len = rng.choice([rng.uniform(0.08, 0.4), rng.uniform(0.3, 1.5), rng.uniform(1.0, 3.0)])
        ring = note_len + rng.uniform(0.05, 1.0)
        vel = rng.uniform(0.3, 1.0)
        root = 82.41 * 2 ** (rng.integers(0, 24) / 12.0)
        if rng.random() < 0.45:
            shape = CHORDS[rng.integers(len(CHORDS))]
            strum = rng.uniform(0.003, 0.03) * (1 if rng.random() < 0.7 else -1)
            notes = [(root * 2 ** (i / 12.0), abs(strum) * (j if strum > 0 else len(shape) - 1 - j))
                     for j, i in enumerate(shape)]
        else:
            notes = [(root * 2 ** (rng.integers(0, 12) / 12.0) * (2 if rng.random() < 0.3 else 1), 0.0)]
        for f, delay in notes:
            if f > 1400:
                f /= 2
            start = t + delay
            if start >= dur:
                continue
            length = min(ring, dur - start)
            t60 = rng.uniform(1.0, 5.0) * (200.0 / f) ** 0.3
            s = karplus_strong(rng, f, length, note_len, t60, int(rng.integers(2, 9)))
            s = s / (np.max(np.abs(s)) + 1e-12) * vel * rng.uniform(0.6, 1.0)
            i0 = int(start * FS)
            out[i0:i0 + len(s)] += s[:n - i0]
        t += note_len if rng.random() < 0.8 else note_len * 0.3
    return pickup(rng, out)


def sweep(rng, dur):
    t = np.arange(int(dur * FS)) / FS
    f0, f1 = rng.uniform(30, 200), rng.uniform(3000, 15000)
    if rng.random() < 0.5:
        f0, f1 = f1, f0
    x = signal.chirp(t, f0, dur, f1, method="logarithmic", phi=rng.uniform(0, 360))
    env = np.ones_like(t) if rng.random() < 0.5 else np.linspace(rng.uniform(0, 1), rng.uniform(0, 1), len(t))
    ramp = np.minimum(1.0, np.minimum(t, dur - t) / 0.01)
    return x * env * ramp


def noise_bursts(rng, dur):
    n = int(dur * FS)
    out = np.zeros(n)
    t = 0.0
    while t < dur - 0.05:
        length = rng.uniform(0.02, 0.4)
        m = int(min(length, dur - t) * FS)
        lo = rng.uniform(40, 2000)
        hi = min(lo * rng.uniform(2, 20), 18000)
        x = signal.sosfilt(signal.butter(2, [lo, hi], "bandpass", fs=FS, output="sos"), rng.standard_normal(m))
        k = np.arange(m) / FS
        env = np.exp(-k / rng.uniform(0.01, 0.2)) * np.minimum(1.0, k / rng.uniform(0.0005, 0.01))
        i0 = int(t * FS)
        out[i0:i0 + m] += x * env * rng.uniform(0.2, 1.0)
        t += length + rng.uniform(0.0, 0.2)
    return out


def _peak(x, p):
    return x * (p / (np.max(np.abs(x)) + 1e-12))


def _assemble(seed, seconds, dur_range, last_start, segment, peak, gap_chance, gap_max):
    """A clip of segments one after another, starting and ending in silence:
    segment(rng, dur) makes one, peak(rng) picks its peak, and a gap of up to
    gap_max seconds follows it with the chance gap_chance."""
    rng = np.random.default_rng(seed)
    n = int(seconds * FS)
    out = np.zeros(n)
    t = 0.02
    end = seconds - 0.05
    while t < end - last_start:
        dur = min(rng.uniform(*dur_range), end - t)
        seg = segment(rng, dur)
        seg = _peak(seg, peak(rng))
        i0 = int(t * FS)
        out[i0:i0 + len(seg)] += seg
        t += dur + (rng.uniform(0.0, gap_max) if rng.random() < gap_chance else 0.0)
    out[-int(0.04 * FS):] = 0.0
    return band_limit(out)


def _mixed_segment(rng, dur):
    kind = rng.random()
    if kind < 0.74:
        return pluck_phrase(rng, dur)
    if kind < 0.87:
        return sweep(rng, dur)
    return noise_bursts(rng, dur)


def clip(seed, seconds=CLIP_SECONDS):
    """One clip of mixed material, starting and ending in silence."""
    return _assemble(seed, seconds, (1.0, 3.0), 0.2, _mixed_segment,
                     lambda rng: 10.0 ** rng.uniform(-2.0, 0.0), 0.5, 0.15)


# Low register, E2 (82.4 Hz) to A3 (220 Hz): power chords, octaves, fifths,
# single notes and the odd triad.
LOW_SHAPES = ([0], [0], [0, 7], [0, 7, 12], [0, 12], [0, 7, 12, 19], [0, 4, 7], [0, 3, 7], [0, 5, 12])


def low_notes(rng, dur, sustain):
    """Low notes and chords.  sustain=True: long rings (T60 4-15 s) held for
    most of the segment; False: shorter decays (T60 0.4-2.5 s), often damped
    early, repeated.  Plucked and picked up further from the bridge, with a
    darker excitation than in pluck_phrase, so the fundamentals keep their weight."""
    n = int(dur * FS)
    out = np.zeros(n)
    t = rng.uniform(0.0, 0.03)
    while t < dur - 0.1:
        if sustain:
            note_len = rng.uniform(0.8, max(0.9, dur - t))
        else:
            note_len = rng.choice([rng.uniform(0.08, 0.3), rng.uniform(0.2, 0.8)])
        ring = note_len + rng.uniform(0.02, 0.3)
        root = 82.41 * 2 ** (rng.integers(0, 18) / 12.0)
        shape = LOW_SHAPES[rng.integers(len(LOW_SHAPES))]
        strum = rng.uniform(0.002, 0.02)
        vel = rng.uniform(0.5, 1.0)
        for j, i in enumerate(shape):
            f = root * 2 ** (i / 12.0)
            start = t + strum * j
            if start >= dur:
                continue
            length = min(ring, dur - start)
            t60 = rng.uniform(4.0, 15.0) if sustain else rng.uniform(0.4, 2.5)
            s = karplus_strong(rng, f, length, note_len, t60, int(rng.integers(2, 7)),
                              pickup_pos=(0.2, 0.5), pluck_pos=(0.2, 0.5), exc_lp=(300, 3000))
            s = s / (np.max(np.abs(s)) + 1e-12) * vel * rng.uniform(0.7, 1.0)
            i0 = int(start * FS)
            out[i0:i0 + len(s)] += s[:n - i0]
        t += note_len
    return pickup(rng, out)


def low_tone(rng, dur):
    """A slow low sine (60-400 Hz), either held at a few levels in turn or
    swept slowly across the band, with short fades."""
    n = int(dur * FS)
    t = np.arange(n) / FS
    if rng.random() < 0.55:
        x = np.sin(2 * np.pi * np.exp(rng.uniform(np.log(60), np.log(400))) * t + rng.uniform(0, 2 * np.pi))
        # Piecewise-constant level with 5-40 ms ramps between holds.
        knots = np.sort(rng.uniform(0, dur, int(rng.integers(0, 4))))
        levels = 10.0 ** rng.uniform(-1.5, 0.0, len(knots) + 1)
        levels[rng.integers(len(levels))] = 1.0
        env = np.full(n, levels[0])
        for k, lv in zip(knots, levels[1:]):
            r = rng.uniform(0.005, 0.04)
            env += (lv - env[int(k * FS)]) * np.clip((t - k) / r, 0.0, 1.0)
    else:
        f0, f1 = rng.uniform(60, 120), rng.uniform(200, 400)
        if rng.random() < 0.5:
            f0, f1 = f1, f0
        x = signal.chirp(t, f0, dur, f1, method="logarithmic", phi=rng.uniform(0, 360))
        env = np.ones(n) if rng.random() < 0.6 else np.linspace(rng.uniform(0.1, 1), rng.uniform(0.1, 1), n)
    fade = rng.uniform(0.005, 0.05)
    return x * env * np.minimum(1.0, np.minimum(t, dur - t) / fade)


def _low_segment(rng, dur):
    kind = rng.random()
    if kind < 0.35:
        return low_notes(rng, dur, sustain=True)
    if kind < 0.55:
        return low_notes(rng, dur, sustain=False)
    return low_tone(rng, dur)


def low_clip(seed, seconds=CLIP_SECONDS):
    """One clip of low-register material: sustained low notes and chords, low
    notes with decays, slow low sines and sweeps.  Peaks reach full scale
    (1.0) far more often than in clip(): half the segments lie between 0.3 and 1.0."""
    return _assemble(seed, seconds, (1.5, 3.5), 0.3, _low_segment,
                     lambda rng: 10.0 ** rng.uniform(-0.52, 0.0) if rng.random() < 0.5
                     else 10.0 ** rng.uniform(-2.0, -0.52), 0.4, 0.1)


def band_limit(x):
    sos = signal.butter(10, 20000, fs=FS, output="sos")
    return signal.sosfiltfilt(sos, x)


def calibration_clip(seed, seconds=CLIP_SECONDS):
    """Plucked-string phrases only, instrument peaks 0.1 to 0.9 (before Drive)."""
    rng = np.random.default_rng(seed)
    n = int(seconds * FS)
    out = np.zeros(n)
    t = 0.02
    while t < seconds - 1.1:
        dur = min(rng.uniform(1.5, 3.0), seconds - 0.05 - t)
        seg = _peak(pluck_phrase(rng, dur), rng.uniform(0.1, 0.9))
        i0 = int(t * FS)
        out[i0:i0 + len(seg)] += seg
        t += dur
    return band_limit(out)
