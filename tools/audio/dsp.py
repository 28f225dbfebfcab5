"""Tiny mono synthesis kit: oscillators, envelopes, noise, filters, a small room and WAV output.

Standard library only, so the sounds can be rebuilt anywhere Python 3 runs. Signals are plain lists
of floats at RATE; every random source takes an explicit seed so a rebuild gives identical bytes.
"""

import math
import random
import struct
import wave

RATE = 22050
TWO_PI = 2.0 * math.pi
PEAK = 10.0 ** (-3.0 / 20.0)  # normalised peak, -3 dBFS

_NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def samples(seconds):
    return max(1, int(round(seconds * RATE)))


def silence(seconds):
    return [0.0] * samples(seconds)


def note(name):
    """Frequency of a note name such as "C5", "F#4" or "Bb3" (A4 = 440 Hz)."""
    letter, rest = name[0], name[1:]
    semitone = _NOTE_INDEX[letter]
    while rest and rest[0] in "#b":
        semitone += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semitone
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


def cents(freq, c):
    return freq * 2.0 ** (c / 1200.0)


def env_value(t, attack, tau, dur, release):
    """Percussive envelope: linear attack, exponential decay, a short linear release to zero at dur."""
    if t < 0.0 or t >= dur:
        return 0.0
    a = t / attack if (attack > 0.0 and t < attack) else 1.0
    d = math.exp(-max(0.0, t - attack) / tau) if tau else 1.0
    r = (dur - t) / release if (release > 0.0 and dur - t < release) else 1.0
    return a * d * r


def tone(freq, dur, partials=((1.0, 1.0, None),), attack=0.004, tau=0.15, release=0.01, freq_end=None,
         vibrato=0.0, vibrato_rate=5.5, phase=0.0):
    """Additive voice. partials: (frequency ratio, amplitude, own decay tau or None for tau).

    freq_end makes an exponential glide from freq to freq_end over dur (sweeps, bloops, thumps).
    """
    n = samples(dur)
    out = [0.0] * n
    ratio = (freq_end / freq) if freq_end else 1.0
    for (mult, amp, ptau) in partials:
        ph = phase * mult
        ptau = ptau if ptau is not None else tau
        for i in range(n):
            t = i / RATE
            f = freq * (ratio ** (t / dur) if freq_end else 1.0)
            if vibrato:
                f *= 1.0 + vibrato * math.sin(TWO_PI * vibrato_rate * t)
            ph += TWO_PI * f * mult / RATE
            if mult * f >= RATE * 0.45:  # keep partials below Nyquist
                continue
            e = env_value(t, attack, ptau, dur, release)
            if e:
                out[i] += amp * e * math.sin(ph)
    return out


# Timbres used across the game.
PLUCK = ((1.0, 1.0, None), (2.0, 0.35, 0.06), (3.0, 0.12, 0.03))
MALLET = ((1.0, 1.0, None), (3.93, 0.22, 0.07), (9.2, 0.05, 0.015))
GLASS = ((1.0, 1.0, None), (2.0, 0.3, 0.5), (2.76, 0.35, 0.25), (5.4, 0.16, 0.09), (8.93, 0.07, 0.04))
BELL = ((1.0, 1.0, None), (2.0, 0.5, 0.4), (3.0, 0.2, 0.2), (4.2, 0.15, 0.1), (5.4, 0.08, 0.06))
SOFT = ((1.0, 1.0, None), (2.0, 0.15, None))


def chorus_tone(freq, dur, detune=7.0, **kw):
    """Two slightly detuned copies for a warmer, wider note."""
    a = tone(cents(freq, -detune / 2), dur, **kw)
    b = tone(cents(freq, detune / 2), dur, phase=1.3, **kw)
    return [0.5 * (x + y) for x, y in zip(a, b)]


def noise(seconds, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(samples(seconds))]


def shape(x, attack, tau, release=0.01):
    dur = len(x) / RATE
    return [v * env_value(i / RATE, attack, tau, dur, release) for i, v in enumerate(x)]


def lowpass(x, cutoff, state=0.0):
    """One-pole low-pass; cutoff may be a number or a function of time in seconds."""
    out = [0.0] * len(x)
    y = state
    fixed = not callable(cutoff)
    if fixed:
        k = 1.0 - math.exp(-TWO_PI * cutoff / RATE)
    for i, v in enumerate(x):
        if not fixed:
            k = 1.0 - math.exp(-TWO_PI * cutoff(i / RATE) / RATE)
        y += k * (v - y)
        out[i] = y
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, low)]


def bandpass(x, center, q=2.0):
    """Resonant band-pass (biquad, constant peak gain); center may be a function of time."""
    out = [0.0] * len(x)
    x1 = x2 = y1 = y2 = 0.0
    fixed = not callable(center)
    coeffs = None
    for i, v in enumerate(x):
        if coeffs is None or not fixed:
            fc = center if fixed else center(i / RATE)
            fc = min(max(fc, 20.0), RATE * 0.45)
            w = TWO_PI * fc / RATE
            alpha = math.sin(w) / (2.0 * q)
            a0 = 1.0 + alpha
            coeffs = (alpha / a0, -alpha / a0, -2.0 * math.cos(w) / a0, (1.0 - alpha) / a0)
        b0, b2, a1, a2 = coeffs
        y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, y
        out[i] = y
    return out


def grains(dur, count, seed, length=(0.004, 0.02), density_tau=None, gain_tau=None):
    """Sum of short noise bursts scattered over dur: the raw material of crunches and crackles."""
    rng = random.Random(seed)
    out = silence(dur)
    src = noise(length[1] + 0.01, seed + 1)
    for _ in range(count):
        u = rng.random()
        start = -math.log(1.0 - u * (1.0 - math.exp(-dur / density_tau))) * density_tau if density_tau \
            else u * dur
        gl = rng.uniform(*length)
        gain = rng.uniform(0.4, 1.0) * (math.exp(-start / gain_tau) if gain_tau else 1.0)
        s0 = samples(start)
        off = rng.randrange(0, samples(0.01))
        gn = samples(gl)
        for k in range(gn):
            j = s0 + k
            if j >= len(out):
                break
            e = math.exp(-k / (gn * 0.3)) * min(1.0, k / 12.0)
            out[j] += gain * e * src[off + k]
    return out


def mix(length, *parts):
    """parts: (signal, start seconds, gain). Length in seconds (longer parts are cut)."""
    out = silence(length)
    for sig, at, gain in parts:
        s0 = samples(at) if at > 0 else 0
        for k, v in enumerate(sig):
            j = s0 + k
            if j >= len(out):
                break
            out[j] += gain * v
    return out


def add_wrapped(dst, sig, at, gain=1.0):
    """Adds sig into a loop buffer, folding anything past the end back to the start."""
    n = len(dst)
    s0 = int(round(at * RATE))
    for k, v in enumerate(sig):
        dst[(s0 + k) % n] += gain * v


class _Comb:
    def __init__(self, length, feedback, damp):
        self.buf = [0.0] * length
        self.i = 0
        self.fb = feedback
        self.damp = damp
        self.store = 0.0

    def step(self, v):
        out = self.buf[self.i]
        self.store = out * (1.0 - self.damp) + self.store * self.damp
        self.buf[self.i] = v + self.store * self.fb
        self.i = (self.i + 1) % len(self.buf)
        return out


class _Allpass:
    def __init__(self, length):
        self.buf = [0.0] * length
        self.i = 0

    def step(self, v):
        b = self.buf[self.i]
        self.buf[self.i] = v + b * 0.5
        self.i = (self.i + 1) % len(self.buf)
        return b - v


def room(x, wet=0.18, size=0.78, tail=0.35, passes=1):
    """Small warm room (a few combs and all-passes) so chimes and the music do not sound dry.

    passes > 1 runs a loop buffer through the room repeatedly and keeps the last pass, so that the
    reverb tail of the loop's end rings into its start and the loop stays seamless.
    """
    combs = [_Comb(int(d * RATE / 44100), size, 0.3) for d in (1116, 1188, 1277, 1356)]
    alls = [_Allpass(int(d * RATE / 44100)) for d in (556, 441)]
    src = x + ([0.0] * samples(tail) if passes == 1 else [])
    out = src
    for _ in range(passes):
        out = [0.0] * len(src)
        for i, v in enumerate(src):
            s = sum(c.step(v) for c in combs) * 0.25
            for a in alls:
                s = a.step(s)
            out[i] = v * (1.0 - wet) + s * wet
    return out


def finish(x, fade_in=0.001, fade_out=0.012):
    """Removes DC, fades the edges to zero (no clicks) and normalises the peak to PEAK."""
    mean = sum(x) / len(x)
    y = [v - mean for v in x]
    n = len(y)
    fi, fo = samples(fade_in), samples(fade_out)
    for i in range(min(fi, n)):
        y[i] *= i / fi
    for i in range(min(fo, n)):
        y[n - 1 - i] *= i / fo
    return normalise(y)


def normalise(x, peak=PEAK):
    top = max(abs(v) for v in x)
    if top == 0.0:
        raise ValueError("silent signal")
    g = peak / top
    return [v * g for v in x]


def k_weighting(rate=RATE):
    """The two biquads (b, a) of the BS.1770 K filter at `rate`: the bilinear transform of their
    analogue form, which gives the coefficients the standard lists at 48 kHz."""
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10.0 ** (gain / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    shelf = ([(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0],
             [1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0])
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1.0 + k / q + k * k
    high = ([1.0, -2.0, 1.0], [1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0])
    return shelf, high


def loudness(x):
    """Integrated loudness in LUFS (BS.1770: K filter, 400 ms blocks every 100 ms, gates at -70 LUFS and
    10 LU below the mean). A clip shorter than a block is one block."""
    y = list(x)
    for (b0, b1, b2), (_, a1, a2) in k_weighting():
        x1 = x2 = y1 = y2 = 0.0
        for i, v in enumerate(y):
            out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, v, y1, out
            y[i] = out
    block, step = samples(0.4), samples(0.1)
    starts = range(0, len(y) - block + 1, step) if len(y) > block else [0]
    powers = [sum(v * v for v in y[s:s + block]) / min(block, len(y)) for s in starts]
    lufs = lambda p: -0.691 + 10.0 * math.log10(max(p, 1e-20))
    kept = [p for p in powers if lufs(p) > -70.0]
    if not kept:
        return -200.0
    gate = lufs(sum(kept) / len(kept)) - 10.0
    kept = [p for p in kept if lufs(p) > gate]
    return lufs(sum(kept) / len(kept))


EFFECT_LOUDNESS = -20.0  # LUFS every effect is brought to, as far as its peak allows
EFFECT_PEAK = 10.0 ** (-1.5 / 20.0)


def level_effect(x):
    """Brings an effect to EFFECT_LOUDNESS, so none jumps out or gets lost, never raising its peak past
    EFFECT_PEAK (a sharp click stays a little quieter rather than clip)."""
    top = max(abs(v) for v in x)
    g = min(10.0 ** ((EFFECT_LOUDNESS - loudness(x)) / 20.0), EFFECT_PEAK / top)
    return [v * g for v in x]


def trim_tail(x, threshold=10 ** (-50 / 20)):
    """Cuts the inaudible end of a decaying sound (keeps a little margin for the final fade)."""
    top = max(abs(v) for v in x)
    last = len(x) - 1
    while last > 0 and abs(x[last]) < top * threshold:
        last -= 1
    return x[:min(len(x), last + samples(0.01))]


def write_wav(path, x):
    frames = bytearray()
    for v in x:
        s = int(round(v * 32767.0))
        frames += struct.pack("<h", max(-32767, min(32767, s)))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
