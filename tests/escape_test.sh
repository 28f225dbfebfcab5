#!/usr/bin/env bash
# The back key pressed again and again at every kind of moment in the real window (the opening, idle
# play, the middle of a swap's cascade) never freezes the level: the board keeps taking swaps, and the
# game the window recorded plays back headlessly to the same events.
#   escape_test.sh path/to/crumble source-dir
# Reports skipped (exit 77) only when no display server can be started.
set -euo pipefail

crumble=${1:?usage: escape_test.sh path/to/crumble source-dir}
src=${2:?usage: escape_test.sh path/to/crumble source-dir}

work_prefix=escape
# shellcheck source=support/window_env.sh
source "$src/tests/support/window_env.sh"

"$crumble" --assets "$src" --level 1 --seed 11 --screenshot "$work/shot.png" --after 16 \
    --events "$work/events.jsonl" >"$work/game.log" 2>&1 &
game_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1 || true)
[ -n "$wid" ] || fail "the game window cannot be found"

python3 - "$crumble" "$src" "$work" "$wid" "$game_pid" <<'PY' || fail "the window could not be driven"
import json, os, random, re, subprocess, sys, time
crumble, src, work, wid, pid = sys.argv[1:6]
sys.path.insert(0, os.path.join(src, "tools", "levels"))
import make_golden as bot
log = os.path.join(work, "events.jsonl")
rng = random.Random(5)

def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)

def escapes(n):
    for _ in range(n):
        # While the window is still being mapped a key may miss it; the log counts the ones that landed.
        subprocess.run(["xdotool", "key", "--window", wid, "Escape"], stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.0, 0.12))

# From the opening on, before the board takes its first swap.
escapes(12)
ready = None
for _ in range(600):
    m = re.search(r"cell 0,0 at (-?\d+),(-?\d+) px, pitch (\d+) px", open(os.path.join(work, "game.log")).read())
    if m:
        ready = tuple(int(v) for v in m.groups())
        break
    time.sleep(0.1)
if not ready:
    sys.exit("the board was not ready within 60 s")
x0, y0, pitch = ready

def settings_shut():
    """The back key opens the settings on an idle board and closes them again; an odd number of
    presses (or one that came while the popup was on its way out) leaves them open: shut them."""
    for _ in range(10):
        time.sleep(0.7)
        last = None
        for line in open(log):
            if line.endswith("\n") and '"ev":"popup"' in line and '"SettingsPopup"' in line:
                last = json.loads(line)["open"]
        if not last:
            return
        subprocess.run(["xdotool", "key", "--window", wid, "Escape"], check=True)
    sys.exit("the settings do not close")

def board_at_rest():
    for _ in range(5):
        p = subprocess.run([crumble, "--assets", src, "replay", "--from-events", log],
                           capture_output=True, text=True, timeout=60)
        if p.returncode == 0:
            return json.loads(p.stdout)["board"]
        time.sleep(0.1)
    sys.exit("the log so far does not play back: " + p.stderr.strip())

# Each swap is followed by back keys while its pieces are still falling.
for _ in range(3):
    escapes(4)
    settings_shut()
    swaps = bot.candidates(board_at_rest())
    if not swaps:
        sys.exit("no swap makes a line")
    i, j, d = swaps[0].split(",")
    i, j = int(i), int(j)
    di, dj = (0, 1) if d == "right" else (1, 0)
    fx, fy = x0 + j * pitch, y0 + i * pitch
    xdo("mousemove", "--window", wid, fx, fy)
    xdo("mousedown", 1)
    for k in range(1, 5):
        xdo("mousemove", "--window", wid, fx + dj * pitch * k // 4, fy + di * pitch * k // 4)
        time.sleep(0.03)
    xdo("mouseup", 1)
    escapes(8)
    time.sleep(1.5)
    settings_shut()
PY

wait_for_game_exit 60

"$crumble" --assets "$src" replay --from-events "$work/events.jsonl" >"$work/played.json" 2>"$work/played.err" ||
    fail "the playback is not the window's game: $(tail -n 3 "$work/played.err")"

python3 - "$work" <<'PY' || fail "the level froze"
import json, os, sys
events = [json.loads(l) for l in open(os.path.join(sys.argv[1], "events.jsonl"))]
backs = [e for e in events if e["ev"] == "input" and e["kind"] == "back"]
kept = [e for e in events if e["ev"] == "swap" and e["result"] == "kept"]
if len(backs) < 30:
    sys.exit("only %d back keys reached the game" % len(backs))
if len(kept) != 3:
    sys.exit("3 swaps were made with back keys between them; %d were kept" % len(kept))
summary = events[-1]["summary"]
if summary["state"] != "WAITING_USER_SWAP" or summary["moves_left"] != 22:
    sys.exit("the board is not back to play: %s, %s moves" % (summary["state"], summary["moves_left"]))
print("ok: %d back keys, %d swaps kept, the board waits for the next swap" % (len(backs), len(kept)))
PY
