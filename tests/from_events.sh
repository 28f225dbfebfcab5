#!/usr/bin/env bash
# `crumble replay --from-events` without a window: logs written by hand play the level they name,
# a playback that leaves its recording says so, and a log that is not a window's, or is damaged,
# gives one error line and exit status 2. (tests/window_test.sh plays back a real window game.)
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CRUMBLE_DATA_DIR="$tmp/never-used"

python3 - "$bin" "$src" "$tmp" <<'PY'
import json, os, subprocess, sys
bin, src, tmp = sys.argv[1:4]

def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)

def line(ev, t=0.0, **fields):
    return json.dumps({"t": t, "ev": ev, **fields}, separators=(",", ":"))

def play(lines, *extra):
    path = os.path.join(tmp, "log.jsonl")
    with open(path, "w") as f:
        f.write("".join(l + "\n" for l in lines))
    return subprocess.run([bin, "--assets", src, "replay", "--from-events", path, *extra],
                          capture_output=True, text=True, timeout=120)

start = [line("session", seed=7, level=1), line("screen", width=720, height=1280)]
move = line("input", 0.5, kind="move", x=300.0, y=400.0, dt=0.25)

# A log the window did not close: played to its last line, then to rest, like a replay without swaps.
p = play(start + [move])
scripted = subprocess.run([bin, "--assets", src, "replay", "--level", "1", "--seed", "7"],
                          capture_output=True, text=True, timeout=120)
if p.returncode != 0 or "session_end" not in p.stderr or json.loads(p.stdout) != json.loads(scripted.stdout):
    fail("an unclosed log without swaps must play the level to rest: %d %r" % (p.returncode, p.stderr))

# A closed log is played to its end and checked against what it recorded: here first one that
# recorded no game events at all.
events = os.path.join(tmp, "played.jsonl")
p = play(start + [move, line("session_end", 4.0)], "--events", events)
if p.returncode != 1 or "more than the recording" not in p.stderr:
    fail("a playback with events the log does not have must say so: %d %r" % (p.returncode, p.stderr))
game = open(events).read().splitlines()
summary = json.loads(p.stdout)
closed = start + [move] + game + [line("session_end", 4.0, summary=summary)]
p = play(closed)
if p.returncode != 0 or json.loads(p.stdout) != summary:
    fail("a log of what the playback did must play back to the same: %d %r" % (p.returncode, p.stderr))
# A window that logged no effects yet: its log still plays back, compared without them.
if not any('"ev":"sound"' in l for l in game):
    fail("the playback's log must say which effects sounded")
p = play([l for l in closed if '"ev":"sound"' not in l])
if p.returncode != 0 or json.loads(p.stdout) != summary:
    fail("a log without effects must play back as before: %d %r" % (p.returncode, p.stderr))
changed = dict(summary, score=summary["score"] + 1)
for lines, why in [(closed[:-1] + [line("session_end", 4.0, summary=changed)], "differs from the recorded"),
                   (closed[:3] + closed[4:], "leaves the recorded game")]:
    p = play(lines)
    if p.returncode != 1 or why not in p.stderr:
        fail("a playback unlike its recording must say so (%s): %d %r" % (why, p.returncode, p.stderr))

# The window takes each input in a frame of its own, 0 s long, at its moment: a move, a press and a
# release of one moment are three such frames.
together = [line("input", 3.0, kind=k, x=300.0, y=400.0, dt=0.0) for k in ("move", "press", "release")]
p = play(start + [move] + together)
if p.returncode != 0 or json.loads(p.stdout) != json.loads(scripted.stdout):
    fail("inputs of one moment must play one after the other: %d %r" % (p.returncode, p.stderr))

# The playback steps the real-time clock to each frame; an entry due within the deadline slack past a
# fast-forward frame's end (here the opening's, at 0.5134) left game time a rounding ahead of it, so
# the input's moment is reached only within that rounding. Still the window's frame, not a damaged one.
t0 = 0.013398934866887098
p = play([line("session", seed=7, level=1), line("screen", width=648, height=1152),
          line("screen", t0, width=648, height=1152, dt=t0), line("input", t0, kind="move", x=324.0, y=576.0, dt=0.0),
          line("input", 2.3227831586264074, kind="move", x=417.0, y=877.0, dt=0.0)])
if p.returncode != 0:
    fail("a frame the clock reaches within a rounding must play: %d %r" % (p.returncode, p.stderr))

press = line("input", 1.0, kind="press", x=1.0, y=2.0, dt=0.25)
damaged = [
    ([], "empty"),
    ([line("state", state="PREPARING_LEVEL")], "a replay's log"),
    (start[:1], "no screen line"),
    (start + ['{"t":1,"ev":"input","kind":"press"'], "a cut line"),
    (start + [line("input", 1.0, kind="tap", x=1.0, y=2.0, dt=0.1)], "unknown kind"),
    (start + [line("input", 1.0, kind="press", dt=0.1)], "press without x and y"),
    (start + [line("input", 1.0, kind="move", x=1.0, y=2.0)], "no dt"),
    (start + [line("input", 1.0, kind="move", x=1.0, y=2.0, dt=2.0)], "dt longer than t"),
    (start + [press, line("input", 1.0, kind="move", x=3.0, y=4.0, dt=0.25)], "press sharing a frame"),
    (start + [press, line("input", 1.1, kind="move", x=3.0, y=4.0, dt=0.2)], "frames overlapping"),
    ([line("session", level=1)] + start[1:], "no seed"),
    (start + [line("session_end", 2.0), move], "a line after the end"),
    # A far time would play every deadline up to it (a hint line every few seconds of it).
    (start + [line("input", 604800.5, kind="move", x=1.0, y=2.0, dt=0.0)], "past a week"),
    # The JSON library recurses per level; this deep it would overflow the stack.
    (start + ['{"t":1,"ev":"session_end","summary":' + "[" * 100000 + "]" * 100000 + "}"], "nested deep"),
]
for lines, why in damaged:
    p = play(lines)
    if p.returncode != 2 or p.stderr.count("\n") != 1 or p.stdout:
        fail("%s: expected one error line and status 2, got %d %r" % (why, p.returncode, p.stderr))
for lines, why, at in [(damaged[-2][0], "a week", "line 3"), (damaged[-1][0], "nests deeper", "line 3")]:
    p = play(lines)
    if why not in p.stderr or at not in p.stderr:
        fail("the refusal must say why and name the line: %r" % p.stderr)

# A kill or a full disk mid-write leaves the last line without its end: the game up to it plays, and
# one warning names the line dropped.
path = os.path.join(tmp, "cut.jsonl")
with open(path, "w") as f:
    f.write("".join(l + "\n" for l in start + [move]) + '{"t":1,"ev":"input","kind":"pre')
p = subprocess.run([bin, "--assets", src, "replay", "--from-events", path], capture_output=True, text=True,
                   timeout=120)
if p.returncode != 0 or "line 4 is cut short" not in p.stderr or json.loads(p.stdout) != json.loads(scripted.stdout):
    fail("a log cut mid-line must play to its last whole line with a warning: %d %r" % (p.returncode, p.stderr))

# Read as a level file is: a FIFO is not waited on, a device not read without end.
fifo = os.path.join(tmp, "fifo")
os.mkfifo(fifo)
for source in (fifo, "/dev/zero"):
    p = subprocess.run([bin, "replay", "--from-events", source], capture_output=True, text=True, timeout=60)
    if p.returncode != 2 or p.stderr.count("\n") != 1 or "not a regular file" not in p.stderr:
        fail("%s: expected a refusal, got %d %r" % (source, p.returncode, p.stderr))
for args in (["--from-events", os.path.join(tmp, "missing.jsonl")],
             ["--from-events", os.path.join(tmp, "log.jsonl"), "--seed", "3"]):
    p = subprocess.run([bin, "replay", *args], capture_output=True, text=True)
    if p.returncode != 2 or p.stderr.count("\n") != 1:
        fail("%s: expected one error line and status 2, got %d %r" % (args, p.returncode, p.stderr))
print("from_events: ok")
PY
