#!/usr/bin/env python3
"""Checks the game's sound assets: every clip the AudioManager names and the music exist, are 16-bit
mono PCM WAVs, are audible, do not clip, start and end without a click, have a sane length, and
match what tools/audio/make_sounds.py writes today.

Usage: check_sounds.py <source dir>. Prints every problem and exits 1 if there is any.
"""

import math
import pathlib
import re
import struct
import sys
import tempfile
import wave

sys.dont_write_bytecode = True  # the check must not leave caches in the source tree

RATES = (22050, 44100)
FULL = 32768.0
MAX_TOTAL_BYTES = 3 * 1024 * 1024
EFFECT_SECONDS = (0.03, 2.5)
MUSIC_SECONDS = (20.0, 90.0)


def db(v):
    return 20.0 * math.log10(v) if v > 0 else -200.0


def clip_names(header):
    """Clip names are the string fields of the AudioManager: `std::string swap = "swap";`."""
    return re.findall(r'std::string\s+\w+\s*=\s*"([^"]+)"\s*;', header.read_text())


def music_tracks(generator):
    """The music the generator writes, with its tempo: {name: beats per minute}."""
    text = generator.read_text()
    name = re.search(r'^NAME\s*=\s*"([^"]+)"', text, re.M)
    bpm = re.search(r'^BPM\s*=\s*(\d+)', text, re.M)
    return {name.group(1): int(bpm.group(1))} if name and bpm else {}


def read(path):
    with wave.open(str(path), "rb") as w:
        fmt = (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getcomptype())
        n = w.getnframes()
        raw = w.readframes(n)
    if fmt[1] != 2 or fmt[0] != 1:
        return fmt, None
    return fmt, struct.unpack("<%dh" % (len(raw) // 2), raw)


def check_clip(path, music, problems):
    """music: the track's beats per minute, or None for an effect."""
    name = path.name
    try:
        (channels, width, rate, comp), data = read(path)
    except (wave.Error, EOFError, struct.error) as e:
        problems.append(f"{name}: not a readable WAV ({e})")
        return None
    if channels != 1 or width != 2 or rate not in RATES or comp != "NONE":
        problems.append(f"{name}: format {channels} ch, {8 * width} bit, {rate} Hz, {comp}; "
                        f"want mono 16-bit PCM at 22050 or 44100 Hz")
        return None
    if not data:
        problems.append(f"{name}: no samples")
        return None
    seconds = len(data) / rate
    lo, hi = MUSIC_SECONDS if music is not None else EFFECT_SECONDS
    if not lo <= seconds <= hi:
        problems.append(f"{name}: {seconds:.2f} s long, want {lo}..{hi} s")
    peak = max(abs(v) for v in data)
    rms = math.sqrt(sum(v * v for v in data) / len(data))
    if peak >= 32767:
        problems.append(f"{name}: clips ({sum(1 for v in data if abs(v) >= 32767)} samples at full scale)")
    elif db(peak / FULL) > -0.5:
        problems.append(f"{name}: peak {db(peak / FULL):.2f} dBFS, no headroom")
    if db(peak / FULL) < -12.0:
        problems.append(f"{name}: peak {db(peak / FULL):.1f} dBFS, far too quiet")
    if db(rms / FULL) < -40.0:
        problems.append(f"{name}: RMS {db(rms / FULL):.1f} dBFS, practically silent")
    if music is not None:
        # A loop that stops short of a whole bar stumbles at the seam, and a cut waveform clicks there.
        bar = rate * 4 * 60.0 / music
        bars = len(data) / bar
        if abs(bars - round(bars)) * bar > 1.0:
            problems.append(f"{name}: {bars:.3f} bars long, not a whole number of bars")
        steps = sorted(abs(data[i + 1] - data[i]) for i in range(len(data) - 1))
        typical = steps[int(0.9 * (len(steps) - 1))]
        seam = abs(data[0] - data[-1])
        if seam > typical:
            problems.append(f"{name}: loop seam jumps by {seam}, "
                            f"more than the loop's ordinary steps ({typical})")
    else:
        edge = int(0.002 * rate)
        if abs(data[0]) > 0.01 * FULL or max(abs(v) for v in data[-edge:]) > 0.02 * FULL:
            problems.append(f"{name}: starts or ends abruptly (a click)")
    return data


def check_generator(source, valid, effects, problems):
    """Rebuilds the effects into a temporary folder; each must equal the committed file (to 1 LSB)."""
    tools = source / "tools" / "audio"
    sys.path.insert(0, str(tools))
    try:
        import make_sounds
        from dsp import write_wav
    except Exception as e:  # a broken generator is a finding, not a crash of the check
        problems.append(f"generator does not load: {e}")
        return
    with tempfile.TemporaryDirectory() as tmp:
        for name in effects:
            if name not in make_sounds.CLIPS:
                problems.append(f"{name}: the generator has no recipe for it")
                continue
            kept = valid.get(name)
            if kept is None:  # missing or broken: reported already
                continue
            out = pathlib.Path(tmp) / (name + ".wav")
            write_wav(out, make_sounds.render(name))
            _, fresh = read(out)
            if len(fresh) != len(kept) or any(abs(a - b) > 1 for a, b in zip(fresh, kept)):
                problems.append(f"{name}: committed WAV differs from the generator's output; rerun "
                                f"tools/audio/make_sounds.py")


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: check_sounds.py <source dir>")
    source = pathlib.Path(argv[1])
    sounds = source / "assets" / "sounds"
    problems = []
    effects = clip_names(source / "src" / "audio" / "audio_manager.h")
    if not effects:
        problems.append("no clip names found in src/audio/audio_manager.h")
    music = music_tracks(source / "tools" / "audio" / "music.py")
    if not music:
        problems.append("no music name found")
    for name in sorted(set(effects)) + sorted(music):
        if not (sounds / (name + ".wav")).is_file():
            problems.append(f"{name}.wav: missing")
    total = 0
    valid = {}
    for path in sorted(sounds.glob("*.wav")):
        total += path.stat().st_size
        data = check_clip(path, music.get(path.stem), problems)
        if data is not None:
            valid[path.stem] = data
    if total > MAX_TOTAL_BYTES:
        problems.append(f"sounds take {total} bytes, more than {MAX_TOTAL_BYTES}")
    check_generator(source, valid, sorted(set(effects)), problems)
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(set(effects))} effects and {len(music)} music loop(s) are fine ({total} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
