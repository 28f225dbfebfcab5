#!/usr/bin/env python3
"""Writes every sound clip of the game and the music loop into assets/sounds/.

Usage: make_sounds.py [output dir] [clip name ...]
Without names every clip is written. The output is deterministic: same script, same bytes. The WAVs
are committed, so a build never needs to run this.
"""

import pathlib
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches

from dsp import (BELL, GLASS, MALLET, PLUCK, SOFT, RATE, bandpass, chorus_tone, finish, grains, highpass,
                 level_effect, lowpass, mix, noise, note, room, shape, tone, trim_tail, write_wav)  # noqa: E402
import music  # noqa: E402

CLIPS = {}


def clip(fn):
    CLIPS[fn.__name__] = fn
    return fn


def chime(freq, dur=0.6, tau=0.22, kind=GLASS):
    return tone(freq, dur, partials=kind, attack=0.002, tau=tau, release=0.05)


def arpeggio(names, step, dur_each, tau=0.2, kind=GLASS, total=None, gains=None):
    parts = []
    for k, nm in enumerate(names):
        g = gains[k] if gains else 1.0
        parts.append((chime(note(nm), dur_each, tau, kind), k * step, g))
    length = total or (step * (len(names) - 1) + dur_each)
    return mix(length, *parts)


def crunch(dur, count, seed, lo, hi, q=1.2, density_tau=0.08, gain_tau=0.12):
    """Crumbly burst: scattered noise grains through a band, plus a darker body."""
    g = grains(dur, count, seed, density_tau=density_tau, gain_tau=gain_tau)
    bright = bandpass(g, hi, q)
    body = bandpass(g, lo, q)
    return [a + 0.8 * b for a, b in zip(bright, body)]


def whoosh(dur, f0, f1, seed, q=1.6, attack=0.35):
    """Noise through a band sweeping from f0 to f1, swelling in and out."""
    src = noise(dur, seed)
    swept = bandpass(src, lambda t: f0 * (f1 / f0) ** (t / dur), q)
    return shape(swept, attack * dur, dur * 0.35, release=0.03)


def thump(dur, f0, f1, tau):
    body = tone(f0, dur, partials=((1.0, 1.0, None), (2.0, 0.2, tau * 0.4)), attack=0.003, tau=tau,
                release=0.03, freq_end=f1)
    return body


# --- board -----------------------------------------------------------------------------------------

@clip
def swap():
    # A soft rising bloop with a breath of air: two cookies slide past each other.
    b = tone(420, 0.16, partials=SOFT, attack=0.006, tau=0.07, freq_end=760)
    air = whoosh(0.16, 1500, 3500, 11, q=1.0)
    return mix(0.17, (b, 0, 1.0), (air, 0, 0.12))


@clip
def swapBack():
    # The swap undone: falling bloop then a small bounce.
    a = tone(740, 0.14, partials=SOFT, attack=0.005, tau=0.06, freq_end=400)
    b = tone(400, 0.1, partials=SOFT, attack=0.004, tau=0.04, freq_end=470)
    return mix(0.26, (a, 0, 1.0), (b, 0.13, 0.55))


@clip
def drop():
    # A gentle wooden tap when a cookie lands.
    body = tone(330, 0.11, partials=MALLET, attack=0.001, tau=0.035, freq_end=260)
    tick = shape(bandpass(noise(0.02, 21), 2400, 1.5), 0.0005, 0.004)
    return mix(0.12, (body, 0, 1.0), (tick, 0, 0.3))


@clip
def cookieCrush():
    c = crunch(0.3, 46, 31, 900, 3200)
    pop = tone(620, 0.07, partials=SOFT, attack=0.002, tau=0.02, freq_end=300)
    return lowpass(mix(0.32, (c, 0, 1.0), (pop, 0, 0.5)), 6500)


@clip
def colRowBreaker():
    # A stripe clears its line: a bright whoosh with a glassy glide on top.
    w = whoosh(0.42, 500, 5000, 41)
    glide = tone(700, 0.42, partials=GLASS, attack=0.03, tau=0.2, freq_end=1800)
    return room(mix(0.44, (w, 0, 1.0), (glide, 0, 0.25)), wet=0.15, tail=0.15)


@clip
def colRowBreakerExplode():
    # The stripe bursts: a quick zap down and a crackle.
    zap = tone(2200, 0.22, partials=PLUCK, attack=0.002, tau=0.08, freq_end=500)
    w = whoosh(0.3, 4000, 900, 51, q=1.2, attack=0.1)
    cr = crunch(0.25, 22, 52, 1200, 4000)
    return mix(0.34, (zap, 0, 0.6), (w, 0, 0.8), (cr, 0.02, 0.5))


@clip
def bomb():
    # A bomb is made: a round wooden knock sets it down and its fuse fizzes (its blast is bombExplode).
    knock = tone(196, 0.3, partials=MALLET, attack=0.002, tau=0.09, release=0.03, freq_end=165)
    fuse = highpass(grains(0.34, 70, 61, length=(0.001, 0.004), density_tau=0.2, gain_tau=0.25), 3500)
    return mix(0.42, (knock, 0, 1.0), (fuse, 0.04, 0.45))


@clip
def bombExplode():
    t = thump(0.6, 150, 38, 0.2)
    burst = lowpass(noise(0.45, 71), lambda tt: 3000 * (0.08 ** (tt / 0.45)) + 150)
    burst = shape(burst, 0.004, 0.09)
    rumble = lowpass(crunch(0.55, 40, 72, 300, 800, density_tau=0.15, gain_tau=0.25), 1500)
    return mix(0.62, (t, 0, 1.0), (burst, 0, 0.5), (rumble, 0.02, 0.35))


@clip
def rainbow():
    # Sparkling arpeggio up two octaves.
    a = arpeggio(["C6", "E6", "G6", "C7", "E7", "G7"], 0.055, 0.4, tau=0.12,
                 gains=[1.0, 0.9, 0.85, 0.8, 0.7, 0.6])
    sparkle = lowpass(highpass(grains(0.6, 28, 81, length=(0.002, 0.006)), 4500), 9000)
    return room(mix(0.7, (a, 0, 1.0), (sparkle, 0.05, 0.15)), wet=0.25, tail=0.3)


@clip
def rainbowExplode():
    down = arpeggio(["G7", "E7", "C7", "G6", "E6", "C6", "G5"], 0.045, 0.35, tau=0.1)
    shimmer = tone(note("C5"), 0.75, partials=GLASS, attack=0.08, tau=0.3, vibrato=0.004)
    sparkle = highpass(grains(0.7, 40, 91, length=(0.002, 0.006)), 5000)
    return room(mix(0.8, (down, 0, 0.9), (shimmer, 0, 0.5), (sparkle, 0, 0.15)), wet=0.25, tail=0.3)


# --- obstacles --------------------------------------------------------------------------------------

@clip
def marshmallowExplode():
    # Bubbly pop: a soft plop rising quickly, then a tiny second bubble.
    a = tone(260, 0.12, partials=SOFT, attack=0.003, tau=0.04, freq_end=900)
    b = tone(520, 0.08, partials=SOFT, attack=0.002, tau=0.025, freq_end=1300)
    return lowpass(mix(0.2, (a, 0, 1.0), (b, 0.07, 0.45)), 5000)


@clip
def chocolateExplode():
    # Thick snap: low crunch with a dull body.
    c = crunch(0.3, 38, 101, 500, 1600, density_tau=0.06)
    body = thump(0.18, 200, 110, 0.05)
    return lowpass(mix(0.32, (c, 0, 1.0), (body, 0, 0.6)), 4500)


@clip
def waffleExplode():
    # Crisp crackle, higher and drier than a cookie.
    c = crunch(0.26, 55, 111, 1800, 5200, q=1.5, density_tau=0.07)
    return lowpass(c, 8000)


@clip
def cageExplode():
    # The cage springs open: a metallic clink pair.
    a = tone(1320, 0.4, partials=((1.0, 1.0, None), (2.41, 0.6, 0.08), (3.93, 0.4, 0.05), (6.2, 0.2, 0.03)),
             attack=0.001, tau=0.12)
    b = tone(1760, 0.32, partials=((1.0, 1.0, None), (2.41, 0.5, 0.06), (3.93, 0.3, 0.04)),
             attack=0.001, tau=0.09)
    tick = shape(bandpass(noise(0.02, 121), 5000, 2.0), 0.0005, 0.003)
    return room(mix(0.45, (a, 0, 0.8), (b, 0.06, 0.6), (tick, 0, 0.4)), wet=0.15, tail=0.15)


@clip
def rockCandyExplode():
    # Glassy shatter: scattered tinkles over a bright crackle.
    parts = []
    for k, nm in enumerate(["E7", "B6", "G#7", "C#7", "F#7", "D#7"]):
        parts.append((chime(note(nm), 0.25, 0.06), 0.03 * k + 0.005 * (k % 2), 0.45))
    cr = crunch(0.3, 40, 131, 2500, 6500, q=1.5, density_tau=0.06)
    parts.append((cr, 0, 0.7))
    return room(mix(0.45, *parts), wet=0.18, tail=0.15)


@clip
def gingerbread():
    # A cookie turns into gingerbread: a warm wooden knock-knock.
    a = tone(note("G4"), 0.14, partials=MALLET, attack=0.001, tau=0.05)
    b = tone(note("C5"), 0.2, partials=MALLET, attack=0.001, tau=0.07)
    return mix(0.32, (a, 0, 0.8), (b, 0.11, 1.0))


@clip
def gingerbreadExplode():
    # Gingerbread snaps: a crunch with a low wooden crack.
    c = crunch(0.32, 40, 141, 700, 2400, density_tau=0.05)
    crack = tone(note("D4"), 0.12, partials=MALLET, attack=0.001, tau=0.03, freq_end=note("A3"))
    return lowpass(mix(0.34, (c, 0, 1.0), (crack, 0, 0.7)), 6000)


@clip
def collectibleExplode():
    # A collectible leaves the board: a happy rising two-note chime.
    a = arpeggio(["G5", "D6"], 0.09, 0.35, tau=0.14)
    return room(a, wet=0.2, tail=0.2)


@clip
def collectTarget():
    # Small bright ding as an item reaches the top bar.
    d = tone(note("A6"), 0.22, partials=BELL, attack=0.002, tau=0.07)
    return room(d, wet=0.12, tail=0.1)


# --- user interface -----------------------------------------------------------------------------------

@clip
def buttonClick():
    p = tone(1100, 0.06, partials=SOFT, attack=0.001, tau=0.012, freq_end=900, release=0.005)
    tick = shape(bandpass(noise(0.01, 151), 3000, 1.5), 0.0003, 0.002, release=0.002)
    return mix(0.065, (p, 0, 1.0), (tick, 0, 0.3))


def coin(freq, dur=0.22):
    return tone(freq, dur, partials=((1.0, 1.0, None), (2.72, 0.35, 0.04), (5.1, 0.12, 0.02)),
                attack=0.001, tau=0.07)


@clip
def coinPay():
    # Coins handed over: a clink falling a fourth.
    return room(mix(0.36, (coin(note("B6")), 0, 0.9), (coin(note("E6"), 0.24), 0.09, 1.0)), wet=0.12,
                tail=0.1)


@clip
def coinAdd():
    # Coins received: quick rising clinks.
    parts = [(coin(note(nm)), 0.07 * k, 0.85 + 0.05 * k) for k, nm in enumerate(["E6", "G#6", "B6", "E7"])]
    return room(mix(0.5, *parts), wet=0.15, tail=0.15)


@clip
def UIPopupTarget():
    # The level's targets slide in: a soft two-note hello.
    a = arpeggio(["C5", "G5"], 0.12, 0.45, tau=0.18, kind=BELL)
    pad = chorus_tone(note("C4"), 0.55, partials=SOFT, attack=0.05, tau=0.3, release=0.15)
    return room(mix(0.6, (a, 0, 1.0), (pad, 0, 0.3)), wet=0.2, tail=0.25)


@clip
def UIPopupCompleted():
    # Targets met: bright rising run into a held major chord.
    run = arpeggio(["C5", "E5", "G5", "C6"], 0.07, 0.3, tau=0.1, kind=PLUCK)
    chord = mix(0.7, *[(chorus_tone(note(nm), 0.7, partials=BELL, attack=0.01, tau=0.3, release=0.1), 0, 0.5)
                       for nm in ("E5", "G5", "C6")])
    return room(mix(1.0, (run, 0, 1.0), (chord, 0.28, 0.8)), wet=0.22, tail=0.3)


@clip
def UIPopupWin():
    # Happy fanfare: pickup, a bouncy triad run, then a full chord with a sparkle.
    lead = [("G4", 0.0, 0.16), ("C5", 0.13, 0.16), ("E5", 0.26, 0.16), ("G5", 0.39, 0.3),
            ("E5", 0.62, 0.14), ("G5", 0.74, 0.9)]
    parts = []
    for nm, at, d in lead:
        parts.append((chorus_tone(note(nm), d + 0.15, partials=PLUCK, attack=0.004, tau=d * 0.8,
                                  release=0.06), at, 0.8))
    for nm in ("C4", "E4", "G4", "C5"):
        pad = chorus_tone(note(nm), 1.0, partials=SOFT, attack=0.02, tau=0.5, release=0.2)
        parts.append((pad, 0.74, 0.3))
    parts.append((thump(0.3, 90, 55, 0.1), 0.74, 0.5))
    parts.append((arpeggio(["C7", "E7", "G7", "C8"], 0.05, 0.3, tau=0.08), 0.8, 0.25))
    return room(mix(1.85, *parts), wet=0.22, tail=0.35)


@clip
def UIPopupLose():
    # Gentle descending motif, soft and a little wistful but not harsh.
    parts = []
    for k, nm in enumerate(["G4", "F4", "E4", "D4"]):
        d = 0.5 if k == 3 else 0.26
        parts.append((chorus_tone(note(nm), d + 0.1, partials=SOFT, attack=0.015, tau=d * 0.9, release=0.08),
                      0.24 * k, 0.9))
    parts.append((chorus_tone(note("G3"), 0.9, partials=SOFT, attack=0.1, tau=0.6, release=0.3), 0.72, 0.35))
    parts.append((chorus_tone(note("B3"), 0.9, partials=SOFT, attack=0.1, tau=0.6, release=0.3), 0.72, 0.3))
    return room(lowpass(mix(1.7, *parts), 3500), wet=0.25, tail=0.35)


@clip
def UIPopupNoMatches():
    # "Hmm?": a questioning down-up pair before the board reshuffles.
    a = tone(note("E5"), 0.22, partials=MALLET, attack=0.002, tau=0.09)
    b = tone(note("C5"), 0.2, partials=MALLET, attack=0.002, tau=0.08)
    c = tone(note("D5"), 0.35, partials=MALLET, attack=0.002, tau=0.12)
    return room(mix(0.7, (a, 0, 0.9), (b, 0.16, 0.8), (c, 0.32, 1.0)), wet=0.2, tail=0.2)


@clip
def UIPopupLevelSkipped():
    # Level skipped: a quick whoosh forward landing on a bright ding.
    w = whoosh(0.3, 600, 4000, 161, q=1.2)
    d = arpeggio(["E6", "A6"], 0.08, 0.4, tau=0.15)
    return room(mix(0.75, (w, 0, 0.6), (d, 0.22, 1.0)), wet=0.2, tail=0.2)


# --- boosters -------------------------------------------------------------------------------------------

@clip
def singleBooster():
    # The hammer: a knock with a pop.
    knock = tone(220, 0.15, partials=MALLET, attack=0.001, tau=0.04, freq_end=160)
    pop = tone(500, 0.1, partials=SOFT, attack=0.002, tau=0.03, freq_end=1200)
    cr = crunch(0.2, 20, 171, 900, 3000)
    return mix(0.34, (knock, 0, 1.0), (pop, 0.05, 0.6), (cr, 0.05, 0.5))


@clip
def rowBooster():
    # Sweep across the row, rising.
    w = whoosh(0.5, 300, 4500, 181)
    glide = tone(400, 0.5, partials=GLASS, attack=0.05, tau=0.25, freq_end=1400)
    return room(mix(0.52, (w, 0, 1.0), (glide, 0, 0.2)), wet=0.15, tail=0.15)


@clip
def columnBooster():
    # Sweep down the column, falling.
    w = whoosh(0.5, 4500, 300, 191, attack=0.15)
    glide = tone(1400, 0.5, partials=GLASS, attack=0.02, tau=0.25, freq_end=400)
    return room(mix(0.52, (w, 0, 1.0), (glide, 0, 0.2)), wet=0.15, tail=0.15)


@clip
def rainbowBooster():
    up = arpeggio(["C6", "D6", "E6", "G6", "A6", "C7", "D7", "E7"], 0.04, 0.35, tau=0.1)
    sparkle = highpass(grains(0.7, 36, 201, length=(0.002, 0.006)), 5000)
    pad = tone(note("C5"), 0.8, partials=GLASS, attack=0.15, tau=0.3, release=0.2)
    return room(mix(0.85, (up, 0, 0.9), (sparkle, 0, 0.15), (pad, 0, 0.35)), wet=0.25, tail=0.3)


@clip
def ovenBooster():
    # The oven: a warm whoomp of air, a sizzle, and a "ding" when done.
    whoomp = lowpass(shape(noise(0.5, 211), 0.12, 0.2, release=0.1), lambda t: 300 + 900 * t)
    sizzle = shape(highpass(grains(0.6, 60, 212, length=(0.001, 0.004)), 4000), 0.05, 0.3)
    ding = chime(note("A6"), 0.45, 0.15, kind=BELL)
    return room(mix(0.9, (whoomp, 0, 1.0), (sizzle, 0.05, 0.25), (ding, 0.45, 0.7)), wet=0.18, tail=0.2)


# --- praise and stars --------------------------------------------------------------------------------

@clip
def great():
    return room(arpeggio(["C6", "E6"], 0.1, 0.45, tau=0.16), wet=0.22, tail=0.25)


@clip
def exellent():
    return room(arpeggio(["C6", "E6", "G6"], 0.09, 0.45, tau=0.16), wet=0.22, tail=0.25)


@clip
def amazing():
    up = arpeggio(["C6", "E6", "G6", "C7"], 0.08, 0.5, tau=0.18)
    sparkle = highpass(grains(0.6, 24, 221, length=(0.002, 0.006)), 5000)
    return room(mix(0.8, (up, 0, 1.0), (sparkle, 0.2, 0.12)), wet=0.25, tail=0.3)


def star(names, seed):
    a = arpeggio(names, 0.06, 0.55, tau=0.22, kind=BELL)
    sparkle = highpass(grains(0.5, 16, seed, length=(0.002, 0.005)), 5500)
    return room(mix(0.7, (a, 0, 1.0), (sparkle, 0.05, 0.12)), wet=0.22, tail=0.25)


@clip
def star1():
    return star(["E5", "E6"], 231)


@clip
def star2():
    return star(["G5", "G6"], 232)


@clip
def star3():
    return star(["C6", "C7"], 233)


def render(name):
    if name == music.NAME:
        return music.render()
    return level_effect(finish(trim_tail(CLIPS[name]())))


def main(argv):
    here = pathlib.Path(__file__).resolve().parent
    out = pathlib.Path(argv[1]) if len(argv) > 1 else here.parent.parent / "assets" / "sounds"
    names = argv[2:] or (list(CLIPS) + [music.NAME])
    unknown = [n for n in names if n not in CLIPS and n != music.NAME]
    if unknown:
        sys.exit("unknown clip: " + ", ".join(unknown))
    out.mkdir(parents=True, exist_ok=True)
    for name in names:
        data = render(name)
        write_wav(out / (name + ".wav"), data)
        print(f"{name}.wav  {len(data) / RATE:.2f} s")


if __name__ == "__main__":
    main(sys.argv)
