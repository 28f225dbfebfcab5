#!/usr/bin/python3
"""Checks the game's sounds as a listener would, without ears.

- Loudness: the EBU R128 integrated loudness (ITU-R BS.1770-4 K-weighting, 400 ms blocks with 75 %
  overlap, absolute gate -70 LUFS, relative gate -10 LU) of every effect lies within LOUDNESS_SPREAD
  (3 LU) of every other, so no effect jumps out or gets lost. A clip shorter than one block is
  measured as one block of its own length.
- No clipping: no sample at full scale, and the true peak (4x oversampled) at most TRUE_PEAK_MAX.
- The music loop is seamless: the step across the joint is no larger than the loop's own steps, and
  the level just before the joint matches the level just after it.
- Every pair of clips can be told apart: the distance between their spectra (below) is at least
  MIN_DISTANCE.

Spectral distance: each clip, brought to -23 LUFS, is cut into 46 ms frames (50 % overlap) whose
power is summed into 24 bands spaced evenly on the Bark scale up to the Nyquist frequency and averaged
over 8 stretches of equal length of the clip (so a rising and a falling sweep differ), in dB. Cells
more than FLOOR (30 dB) below a clip's loudest are raised to that floor: what is masked does not
count. The distance of two clips is the RMS difference of their cells.

MIN_DISTANCE is 4 dB. Changes that leave a clip the same sound to a player stay far below it: noise
30 dB down moves a clip of this set by at most 0.2 dB, a gentle treble lift (a first-order
pre-emphasis of 0.3) by at most 1.9 dB. A pitch shift of a quarter tone, about the smallest a casual
listener hears as another note, moves the median clip by 3.9 dB, a semitone by 7.2 dB. The closest
pair of the set (amazing and exellent, two arpeggios of one chord) is 5.5 dB apart; the bomb's old
making sound, a thump like its blast, was 3.2 dB from it and was remade. The check prints the
closest pairs, so a new clip that comes near another shows.

Usage: listen_check.py <source dir> [--report]. Prints every problem and exits 1 if there is any.
"""

import math
import pathlib
import re
import sys
import wave

sys.dont_write_bytecode = True

try:
    import numpy as np
except ImportError:  # the test reports itself skipped
    print("numpy is missing (Debian package python3-numpy; setup.sh installs it)")
    sys.exit(77)

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from dsp import k_weighting  # noqa: E402  the filter's coefficients; the metering here is its own

LOUDNESS_SPREAD = 3.0   # LU, highest minus lowest effect
TRUE_PEAK_MAX = -1.0    # dBTP
MIN_DISTANCE = 4.0      # dB RMS
SEAM_LEVEL = 3.0        # dB, short-term level before and after the music's joint
BANDS = 24
STRETCHES = 8
FLOOR = 30.0            # dB below a clip's loudest cell that still counts


def read(path):
    with wave.open(str(path), "rb") as w:
        rate, n, width, channels = w.getframerate(), w.getnframes(), w.getsampwidth(), w.getnchannels()
        raw = w.readframes(n)
    if width != 2 or channels != 1:
        raise ValueError(f"{path.name}: not 16-bit mono")
    return rate, np.frombuffer(raw, dtype="<i2").astype(np.float64) / 32768.0


# --- BS.1770 -------------------------------------------------------------------------------------

def biquad_response(b, a, n):
    """The frequency response of a biquad at the rfft bins of an n-point transform."""
    z = np.exp(-1j * np.pi * np.arange(n // 2 + 1) / (n // 2))
    return (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)


def k_filter(x, rate):
    """x through both stages, filtered in the frequency domain with room for the filters' tails."""
    n = 1 << int(math.ceil(math.log2(len(x) + rate)))
    spectrum = np.fft.rfft(x, n)
    for b, a in k_weighting(rate):
        spectrum *= biquad_response(b, a, n)
    return np.fft.irfft(spectrum, n)[:len(x)]


def integrated_loudness(x, rate):
    y = k_filter(x, rate)
    block, step = int(0.4 * rate), int(0.1 * rate)
    if len(y) <= block:
        powers = np.array([np.mean(y * y)])
    else:
        starts = range(0, len(y) - block + 1, step)
        powers = np.array([np.mean(y[s:s + block] ** 2) for s in starts])
    lufs = lambda p: -0.691 + 10.0 * np.log10(np.maximum(p, 1e-20))
    kept = powers[lufs(powers) > -70.0]
    if len(kept) == 0:
        return -math.inf
    gate = lufs(np.mean(kept)) - 10.0
    kept = kept[lufs(kept) > gate]
    return float(lufs(np.mean(kept)))


def true_peak(x, factor=4):
    n = len(x)
    spectrum = np.fft.rfft(x, 2 * n)  # padded: the oversampled signal does not wrap around
    up = np.fft.irfft(spectrum, 2 * n * factor) * factor
    return 20.0 * math.log10(max(float(np.max(np.abs(up))), float(np.max(np.abs(x))), 1e-12))


def meter_is_calibrated():
    """A 997 Hz sine at -20 dBFS reads -23.0 LUFS (mono), at 48 kHz and at our rate alike."""
    for rate in (48000, 22050):
        t = np.arange(rate * 2) / rate
        sine = 0.1 * np.sin(2 * math.pi * 997.0 * t)
        got = integrated_loudness(sine, rate)
        if abs(got - (-23.0)) > 0.1:
            return f"the loudness meter reads {got:.2f} LUFS for a -20 dBFS 997 Hz sine at {rate} Hz, want -23.0"
    return None


# --- spectra -------------------------------------------------------------------------------------

def bark(f):
    return 13.0 * np.arctan(0.00076 * f) + 3.5 * np.arctan((f / 7500.0) ** 2)


def fingerprint(x, rate, loudness):
    x = x * 10.0 ** ((-23.0 - loudness) / 20.0)
    size = 1 << int(round(math.log2(0.046 * rate)))
    hop = size // 2
    if len(x) < size:
        x = np.pad(x, (0, size - len(x)))
    window = np.hanning(size)
    frames = [x[s:s + size] * window for s in range(0, len(x) - size + 1, hop)]
    power = np.abs(np.fft.rfft(np.array(frames), axis=1)) ** 2
    freqs = np.arange(size // 2 + 1) * rate / size
    edges = np.linspace(bark(40.0), bark(rate / 2.0), BANDS + 1)
    which = np.clip(np.searchsorted(edges, bark(freqs), side="right") - 1, 0, BANDS - 1)
    bands = np.zeros((len(frames), BANDS))
    for k in range(BANDS):
        bands[:, k] = power[:, which == k].sum(axis=1)
    # Eight stretches of the clip, each the mean power of its frames.
    cuts = np.linspace(0, len(frames), STRETCHES + 1).round().astype(int)
    cells = []
    for s in range(STRETCHES):
        lo = min(cuts[s], len(frames) - 1)  # a clip of fewer frames than stretches repeats them
        cells.append(bands[lo:max(cuts[s + 1], lo + 1)].mean(axis=0))
    cells = np.array(cells)
    return 10.0 * np.log10(cells + 1e-12)


def distance(a, b):
    top_a, top_b = a.max(), b.max()
    a = np.maximum(a, top_a - FLOOR)
    b = np.maximum(b, top_b - FLOOR)
    counted = (a > top_a - FLOOR) | (b > top_b - FLOOR)
    return float(np.sqrt(np.mean((a[counted] - b[counted]) ** 2)))


# --- the music's joint ---------------------------------------------------------------------------

def seam_problems(name, x, rate):
    problems = []
    steps = np.abs(np.diff(x))
    typical = float(np.percentile(steps, 99.9))
    jump = abs(float(x[0] - x[-1]))
    if jump > typical:
        problems.append(f"{name}: the loop's joint jumps by {jump:.4f}, more than its own steps ({typical:.4f})")
    # The short-term level (400 ms, K-weighted) each side of the joint, measured on the loop played twice.
    twice = np.concatenate([x, x])
    y = k_filter(twice, rate)
    w = int(0.4 * rate)
    joint = len(x)
    before = 10.0 * math.log10(float(np.mean(y[joint - w:joint] ** 2)) + 1e-20)
    after = 10.0 * math.log10(float(np.mean(y[joint:joint + w] ** 2)) + 1e-20)
    if abs(before - after) > SEAM_LEVEL:
        problems.append(f"{name}: {before - after:+.1f} dB across the loop's joint, want within {SEAM_LEVEL} dB")
    return problems


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        sys.exit("usage: listen_check.py <source dir> [--report]")
    report = "--report" in argv
    source = pathlib.Path(args[0])
    sounds = source / "assets" / "sounds"
    music_name = re.search(r'^NAME\s*=\s*"([^"]+)"', (source / "tools/audio/music.py").read_text(), re.M).group(1)
    problems = []
    if (why := meter_is_calibrated()):
        problems.append(why)

    clips = {}
    for path in sorted(sounds.glob("*.wav")):
        try:
            clips[path.stem] = read(path)
        except (ValueError, wave.Error, EOFError) as e:
            problems.append(f"{path.name}: unreadable ({e})")
    if music_name not in clips:
        problems.append(f"{music_name}.wav: missing")

    loudness = {}
    for name, (rate, x) in clips.items():
        loudness[name] = integrated_loudness(x, rate)
        peak = true_peak(x)
        if np.max(np.abs(x)) >= 32767 / 32768:
            problems.append(f"{name}: clips (samples at full scale)")
        elif peak > TRUE_PEAK_MAX:
            problems.append(f"{name}: true peak {peak:+.2f} dBTP, above {TRUE_PEAK_MAX} dBTP")
    effects = {n: v for n, v in loudness.items() if n != music_name}
    if effects:
        loud = max(effects, key=effects.get)
        quiet = min(effects, key=effects.get)
        spread = effects[loud] - effects[quiet]
        if spread > LOUDNESS_SPREAD:
            problems.append(f"effects differ by {spread:.1f} LU in loudness ({loud} {effects[loud]:.1f} LUFS, "
                            f"{quiet} {effects[quiet]:.1f} LUFS), want at most {LOUDNESS_SPREAD}")
    if music_name in clips:
        problems += seam_problems(music_name, clips[music_name][1], clips[music_name][0])

    prints = {n: fingerprint(x, rate, loudness[n]) for n, (rate, x) in clips.items()}
    names = sorted(prints)
    pairs = sorted((distance(prints[a], prints[b]), a, b) for i, a in enumerate(names) for b in names[i + 1:])
    for d, a, b in pairs:
        if d < MIN_DISTANCE:
            problems.append(f"{a} and {b} sound alike: spectral distance {d:.2f} dB, want at least {MIN_DISTANCE}")

    if report:
        for name in names:
            print(f"{name:24s} {loudness[name]:7.2f} LUFS  true peak {true_peak(clips[name][1]):+6.2f} dBTP")
    for d, a, b in pairs[:5]:
        print(f"closest: {a} ~ {b}: {d:.2f} dB")
    if effects:
        print(f"effects' loudness from {min(effects.values()):.1f} to {max(effects.values()):.1f} LUFS")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
