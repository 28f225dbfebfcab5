#!/usr/bin/env bash
# The real game window under a virtual X server: level 1 with a fixed seed must show the board, a
# mouse drag on a pair of cookies that makes a line must be played as a kept swap, input that reaches
# an idle window in one batch (a move and a click, a burst of clicks) must be taken at once, each
# event at its moment, and the game the window recorded (four drags with pauses between them, and
# the clicks) must play back headlessly to the same game events and the same board.
#   window_test.sh path/to/crumble source-dir
# Reports skipped (exit 77) only when no display server can be started.
set -euo pipefail

crumble=${1:?usage: window_test.sh path/to/crumble source-dir}
src=${2:?usage: window_test.sh path/to/crumble source-dir}
level=1
seed=7

work_prefix=window
# shellcheck source=support/window_env.sh
source "$src/tests/support/window_env.sh"
command -v identify >/dev/null || fail "ImageMagick's identify is needed to read the screenshot (./setup.sh --window-tests)"

# ---- the game: driven for a while, then a screenshot and a normal exit ----
"$crumble" --assets "$src" --level "$level" --seed "$seed" --screenshot "$work/shot.png" --after 26 \
    --events "$work/events.jsonl" >"$work/game.log" 2>&1 &
game_pid=$!

ready=""
for _ in $(seq 1 600); do
    ready=$(grep -m1 "Board ready:" "$work/game.log" || true)
    [ -n "$ready" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the board was ready"
    sleep 0.1
done
[ -n "$ready" ] || fail "the board was not ready within 60 s"
# "Board ready: cell 0,0 at X,Y px, pitch P px, window WxH"
read -r x0 y0 pitch wh <<<"$(sed -n 's/.*cell 0,0 at \([0-9-]*\),\([0-9-]*\) px, pitch \([0-9]*\) px, window [0-9]*x\([0-9]*\).*/\1 \2 \3 \4/p' <<<"$ready")"
[ -n "$wh" ] && [ "$pitch" -gt 0 ] || fail "cannot read the board placement from: $ready"

wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1 || true)
[ -n "$wid" ] || wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^crumble$' 2>/dev/null | head -n 1 || true)
[ -n "$wid" ] || fail "the game window cannot be found"

# Three drags (the window resized and restored during the first) and a tap-then-tap, each of a pair that makes a line on the board the game will have at rest (the log so
# far, played back), with pauses of different lengths after them: after 0.3 s the board is still
# busy with the last swap, the third waits until a hint has shown. Prints the first swap: "i j di dj".
first=$(python3 - "$crumble" "$src" "$work" "$wid" "$x0" "$y0" "$pitch" "$game_pid" "$wh" 2>&1 <<'PY'
import json, os, subprocess, sys, time
crumble, src, work, wid = sys.argv[1:5]
x0, y0, pitch, pid, wh = (int(v) for v in sys.argv[5:10])
sys.path.insert(0, os.path.join(src, "tools", "levels"))
import make_golden as bot

log = os.path.join(work, "events.jsonl")

def board_at_rest():
    for _ in range(5):
        p = subprocess.run([crumble, "--assets", src, "replay", "--from-events", log],
                           capture_output=True, text=True, timeout=60)
        if p.returncode == 0:
            return json.loads(p.stdout)["board"]
        time.sleep(0.1)  # the game may be writing a line
    sys.exit("the log so far does not play back: " + p.stderr.strip())

def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)

# The press lands near the cell's corner away from the board's middle, as a player's finger may: a
# playback whose pixels map to the board even slightly differently then picks another cell.
def drag(swap, rows, cols):
    i, j, d = swap.split(",")
    i, j = int(i), int(j)
    di, dj = (0, 1) if d == "right" else (1, 0)
    near = pitch * 2 // 5
    fx = x0 + j * pitch + (near if 2 * j >= cols - 1 else -near)
    fy = y0 + i * pitch + (near if 2 * i >= rows - 1 else -near)
    xdo("mousemove", "--window", wid, fx, fy)
    time.sleep(0.1)
    xdo("mousedown", 1)
    time.sleep(0.1)
    for k in range(1, 5):
        xdo("mousemove", "--window", wid, fx + dj * pitch * k // 4, fy + di * pitch * k // 4)
        time.sleep(0.05)
    xdo("mouseup", 1)
    return (i, j, di, dj)

# Tap-then-tap: a click on the piece, then a click on its neighbour, without dragging.
def tap(swap, rows, cols):
    i, j, d = swap.split(",")
    i, j = int(i), int(j)
    di, dj = (0, 1) if d == "right" else (1, 0)
    for ci, cj in ((i, j), (i + di, j + dj)):
        xdo("mousemove", "--window", wid, x0 + cj * pitch, y0 + ci * pitch)
        time.sleep(0.1)
        xdo("mousedown", 1)
        time.sleep(0.05)
        xdo("mouseup", 1)
        time.sleep(0.2)
    return (i, j, di, dj)

def log_lines():
    with open(log) as f:
        return f.read().splitlines()

# Until the log shows a hint after its first `since` lines: the game's own time, not the wall clock's,
# which a loaded machine turns into less game time.
def wait_for_hint(since):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if any('"ev":"hint"' in l for l in log_lines()[since:]):
            return
        time.sleep(0.1)
    sys.exit("no hint showed within 60 s after the third drag")

made = []
board = board_at_rest()
for pause in (0.3, 2.0, "hint", None):
    swaps = bot.candidates(board)
    if not swaps:
        sys.exit("no swap makes a line on the board after the drags %s" % made)
    try:
        os.kill(pid, 0)
    except OSError:
        sys.exit("the game ended after %d of 4 drags (a slow machine?)" % len(made))
    if pause is None:
        made.append(tap(swaps[0], len(board), len(board[0])))
        break
    since = len(log_lines())
    made.append(drag(swaps[0], len(board), len(board[0])))
    dragged = time.monotonic()
    if pause == 0.3:
        # New window sizes while the swap's pieces still move, and back: the log stays in time order
        # and the playback changes the size at the same moments.
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                                  text=True, check=True).stdout
        size = dict(l.split("=") for l in geometry.split() if "=" in l)
        for k in range(30):  # frames with due events in them are a few of the cascade's
            xdo("windowsize", wid, int(size["WIDTH"]) - 40 - 4 * k, int(size["HEIGHT"]) - 60)
            time.sleep(0.03)
        xdo("windowsize", wid, size["WIDTH"], size["HEIGHT"])
    time.sleep(0.05)  # the release reaches the game
    board = board_at_rest()
    if pause == "hint":
        wait_for_hint(since)
    else:
        time.sleep(max(0.0, pause - (time.monotonic() - dragged)))
open(os.path.join(work, "tap.txt"), "w").write("%d %d %d %d" % made[-1])

# Clicks on the background below the board once the window idles (its frames 0.1 s apart): a move and
# a click sent together, three times at new places, then a burst of clicks. Written down: each
# place (window pixels) and how long the burst took to send.
time.sleep(2.0)  # the tap's swap resolves; the hint is seconds away
bottom = y0 - pitch // 2 + len(board) * pitch
cy = (bottom + wh) // 2
places = []
for k in range(3):
    cx = x0 + (len(board[0]) // 2) * pitch + 15 * k
    xdo("mousemove", "--window", wid, cx, cy, "click", 1)
    places.append((cx, cy))
    time.sleep(0.5)
sent = time.monotonic()
xdo("click", "--repeat", 40, "--delay", 1, 1)
burst = time.monotonic() - sent
json.dump({"places": places, "burst": 40, "burst_seconds": burst, "height": wh},
          open(os.path.join(work, "clicks.json"), "w"))
print(*made[0])
PY
) || fail "the drags could not be made: $first"
read -r si sj sdi sdj <<<"$first"

wait_for_game_exit 90

# ---- the game again, from its log: the same game events and the same board at the end ----
"$crumble" --assets "$src" replay --from-events "$work/events.jsonl" --events "$work/played.jsonl" \
    >"$work/played.json" 2>"$work/played.err" || fail "the playback failed: $(tail -n 3 "$work/played.err")"
# Prints "rows columns kept-swaps hints".
played=$(python3 - "$work" 2>&1 <<'PY'
import json, os, sys
work = sys.argv[1]
lines = open(os.path.join(work, "events.jsonl")).read().splitlines()
events = [json.loads(l) for l in lines]
if [e["ev"] for e in events[:2]] != ["session", "screen"] or events[-1]["ev"] != "session_end":
    sys.exit("the log must open with session and screen lines and close with session_end")
recorded = [l for l, e in zip(lines, events) if e["ev"] not in ("session", "screen", "input", "frame", "session_end")]
played = open(os.path.join(work, "played.jsonl")).read().splitlines()
for k, (a, b) in enumerate(zip(recorded, played)):
    if a != b:
        sys.exit("game event %d differs: window %s, playback %s" % (k, a, b))
if len(recorded) != len(played):
    sys.exit("the window logged %d game events, the playback %d" % (len(recorded), len(played)))
window = events[-1]["summary"]
summary = json.load(open(os.path.join(work, "played.json")))
if summary != window:
    sys.exit("the boards differ at the end: window %s, playback %s" % (window, summary))
inputs = [e for e in events if e["ev"] == "input"]
presses = [e for e in inputs if e["kind"] == "press"]
kept = [e for e in events if e["ev"] == "swap" and e["result"] == "kept"]
hints = [e for e in events if e["ev"] == "hint"]
clicks = json.load(open(os.path.join(work, "clicks.json")))
if len(presses) != 5 + len(clicks["places"]) + clicks["burst"] or len(kept) < 2 or not hints:
    sys.exit("expected %d presses (3 drags, a tap and a tap, the clicks), 2 or more kept swaps and a hint; "
             "got %d, %d, %d" % (5 + len(clicks["places"]) + clicks["burst"], len(presses), len(kept), len(hints)))
# Each input is taken in a frame of its own at its moment.
if any(e["dt"] != 0 for e in inputs):
    sys.exit("input taken in a frame with a length: %s" % [e for e in inputs if e["dt"] != 0][:3])
# A move and a click that reach the idle window together are taken together, at their moments: not
# an idle frame (0.1 s) apart.
at = lambda e: (round(e["x"]), round(clicks["height"] - e["y"]))
for place in clicks["places"]:
    k = next((k for k, e in enumerate(inputs) if e["kind"] == "move" and at(e) == tuple(place)), None)
    if k is None or k + 2 >= len(inputs) or [e["kind"] for e in inputs[k:k + 3]] != ["move", "press", "release"]:
        sys.exit("the move and click at %s are not a move, a press and a release in the log" % (place,))
    move, press, release = inputs[k:k + 3]
    if press["t"] - move["t"] > 0.04 or release["t"] - press["t"] > 0.04:
        sys.exit("a move and a click sent together were taken %.3f s and %.3f s apart"
                 % (press["t"] - move["t"], release["t"] - press["t"]))
# The burst: every click taken, within the time it took to send them and a frame or two.
burst = inputs[-2 * clicks["burst"]:]
if [e["kind"] for e in burst] != ["press", "release"] * clicks["burst"]:
    sys.exit("the burst of %d clicks is not the log's last input" % clicks["burst"])
span = burst[-1]["t"] - burst[0]["t"]
if span > clicks["burst_seconds"] + 0.05:
    sys.exit("a burst of %d clicks sent in %.2f s was taken over %.2f s of game time"
             % (clicks["burst"], clicks["burst_seconds"], span))
# The last action was tap-then-tap on a pair that makes a line: played as a kept swap.
last = [e for e in events if e["ev"] == "swap"][-1]
ti, tj, tdi, tdj = (int(v) for v in open(os.path.join(work, "tap.txt")).read().split())
if last["result"] != "kept" or last["from"] != [ti, tj] or last["to"] != [ti + tdi, tj + tdj]:
    sys.exit("the tap-then-tap on %d,%d and its neighbour was not the last kept swap: %s" % (ti, tj, last))
print(summary["rows"], summary["columns"], len(kept), len(hints))
PY
) || fail "the playback is not the window's game: $played"
read -r rows cols kept hints <<<"$played"
# The window's log alone rebuilds the board it closed on, its lines in time order.
/usr/bin/python3 "$src/tools/levels/rebuild_log.py" "$work/events.jsonl" >/dev/null 2>"$work/rebuild.err" ||
    fail "the window's log does not rebuild its board: $(cat "$work/rebuild.err")"

# ---- the picture: a board is many colours, a blank or failed frame one or two ----
[ -s "$work/shot.png" ] || fail "no screenshot was written"
read -r w h <<<"$(identify -format '%w %h' "$work/shot.png")"
[ "$w" -gt 100 ] && [ "$h" -gt 100 ] || fail "screenshot is ${w}x${h}"
# The board's own rectangle, from the reported placement.
bx=$((x0 - pitch / 2)); by=$((y0 - pitch / 2)); bw=$((cols * pitch)); bh=$((rows * pitch))
board_colours=$(identify -format '%k' "$work/shot.png[${bw}x${bh}+${bx}+${by}]")
[ "$board_colours" -ge 500 ] || fail "the board area of the screenshot has only $board_colours colours"
# The cookies: a red heart, a blue drop ... the top-left cell must not look like the cell's bare tile.
cell_colours=$(identify -format '%k' "$work/shot.png[$((pitch / 2))x$((pitch / 2))+$((x0 - pitch / 4))+$((y0 - pitch / 4))]")
[ "$cell_colours" -ge 40 ] || fail "the top-left cell shows only $cell_colours colours (no piece drawn?)"

# ---- the swap: played by the board and kept ----
grep -q '"ev":"swap"' "$work/events.jsonl" || fail "no swap event; the drag from ($si,$sj) was not played"
expected="\"from\":\\[$si,$sj\\],\"to\":\\[$((si + sdi)),$((sj + sdj))\\],\"result\":\"kept\""
grep -Eq "$expected" "$work/events.jsonl" ||
    fail "no kept swap ($si,$sj)->($((si + sdi)),$((sj + sdj))); got: $(grep '"ev":"swap"' "$work/events.jsonl")"

echo "ok: board drawn (${w}x${h}, $board_colours colours on the board), swap ($si,$sj)->($((si + sdi)),$((sj + sdj))) kept;" \
    "$kept swaps kept and $hints hints in 4 drags, clicks taken at once, played back to the same events and board"
