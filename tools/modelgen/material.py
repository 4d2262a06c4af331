"""Further synthetic material at 192 kHz, beside the plucked strings of audio.py:
bass lines (sustained and staccato), drum patterns, noise, sine sweeps, long
chords and additive guitar-like parts (strums, palm mutes, leads with vibrato).

Every generator takes a numpy Generator, a duration in seconds and a variant,
"train" or "held": the held-out variant draws some of its parameters from
other ranges or uses another synthesis method (named per generator), so the
held-out figures say how the models carry over rather than how well they
remember.  Nothing here is a recording.  Additive parts are made at 48 kHz
(their partials stop below 20 kHz) and resampled; oscillators with sharp
edges run at 192 kHz with polynomial band-limited steps."""
import numpy as np
from scipy import signal

import audio

FS = audio.FS
ADD_FS = 48000


def _t(n, fs=FS):
    return np.arange(n) / fs


def _up(x):
    """48 kHz -> 192 kHz."""
    return signal.resample_poly(x, FS // ADD_FS, 1)


def _fit(x, n):
    return x[:n] if len(x) >= n else np.concatenate([x, np.zeros(n - len(x))])


def midi_hz(m):
    return 440.0 * 2.0 ** ((np.asarray(m, dtype=float) - 69.0) / 12.0)


# ----------------------------------------------------------------------------
# Oscillators

def _blep(t, dt):
    """Polynomial band-limited step residual for a phase t in [0, 1) advancing dt a sample."""
    r = np.zeros_like(t)
    a = t < dt
    x = t[a] / dt[a]
    r[a] = 2 * x - x * x - 1
    b = t > 1 - dt
    x = (t[b] - 1) / dt[b]
    r[b] = x * x + 2 * x + 1
    return r


def _phase(freq, phi0=0.0):
    dt = np.asarray(freq) / FS
    return (phi0 + np.cumsum(dt)) % 1.0, dt


def saw(freq, phi0=0.0):
    t, dt = _phase(freq, phi0)
    return 2 * t - 1 - _blep(t, dt)


def pulse(freq, width, phi0=0.0):
    """Difference of two saws `width` of a period apart: zero mean for any width."""
    t, dt = _phase(freq, phi0)
    t2 = (t + width) % 1.0
    return (2 * t - 1 - _blep(t, dt)) - (2 * t2 - 1 - _blep(t2, dt))


def triangle(freq, phi0=0.0):
    """Leaky integral of a square: band-limited, weak odd harmonics."""
    sq = pulse(freq, 0.5, phi0)
    tri = signal.lfilter([1.0], [1.0, -0.9995], sq * np.asarray(freq) / FS * 4)
    return tri - _slow_mean(tri)


def _slow_mean(x):
    """What lies below about 8 Hz: subtracted, it keeps integrated signals from drifting."""
    return signal.lfilter(*signal.butter(1, 8.0, fs=FS), x)


# ----------------------------------------------------------------------------
# Envelopes and filters

def adsr(n, attack, decay, sustain, release_at, release, fs=FS):
    """Amplitude envelope over n samples: attack, decay to sustain, release from release_at (s)."""
    t = _t(n, fs)
    env = np.where(t < attack, t / max(attack, 1e-6),
                   sustain + (1 - sustain) * np.exp(-(t - attack) / max(decay, 1e-6)))
    rel = t >= release_at
    at_rel = np.interp(release_at, t, env) if n else 0.0
    env[rel] = at_rel * np.exp(-(t[rel] - release_at) / max(release, 1e-6))
    return env


def _lp(x, fc, order=2, fs=FS):
    return signal.sosfilt(signal.butter(order, min(fc, 0.45 * fs), fs=fs, output="sos"), x)


def _resonant(x, fc, q, fs=FS):
    b, a = signal.iirpeak(min(fc, 0.45 * fs), q, fs=fs)
    return signal.lfilter(b, a, x)


def filter_sweep(x, env, lo, hi, res):
    """A low-pass whose brightness follows env (0..1): a crossfade of a dark
    resonant version and a bright one, which keeps it cheap and vectorised."""
    dark = _lp(x, lo) + res * _resonant(x, lo, 2.0 + 4 * res)
    bright = _lp(x, hi)
    return env * bright + (1 - env) * dark


# ----------------------------------------------------------------------------
# Bass lines

BASS_WAVES = {"train": ("saw", "square", "pulse", "saw_sub", "string"),
              # held out: detuned saw pairs, pulse-width modulation, triangles and saw/square blends
              "held": ("supersaw", "pwm", "triangle", "blend")}


def _bass_osc(rng, wave, freq):
    phi = rng.uniform()
    if wave == "saw":
        return saw(freq, phi)
    if wave == "square":
        return pulse(freq, 0.5, phi)
    if wave == "pulse":
        return pulse(freq, rng.uniform(0.12, 0.38), phi)
    if wave == "saw_sub":
        ph = 2 * np.pi * np.cumsum(freq / 2) / FS
        return saw(freq, phi) + rng.uniform(0.4, 1.0) * np.sin(ph)
    if wave == "supersaw":
        d = 2 ** (rng.uniform(3, 15) / 1200)
        return saw(freq * d, phi) + saw(freq / d, rng.uniform())
    if wave == "pwm":
        n = len(freq)
        w = 0.5 + rng.uniform(0.15, 0.4) * np.sin(2 * np.pi * rng.uniform(0.2, 2.0) * _t(n) + rng.uniform(0, 6.3))
        t, dt = _phase(freq, phi)
        t2 = (t + w) % 1.0
        return (2 * t - 1 - _blep(t, dt)) - (2 * t2 - 1 - _blep(t2, dt))
    if wave == "triangle":
        return triangle(freq, phi)
    if wave == "blend":
        m = rng.uniform(0.2, 0.8)
        return m * saw(freq, phi) + (1 - m) * pulse(freq, 0.5, phi)
    raise ValueError(wave)


def _string_bass(rng, f, dur, note_len):
    """A plucked bass string, fundamentals down to about 37 Hz."""
    s = audio.karplus_strong(rng, f, dur, note_len, rng.uniform(2.0, 8.0), int(rng.integers(2, 6)),
                             pickup_pos=(0.15, 0.45), pluck_pos=(0.15, 0.45), exc_lp=(400, 4000))
    return s / (np.max(np.abs(s)) + 1e-12)


def bass_line(rng, dur, variant="train", sustained=True):
    """A line of bass notes (E1 41 Hz to G3 196 Hz, the odd D1 37 Hz in
    training), each with its own amplitude and filter envelope; sustained:
    notes of 0.25-2 s played legato, otherwise short notes on a grid."""
    n = int(dur * FS)
    out = np.zeros(n)
    wave = BASS_WAVES[variant][rng.integers(len(BASS_WAVES[variant]))]
    lo_note = 26 if variant == "train" else 28
    key = rng.integers(lo_note, 44)
    scale = np.array([0, 2, 3, 5, 7, 8, 10, 12, 14, 15, 17, 19])
    if variant == "train":
        tempo = rng.uniform(80, 170)
        cut_lo, cut_hi = (120, 600), (900, 8000)
    else:
        tempo = rng.uniform(65, 80) if rng.random() < 0.5 else rng.uniform(170, 190)
        cut_lo, cut_hi = (250, 900), (1500, 12000)
    beat = 60.0 / tempo
    t = rng.uniform(0, 0.02)
    res = rng.uniform(0.0, 1.0)
    glide = rng.random() < 0.3
    prev = None
    while t < dur - 0.05:
        if sustained:
            length = beat * rng.choice([1, 2, 3, 4]) * rng.uniform(0.9, 1.0)
            length = min(max(length, 0.25), 2.0)
            gate = length * rng.uniform(0.9, 1.0)
            step = length
        else:
            step = beat * rng.choice([0.25, 0.5, 0.5, 1.0])
            gate = min(step * rng.uniform(0.25, 0.7), 0.2)
            gate = max(gate, 0.04)
        m = key + scale[rng.integers(len(scale))] - (12 if rng.random() < 0.15 else 0)
        m = int(np.clip(m, lo_note, 55))
        f = float(midi_hz(m))
        release = rng.uniform(0.01, 0.15)
        k = int(min(gate + 5 * release + 0.01, dur - t) * FS)
        if k <= 16:
            break
        if wave == "string":
            s = _fit(_string_bass(rng, f, k / FS, gate), k)
            s = _lp(s, rng.uniform(*cut_hi))
        else:
            freq = np.full(k, f)
            if glide and prev is not None:
                g = int(rng.uniform(0.01, 0.08) * FS)
                freq[:g] = prev * (f / prev) ** np.linspace(0, 1, min(g, k))[:len(freq[:g])]
            s = _bass_osc(rng, wave, freq)
            fenv = np.exp(-_t(k) / rng.uniform(0.03, 0.6)) * rng.uniform(0.3, 1.0)
            s = filter_sweep(s, fenv, rng.uniform(*cut_lo), rng.uniform(*cut_hi), res)
        env = adsr(k, rng.choice([rng.uniform(0.0003, 0.003), rng.uniform(0.003, 0.02)]),
                   rng.uniform(0.05, 0.6), rng.uniform(0.35, 1.0), gate, release)
        vel = rng.uniform(0.5, 1.0)
        i0 = int(t * FS)
        seg = s * env * vel
        out[i0:i0 + k] += seg[: n - i0]
        prev = f
        t += step
    return out


# ----------------------------------------------------------------------------
# Drums

def kick(rng, variant):
    f0 = rng.uniform(100, 350)
    f1 = rng.uniform(38, 65) if variant == "train" else rng.uniform(42, 60)
    tp = rng.uniform(0.01, 0.06) if variant == "train" else rng.uniform(0.005, 0.012)
    ta = rng.uniform(0.06, 0.4) if variant == "train" else rng.uniform(0.3, 0.6)
    n = int(min(6 * ta, 1.5) * FS)
    t = _t(n)
    f = f1 + (f0 - f1) * np.exp(-t / tp)
    body = np.sin(2 * np.pi * np.cumsum(f) / FS) * np.exp(-t / ta) * np.minimum(1.0, t / 0.0005)
    click = signal.sosfilt(signal.butter(2, rng.uniform(1000, 4000), "high", fs=FS, output="sos"),
                           rng.standard_normal(n)) * np.exp(-t / rng.uniform(0.001, 0.005))
    x = body + rng.uniform(0.05, 0.5) * click
    if rng.random() < 0.4:
        d = rng.uniform(1.0, 4.0)
        x = np.tanh(d * x) / np.tanh(d)
    return x


def snare(rng, variant):
    fb = rng.uniform(150, 260) if variant == "train" else rng.uniform(260, 330)
    n = int(0.5 * FS)
    t = _t(n)
    tb = rng.uniform(0.03, 0.1)
    body = (np.sin(2 * np.pi * fb * t) + 0.5 * np.sin(2 * np.pi * 1.6 * fb * t)) * np.exp(-t / tb)
    lo, hi = rng.uniform(800, 2500), rng.uniform(6000, 12000)
    noise = signal.sosfilt(signal.butter(2, [lo, hi], "bandpass", fs=FS, output="sos"), rng.standard_normal(n))
    noise *= np.exp(-t / rng.uniform(0.06, 0.25))
    return (rng.uniform(0.3, 1.0) * body + rng.uniform(0.5, 1.5) * noise) * np.minimum(1.0, t / 0.0003)


def hat(rng, variant, open_hat):
    n = int((0.6 if open_hat else 0.12) * FS)
    t = _t(n)
    if variant == "train":
        src = rng.standard_normal(n)
    else:
        # Metallic: six detuned squares, as analogue drum machines make them.
        base = rng.uniform(250, 450)
        src = sum(np.sign(np.sin(2 * np.pi * base * r * t + rng.uniform(0, 6.3)))
                  for r in (1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523))
    x = signal.sosfilt(signal.butter(2, rng.uniform(5000, 9000), "high", fs=FS, output="sos"), src)
    tau = rng.uniform(0.1, 0.35) if open_hat else rng.uniform(0.008, 0.04)
    return x * np.exp(-t / tau)


def tom(rng, variant):
    f0 = rng.uniform(70, 250)
    ta = rng.uniform(0.15, 0.6)
    n = int(min(5 * ta, 1.5) * FS)
    t = _t(n)
    f = f0 * (1 - rng.uniform(0.1, 0.4) * (1 - np.exp(-t / 0.08)))
    return np.sin(2 * np.pi * np.cumsum(f) / FS) * np.exp(-t / ta) * np.minimum(1.0, t / 0.0005)


def drum_pattern(rng, dur, variant="train"):
    """A 16-step pattern with variations: kicks, backbeat snares and ghost
    notes, closed and open hats, tom fills.  Held out: other tempi, faster
    pitch drops and longer kicks, higher snares, metallic hats."""
    n = int(dur * FS)
    out = np.zeros(n)
    if variant == "train":
        tempo = rng.uniform(80, 170)
    else:
        tempo = rng.uniform(60, 80) if rng.random() < 0.5 else rng.uniform(170, 200)
    step = 60.0 / tempo / 4
    kicks = [kick(rng, variant) for _ in range(2)]
    snares = [snare(rng, variant) for _ in range(2)]
    kick_steps = set([0] + [s for s in range(16) if rng.random() < 0.2])
    hat_div = rng.choice([1, 2, 2, 4])
    k = 0
    while k * step < dur - 0.02:
        s = k % 16
        hits = []
        if s in kick_steps:
            hits.append(kicks[rng.integers(2)] * rng.uniform(0.7, 1.0))
        if s in (4, 12):
            hits.append(snares[0] * rng.uniform(0.7, 1.0))
        elif rng.random() < 0.06:
            hits.append(snares[1] * rng.uniform(0.15, 0.4))
        if s % hat_div == 0 and rng.random() < 0.9:
            hits.append(hat(rng, variant, rng.random() < 0.1) * rng.uniform(0.2, 0.6))
        if (k // 16) % 4 == 3 and s >= 12 and rng.random() < 0.6:
            hits.append(tom(rng, variant) * rng.uniform(0.5, 1.0))
        i0 = int(k * step * FS)
        for h in hits:
            out[i0:i0 + len(h)] += h[: n - i0]
        k += 1
    return out


# ----------------------------------------------------------------------------
# Noise

def _spectral_noise(rng, n, slope_db_per_octave, lo=20.0, hi=20000.0):
    """Gaussian noise with a power slope (dB per octave), shaped in the frequency domain."""
    spectrum = np.fft.rfft(rng.standard_normal(n))
    f = np.fft.rfftfreq(n, 1.0 / FS)
    g = np.zeros_like(f)
    band = (f >= lo) & (f <= hi)
    g[band] = (f[band] / 1000.0) ** (slope_db_per_octave / (20 * np.log10(2)))
    return np.fft.irfft(spectrum * g, n)


def _kellet_pink(rng, n):
    """Pink noise by a parallel bank of first-order filters (a method apart from the training's)."""
    w = rng.standard_normal(n)
    poles = (0.99886, 0.99332, 0.969, 0.8665, 0.55)
    gains = (0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522)
    x = sum(g * signal.lfilter([1.0], [1.0, -p], w) for p, g in zip(poles, gains)) - 0.016898 * w
    return x - _slow_mean(x)


def noise(rng, dur, variant="train"):
    """Steady noise with short fades, sometimes slowly level-modulated.  Training:
    white, pink, brown and tilted spectra (-6 to +1.5 dB per octave) and band-passed
    noise; held out: pink from a filter bank, white, and brown noise high-passed
    at 40 Hz."""
    n = int(dur * FS)
    t = _t(n)
    if variant == "train":
        kind = rng.integers(4)
        if kind == 0:
            x = _spectral_noise(rng, n, rng.uniform(-6.0, 1.5))
        elif kind == 1:
            x = _spectral_noise(rng, n, -3.0)
        elif kind == 2:
            x = _spectral_noise(rng, n, -6.0, lo=25.0)
        else:
            lo = np.exp(rng.uniform(np.log(40), np.log(3000)))
            x = _spectral_noise(rng, n, 0.0, lo=lo, hi=min(lo * rng.uniform(2, 30), 18000))
    else:
        kind = rng.integers(3)
        if kind == 0:
            x = _kellet_pink(rng, n)
        elif kind == 1:
            x = rng.standard_normal(n)
        else:
            x = signal.lfilter([1.0], [1.0, -0.9995], rng.standard_normal(n))
            x = signal.sosfilt(signal.butter(2, 40.0, "high", fs=FS, output="sos"), x)
    x = x / (np.std(x) + 1e-12)
    if rng.random() < 0.4:
        x *= 1 + rng.uniform(0.2, 0.8) * np.sin(2 * np.pi * rng.uniform(0.2, 4.0) * t + rng.uniform(0, 6.3))
    fade = rng.uniform(0.005, 0.05)
    return x * np.minimum(1.0, np.minimum(t, dur - t) / fade)


# ----------------------------------------------------------------------------
# Sweeps

def _log_sweep(n, f0, f1, phi=0.0):
    dur = n / FS
    return signal.chirp(_t(n), f0, dur, f1, method="logarithmic", phi=phi)


def sweeps(rng, dur, variant="train"):
    """Training: one slow sweep (25-60 Hz to 5-18 kHz, either way, level constant
    or ramped), or a run of fast sweeps (0.05-0.5 s), or held sine tones
    (40 Hz - 5 kHz) at changing levels.  Held out: logarithmic sweeps from
    40 Hz to 8 kHz and back, at constant level, slow (whole segment) or fast
    (0.3 or 1 s), as a measurement would use them."""
    n = int(dur * FS)
    t = _t(n)
    if variant == "held":
        if rng.random() < 0.5:
            x = _log_sweep(n, 40, 8000) if rng.random() < 0.5 else _log_sweep(n, 8000, 40)
        else:
            L = int(rng.choice([0.3, 1.0]) * FS)
            up = _log_sweep(L, 40, 8000)
            x = np.concatenate([up, up[::-1]] * (n // (2 * L) + 1))[:n]  # joins without a jump
        return x * np.minimum(1.0, np.minimum(t, dur - t) / 0.005)
    kind = rng.random()
    if kind < 0.4:
        f0, f1 = rng.uniform(25, 60), rng.uniform(5000, 18000)
        if rng.random() < 0.5:
            f0, f1 = f1, f0
        x = _log_sweep(n, f0, f1, rng.uniform(0, 360))
        if rng.random() < 0.4:
            x *= np.linspace(rng.uniform(0.1, 1), rng.uniform(0.1, 1), n)
    elif kind < 0.75:
        x = np.zeros(n)
        i = 0
        while i < n:
            L = int(rng.uniform(0.05, 0.5) * FS)
            f0, f1 = rng.uniform(25, 100), rng.uniform(2000, 16000)
            if rng.random() < 0.5:
                f0, f1 = f1, f0
            piece = _log_sweep(L, f0, f1, rng.uniform(0, 360)) * 10 ** rng.uniform(-1, 0)
            x[i:i + L] = piece[: n - i]
            i += L
    else:
        x = np.zeros(n)
        i = 0
        while i < n:
            L = int(rng.uniform(0.1, 0.6) * FS)
            f = np.exp(rng.uniform(np.log(40), np.log(5000)))
            ph = rng.uniform(0, 6.3)
            x[i:i + L] = (np.sin(2 * np.pi * f * _t(L) + ph) * 10 ** rng.uniform(-1.5, 0))[: n - i]
            i += L
        x = audio.band_limit(x)
    return x * np.minimum(1.0, np.minimum(t, dur - t) / 0.005)


# ----------------------------------------------------------------------------
# Additive guitar-like parts (made at 48 kHz)

GUITAR_SHAPES = ([0, 7, 12, 16, 19, 24], [0, 7, 12, 15, 19], [0, 7, 12], [0, 5, 10, 15, 19, 24],
                 [0, 4, 7, 12, 16], [0, 7, 10, 16, 19], [0, 3, 7, 10, 15])


def additive_note(rng, f0, n, note_len, decay, brightness, vibrato=None, muted=False, fs=ADD_FS):
    """One string as a sum of partials: slightly stretched (inharmonicity B),
    amplitudes from a pluck-position comb and a brightness roll-off, each
    partial decaying faster the higher it is; a note-off (or a palm mute)
    damps it.  vibrato: (rate Hz, depth in semitones, onset s)."""
    t = np.arange(n) / fs
    B = rng.uniform(2e-5, 2e-4)
    beta = rng.uniform(0.08, 0.3)
    kmax = int(min(80, 14000 / f0))
    k = np.arange(1, kmax + 1)
    stretch = k * np.sqrt(1 + B * k * k)
    amp = np.abs(np.sin(np.pi * k * beta)) / k ** brightness
    tau = decay / (1 + 0.015 * k * k * (3.0 if muted else 1.0))
    if vibrato is not None:
        rate, depth, onset = vibrato
        dev = depth * np.clip((t - onset) / 0.3, 0, 1) * np.sin(2 * np.pi * rate * t)
        inst = f0 * 2 ** (dev / 12)
        phase0 = 2 * np.pi * np.cumsum(inst) / fs
    else:
        phase0 = 2 * np.pi * f0 * t
    off = np.where(t > note_len, np.exp(-(t - note_len) / rng.uniform(0.02, 0.08)), 1.0)
    out = np.zeros(n)
    ph = rng.uniform(0, 2 * np.pi, kmax)
    for a in range(0, n, 16384):
        sl = slice(a, min(n, a + 16384))
        tt = t[sl, None]
        out[sl] = np.sum(amp * np.exp(-tt / tau) * np.sin(phase0[sl, None] * stretch + ph), axis=1)
    att = np.minimum(1.0, t / rng.uniform(0.0005, 0.004))
    return out * off * att


def guitar_part(rng, dur, variant="train"):
    """Strums (down and up), palm-muted chugs, single notes and leads with
    vibrato, through a resonant pickup low-pass.  Held out: wider vibrato
    (0.5-1.2 semitones at 5-7.5 Hz) than in training (0.1-0.5 at 4-6 Hz),
    duller strings and other pluck positions."""
    n = int(dur * ADD_FS)
    out = np.zeros(n)
    t = rng.uniform(0, 0.03)
    mode = rng.choice(["strum", "mute", "lead"])
    bright = (0.9, 1.5) if variant == "train" else (1.4, 2.0)
    while t < dur - 0.1:
        root = 82.41 * 2 ** (rng.integers(0, 15) / 12)
        if mode == "strum":
            length = rng.choice([rng.uniform(0.2, 0.6), rng.uniform(1.0, 3.0)])
            shape = GUITAR_SHAPES[rng.integers(len(GUITAR_SHAPES))]
            up = rng.random() < 0.35
            spread = rng.uniform(0.004, 0.03)
            vel = rng.uniform(0.4, 1.0)
            for j, iv in enumerate(shape[::-1] if up else shape):
                f = root * 2 ** (iv / 12)
                st = t + spread * j
                m = int(min(length + 0.3, dur - st) * ADD_FS)
                if m <= 0:
                    continue
                s = additive_note(rng, f, m, length, rng.uniform(1.0, 4.0), rng.uniform(*bright))
                i0 = int(st * ADD_FS)
                out[i0:i0 + m] += vel * rng.uniform(0.6, 1.0) * s[: n - i0]
            t += length
        elif mode == "mute":
            length = rng.uniform(0.08, 0.25)
            shape = [0, 7] if rng.random() < 0.7 else [0, 7, 12]
            vel = rng.uniform(0.4, 1.0)
            for j, iv in enumerate(shape):
                f = root * 2 ** (iv / 12)
                m = int(min(length + 0.1, dur - t) * ADD_FS)
                s = additive_note(rng, f, m, length, rng.uniform(0.08, 0.25), rng.uniform(*bright), muted=True)
                i0 = int((t + 0.002 * j) * ADD_FS)
                out[i0:i0 + m] += vel * s[: n - i0]
            t += length * rng.uniform(1.0, 1.3)
        else:
            length = rng.choice([rng.uniform(0.15, 0.5), rng.uniform(0.6, 2.5)])
            f = root * 2 ** (rng.integers(12, 30) / 12)
            if variant == "train":
                vib = (rng.uniform(4.0, 6.0), rng.uniform(0.1, 0.5), rng.uniform(0.1, 0.4))
            else:
                vib = (rng.uniform(5.0, 7.5), rng.uniform(0.5, 1.2), rng.uniform(0.05, 0.3))
            m = int(min(length + 0.2, dur - t) * ADD_FS)
            s = additive_note(rng, f, m, length, rng.uniform(1.5, 5.0), rng.uniform(*bright),
                              vibrato=vib if length > 0.5 else None)
            i0 = int(t * ADD_FS)
            out[i0:i0 + m] += rng.uniform(0.5, 1.0) * s[: n - i0]
            t += length
        if rng.random() < 0.15:
            mode = rng.choice(["strum", "mute", "lead"])
    x = _fit(_up(out), int(dur * FS))
    return audio.pickup(rng, x)


def held_chords(rng, dur, variant="train"):
    """Chords held long (2 s to the whole segment): training: ringing strings
    (T60 4-15 s) and saw pads with slow attacks; held out: organ-like chords
    (sums of sine drawbars) and ringing additive strings."""
    n = int(dur * FS)
    out = np.zeros(n)
    t = 0.0
    while t < dur - 0.3:
        length = min(rng.uniform(2.0, max(2.1, dur)), dur - t)
        m = int(length * FS)
        root = 82.41 * 2 ** (rng.integers(0, 19) / 12)
        shape = GUITAR_SHAPES[rng.integers(len(GUITAR_SHAPES))]
        kind = rng.random()
        x = np.zeros(m)
        if variant == "train" and kind < 0.5:
            for j, iv in enumerate(shape):
                s = audio.karplus_strong(rng, root * 2 ** (iv / 12), length, length, rng.uniform(4.0, 15.0),
                                         int(rng.integers(2, 8)))
                i0 = int(j * rng.uniform(0.003, 0.02) * FS)
                x[i0:] += (s / (np.max(np.abs(s)) + 1e-12))[: m - i0]
            x = audio.pickup(rng, x)
        elif variant == "train":
            for iv in shape[:4]:
                f = root * 2 ** (iv / 12)
                d = 2 ** (rng.uniform(2, 10) / 1200)
                x += saw(np.full(m, f * d), rng.uniform()) + saw(np.full(m, f / d), rng.uniform())
            x = _lp(x, rng.uniform(1000, 5000))
            x *= adsr(m, rng.uniform(0.05, 0.6), 0.5, 1.0, length - 0.2, 0.05)
        elif kind < 0.5:
            k = int(length * ADD_FS)
            tt = np.arange(k) / ADD_FS
            y = np.zeros(k)
            bars = rng.uniform(0, 1, 5)
            for iv in shape[:4]:
                f = root * 2 ** (iv / 12)
                for h, a in zip((1, 2, 3, 4, 6), bars):
                    if f * h < 15000:
                        y += a * np.sin(2 * np.pi * f * h * tt + rng.uniform(0, 6.3))
            y *= np.minimum(1.0, np.minimum(tt, length - tt) / 0.02)
            x = _fit(_up(y), m)
        else:
            k = int(length * ADD_FS)
            y = np.zeros(k)
            for j, iv in enumerate(shape):
                i0 = int(j * rng.uniform(0.005, 0.03) * ADD_FS)
                s = additive_note(rng, root * 2 ** (iv / 12), k - i0, length, rng.uniform(4.0, 10.0),
                                  rng.uniform(1.0, 1.8))
                y[i0:] += s
            x = _fit(_up(y), m)
        x = x / (np.max(np.abs(x)) + 1e-12) * rng.uniform(0.5, 1.0)
        i0 = int(t * FS)
        out[i0:i0 + m] += x[: n - i0]
        t += length
    return out


# ----------------------------------------------------------------------------
# Clips

def _level(rng):
    """Segment peak: model input = instrument peak (0.1-1.0) x Drive (0.1-1.0),
    log-uniform over 0.01-1.0 with half the segments between 0.3 and 1.0."""
    return 10.0 ** rng.uniform(-0.52, 0.0) if rng.random() < 0.5 else 10.0 ** rng.uniform(-2.0, -0.52)


def _bass_mix(rng, dur, variant):
    """Training bass: mostly sustained lines, some staccato ones."""
    return bass_line(rng, dur, variant, sustained=rng.random() < 0.65)


# class: (segment generator, segment lengths in s)
GENERATORS = {
    "guitar": (guitar_part, (2.0, 5.0)),
    "chords": (held_chords, (3.0, 8.0)),
    "bass": (lambda rng, dur, v: bass_line(rng, dur, v, sustained=True), (2.0, 6.0)),
    "staccato": (lambda rng, dur, v: bass_line(rng, dur, v, sustained=False), (2.0, 5.0)),
    "bassmix": (_bass_mix, (2.0, 6.0)),
    "drums": (drum_pattern, (2.0, 6.0)),
    "noise": (noise, (0.5, 3.0)),
    "sweeps": (sweeps, (1.0, 6.0)),
}


def clip(cls, seed, variant, seconds=audio.CLIP_SECONDS):
    """One clip of one class, starting and ending in silence."""
    gen, durs = GENERATORS[cls]
    return audio._assemble(seed, seconds, durs, 0.3, lambda rng, dur: gen(rng, dur, variant), _level, 0.3, 0.1)
