"""The background music: a 16-bar loop in F major at 100 bpm (38.4 s), mallet melody over a soft pad,
plucked bass and light percussion.

Every note is added into one loop-length buffer and whatever rings past the end folds back to the
start, and the room runs over the loop twice, so the last sample leads straight into the first.
"""

import random

from dsp import (MALLET, RATE, add_wrapped, bandpass, chorus_tone, highpass, lowpass, noise, normalise, note,
                 room, samples, shape, tone)

NAME = "backgroundMusic"
BPM = 100
BEAT = 60.0 / BPM
BAR = 4 * BEAT

# One chord per bar: (bass root, pad notes).
CHORDS = [
    ("F2", "F3 A3 C4"), ("D2", "D3 F3 A3"), ("Bb1", "Bb2 D3 F3"), ("C2", "C3 E3 G3"),
    ("F2", "F3 A3 C4"), ("D2", "D3 F3 A3"), ("G2", "G3 Bb3 D4"), ("C2", "C3 E3 G3"),
    ("Bb1", "Bb2 D3 F3"), ("C2", "C3 E3 G3"), ("A2", "A3 C4 E4"), ("D2", "D3 F3 A3"),
    ("Bb1", "Bb2 D3 F3"), ("C2", "C3 E3 G3"), ("F2", "F3 A3 C4"), ("C2", "C3 E3 Bb3"),
]

# Melody per bar as (note, beats); "-" is a rest.
MELODY = [
    "A4:1 C5:1 F5:1.5 E5:0.5",
    "D5:1 F5:1 A5:2",
    "G5:1 F5:0.5 D5:0.5 Bb4:1 D5:1",
    "C5:1.5 D5:0.5 E5:1 G5:1",
    "A5:1 G5:0.5 F5:0.5 C5:1 F5:1",
    "A5:1.5 G5:0.5 F5:1 D5:1",
    "Bb4:1 D5:1 G5:1 F5:0.5 E5:0.5",
    "E5:1 G5:1 C5:2",
    "D5:1 F5:1 Bb5:1.5 A5:0.5",
    "G5:1 E5:1 C5:1 E5:1",
    "A5:1 C6:1 A5:1 E5:1",
    "F5:1.5 E5:0.5 D5:2",
    "D5:0.5 F5:0.5 Bb5:1 A5:1 G5:1",
    "G5:1.5 A5:0.5 G5:1 E5:1",
    "F5:1 A5:1 C6:1 A5:1",
    "G5:1.5 E5:0.5 C5:1 -:1",
]

PAD = ((1.0, 1.0, None), (2.0, 0.12, None), (3.0, 0.08, None))
BASS = ((1.0, 1.0, None), (2.0, 0.4, 0.08), (3.0, 0.1, 0.04))


def _melody(buf):
    for bar, line in enumerate(MELODY):
        beat = 0.0
        for item in line.split():
            name, beats = item.split(":")
            beats = float(beats)
            if name != "-":
                at = bar * BAR + beat * BEAT
                dur = min(beats * BEAT + 0.35, 1.3)
                v = chorus_tone(note(name), dur, detune=6.0, partials=MALLET, attack=0.004,
                                tau=0.18 + 0.12 * beats, release=0.08)
                add_wrapped(buf, lowpass(v, 4200), at, 0.42)
                # A quiet octave-up echo half a beat later adds sparkle without clutter.
                echo = tone(note(name) * 2, 0.3, partials=MALLET, attack=0.003, tau=0.08, release=0.05)
                add_wrapped(buf, echo, at + 0.5 * BEAT + (0.0 if beats >= 1 else 0.25 * BEAT), 0.06)
            beat += beats


def _harmony(buf):
    for bar, (root, pad) in enumerate(CHORDS):
        at = bar * BAR
        for nm in pad.split():
            v = chorus_tone(note(nm), BAR + 0.4, detune=9.0, partials=PAD, attack=0.35, tau=4.0, release=0.6)
            add_wrapped(buf, lowpass(v, 1400), at, 0.11)
        fifth = note(root) * 1.5
        for beat, freq, beats in ((0, note(root), 1.5), (2, fifth, 1.0), (3.5, note(root), 0.5)):
            b = tone(freq, beats * BEAT + 0.1, partials=BASS, attack=0.006, tau=0.35, release=0.06)
            add_wrapped(buf, lowpass(b, 900), at + beat * BEAT, 0.42)


def _drums(buf):
    kick = tone(105, 0.28, partials=((1.0, 1.0, None),), attack=0.002, tau=0.08, freq_end=48, release=0.03)
    snap = lowpass(shape(bandpass(noise(0.12, 301), 1900, 1.4), 0.001, 0.025), 6000)
    shaker_src = highpass(noise(0.06, 302), 5000)
    shaker = shape(shaker_src, 0.008, 0.015)
    rng = random.Random(303)
    for bar in range(len(CHORDS)):
        at = bar * BAR
        for b in (0, 2):
            add_wrapped(buf, kick, at + b * BEAT, 0.55)
        if bar % 4 == 3:  # a little push into each new phrase
            add_wrapped(buf, kick, at + 3.5 * BEAT, 0.3)
        for b in (1, 3):
            add_wrapped(buf, snap, at + b * BEAT, 0.16)
        for e in range(8):
            accent = 1.0 if e % 2 else 0.55
            add_wrapped(buf, shaker, at + e * 0.5 * BEAT + rng.uniform(0, 0.006), 0.05 * accent)


def render():
    buf = [0.0] * samples(len(CHORDS) * BAR)
    _harmony(buf)
    _melody(buf)
    _drums(buf)
    wet = room(buf, wet=0.16, size=0.8, passes=2)
    mean = sum(wet) / len(wet)
    return normalise([v - mean for v in wet])


assert samples(len(CHORDS) * BAR) == int(round(16 * 4 * 0.6 * RATE))
