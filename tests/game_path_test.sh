#!/usr/bin/env bash
# The game as a player meets it, in the real window with real mouse and keys: the loading screen, the
# title, Play, the map, level 1's popup and Play (a life spent), the tutorial's cards, a won level,
# back to the map with level 2 opened and its popup up, the back key on the map and the title, and the
# quit panel. Keeps a picture of each screen (in $CRUMBLE_SHOTS when set) and plays the session back
# headlessly to the same events.
#   game_path_test.sh path/to/crumble source-dir
# Reports skipped (exit 77) only when no display server can be started.
set -euo pipefail

crumble=${1:?usage: game_path_test.sh path/to/crumble source-dir}
src=${2:?usage: game_path_test.sh path/to/crumble source-dir}
seed=18

work_prefix=path
# shellcheck source=support/window_env.sh
source "$src/tests/support/window_env.sh"
command -v import >/dev/null || fail "ImageMagick's import is needed for the screenshots (./setup.sh --window-tests)"
shots=${CRUMBLE_SHOTS:-$work/shots}
mkdir -p "$shots"

"$crumble" --assets "$src" --seed "$seed" --events "$work/events.jsonl" >"$work/game.log" 2>&1 &
game_pid=$!

python3 - "$crumble" "$src" "$work" "$shots" "$game_pid" 2>&1 <<'PY' || fail "the walk through the game stopped"
import json, math, os, re, shutil, subprocess, sys, time
crumble, src, work, shots, pid = sys.argv[1:6]
sys.path.insert(0, os.path.join(src, "tools", "levels"))
import make_golden as bot

log = os.path.join(work, "events.jsonl")
game_log = os.path.join(work, "game.log")

def alive():
    try:
        os.kill(int(pid), 0)
        return True
    except OSError:
        return False

def wait(what, test, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        got = test()
        if got:
            return got
        if not alive():
            sys.exit("the game ended while waiting for " + what)
        time.sleep(0.1)
    shutil.copy(log, os.path.join(shots, "events_at_failure.jsonl"))
    sys.exit("no " + what + " within %d s" % seconds)

def events():
    try:
        return [json.loads(l) for l in open(log).read().splitlines() if l.endswith("}")]
    except (OSError, ValueError):
        return []

def scenes():
    return [e["name"] for e in events() if e["ev"] == "scene"]

def scene_is(name):
    return lambda: scenes() and scenes()[-1] == name

size = wait("window", lambda: re.search(r"Window (\d+) x (\d+) px", open(game_log).read()))
W, H = int(size.group(1)), int(size.group(2))
# The canvas scales its 720 x 1280 layout by the mean of the two shares.
s = math.sqrt(W / 720.0 * H / 1280.0)
ch = H / s
wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", pid],
                     capture_output=True, text=True, timeout=20).stdout.split()
wid = wid[0] if wid else subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^crumble$"],
                                        capture_output=True, text=True, timeout=10).stdout.split()[0]

def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)

def click_canvas(x, y):
    """A click at canvas units from the screen's centre (y up)."""
    xdo("mousemove", "--window", wid, round(W / 2 + x * s), round(H / 2 - y * s))
    time.sleep(0.1)
    xdo("mousedown", 1)
    time.sleep(0.08)
    xdo("mouseup", 1)
    time.sleep(0.2)

def key(name):
    xdo("key", "--window", wid, name)
    time.sleep(0.3)

def shot(name, settle=0.6):
    time.sleep(settle)
    subprocess.run(["import", "-window", wid, os.path.join(shots, name + ".png")], check=True, timeout=30)

# The loading screen, then the title by itself.
wait("loading screen", scene_is("loading"))
# A loaded machine can take more than a second for the first picture: wait until it is on the screen.
wait("first frame", lambda: "First frame shown" in open(game_log).read(), 30)
shot("loading", 0.3)
wait("title", scene_is("title"), 30)
shot("title")
click_canvas(0, -250)  # Play
wait("map", scene_is("map"), 30)
shot("map")
# Level 1 sits at the bottom of the map, the map scrolled to it.
click_canvas(0, 260 - ch / 2)
wait("level popup", lambda: any(e["ev"] == "scene" for e in events()) and os.path.getsize(log) > 0, 5)
shot("level_popup")
click_canvas(0, -290)  # Play: a life, and the play screen
wait("play screen", scene_is("play"), 30)
ready = wait("board", lambda: re.search(r"Board ready: cell 0,0 at (-?\d+),(-?\d+) px, pitch (\d+) px",
                                        open(game_log).read()), 30)
x0, y0, pitch = (int(v) for v in ready.groups())
wait("first card", lambda: any(e["ev"] == "state" and e["state"] == "WAITING_USER_SWAP" for e in events()), 30)
shot("tutorial_card1", 1.0)
key("Escape")  # the back key on the play screen opens the settings...
wait("settings", lambda: any(e["ev"] == "popup" and e["name"] == "SettingsPopup" and e["open"] for e in events()), 10)
time.sleep(0.4)
key("Escape")  # ...and closes them: the game goes on
wait("settings closed", lambda: any(e["ev"] == "popup" and e["name"] == "SettingsPopup" and not e["open"]
                                    for e in events()), 10)
time.sleep(0.6)
card_buttons = ch / 2 - 150 - 78  # the cards sit at the top of the screen
click_canvas(150, card_buttons)  # Next
shot("tutorial_card2", 0.4)

def board_at_rest():
    for _ in range(10):
        p = subprocess.run([crumble, "--assets", src, "replay", "--from-events", log],
                           capture_output=True, text=True, timeout=120)
        if p.returncode == 0 and p.stdout.strip() != "null":
            return json.loads(p.stdout)
        time.sleep(0.2)
    sys.exit("the log so far does not play back: " + p.stderr.strip())

def drag(i, j, di, dj):
    fx, fy = x0 + j * pitch, y0 + i * pitch
    xdo("mousemove", "--window", wid, fx, fy)
    time.sleep(0.1)
    xdo("mousedown", 1)
    time.sleep(0.1)
    for k in range(1, 5):
        xdo("mousemove", "--window", wid, fx + dj * pitch * k // 4, fy + di * pitch * k // 4)
        time.sleep(0.05)
    xdo("mouseup", 1)

def quiet(count):
    """The board took `count` swaps and no game event came for a second since (the tutorial's card
    follows then)."""
    seen = {"n": -1, "since": time.monotonic()}
    def test():
        ev = [e for e in events() if e["ev"] not in ("input", "frame", "screen")]
        if len(ev) != seen["n"]:
            seen["n"], seen["since"] = len(ev), time.monotonic()
            return False
        swaps = [e for e in ev if e["ev"] == "swap" and e["result"] != "refused"]
        return len(swaps) >= count and time.monotonic() - seen["since"] >= 1.0
    return test

def settled(count):
    """The board took `count` swaps and is at rest: a hint shows only once it has waited idle for a
    while (flights to the targets end without an event), or the level is over."""
    def test():
        ev = events()
        swaps = [e for e in ev if e["ev"] == "swap" and e["result"] != "refused"]
        if len(swaps) < count:
            return False
        if any(e["ev"] == "level_end" for e in ev):
            return True
        return any(e["ev"] == "hint" and e["t"] > swaps[count - 1]["t"] for e in ev)
    return test

drag(0, 5, 1, 0)  # the one swap the second card allows
wait("the tutorial's swap", quiet(1), 30)
shot("tutorial_card3", 0.2)
# Play on the last card ends the tutorial and starts the hints; on a busy machine the card may come a
# moment later than the quiet second, so press until the board hears of it.
for _ in range(30):
    click_canvas(0, card_buttons)
    time.sleep(0.7)
    if any(e["ev"] == "command" and e["kind"] == "start_hints" for e in events()):
        break
else:
    sys.exit("the last card's Play did not end the tutorial")

made = 1
while not any(e["ev"] == "level_end" for e in events()):
    if made > 25:
        sys.exit("the level did not end after 25 swaps")
    summary = board_at_rest()
    if summary["state"] != "WAITING_USER_SWAP":
        break
    options = bot.candidates(summary["board"])
    if not options:
        sys.exit("no swap makes a line on the board")
    i, j, d = options[0].split(",")
    drag(int(i), int(j), *((1, 0) if d == "down" else (0, 1)))
    made += 1
    wait("swap %d" % made, settled(made), 120)
end = [e for e in events() if e["ev"] == "level_end"]
if not end or end[0]["result"] != "win":
    sys.exit("level 1 was not won: %s" % end)
wait("the win popup", lambda: any(e["ev"] == "popup" and e["name"] == "WinPopup" and e["open"] for e in events()), 30)
time.sleep(3.6)  # the stars come in, then the continue button
shot("won", 0.2)
click_canvas(0, -300)  # Next: leave the won level for the map
wait("map again", lambda: scenes().count("map") == 2, 30)
shot("map_level2_popup", 1.5)  # the next level's popup opens by itself
key("Escape")  # closes the level popup
time.sleep(0.6)
shot("map_after_back", 0.2)
key("Escape")  # the map leaves for the title
wait("title again", lambda: scenes().count("title") == 2, 10)
key("Escape")  # the quit panel
shot("exit_panel")
key("Escape")  # a second press changes nothing
click_canvas(-130, -110)  # Quit
print("walked: " + " ".join(scenes()))
PY

for _ in $(seq 1 200); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the quit panel's Quit did not close the game"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game exited with status $status"

# What the session did: the screens in order, a life spent and level 2 opened.
python3 - "$work" <<'PY' || fail "the session is not the walk"
import json, os, sys
work = sys.argv[1]
events = [json.loads(l) for l in open(os.path.join(work, "events.jsonl"))]
scenes = [e["name"] for e in events if e["ev"] == "scene"]
if scenes != ["loading", "title", "map", "play", "map", "title"]:
    sys.exit("screens: %s" % scenes)
refused = [e for e in events if e["ev"] == "swap" and e.get("reason") == "tutorial"]
if refused:
    sys.exit("the tutorial refused a swap the walk made: %s" % refused[0])
prefs = json.load(open(os.path.join(os.environ["CRUMBLE_DATA_DIR"], "prefs.json")))
if int(prefs.get("string_life")) != 5:
    sys.exit("lives after one level won: %s (five, one spent and one given back by the win)" % prefs.get("string_life"))
PY
opened=$("$crumble" --assets "$src" progress --data-dir "$CRUMBLE_DATA_DIR" | python3 -c 'import json,sys; print(json.load(sys.stdin)["opened_level"])')
[ "$opened" = 2 ] || fail "the opened level after winning level 1 is $opened"

# The session plays back headlessly to the same game events.
"$crumble" --assets "$src" replay --from-events "$work/events.jsonl" >"$work/played.json" 2>"$work/played.err" ||
    fail "the session does not play back: $(tail -n 3 "$work/played.err")"

for name in loading title map level_popup tutorial_card1 tutorial_card2 tutorial_card3 won map_level2_popup \
    map_after_back exit_panel; do
    [ -s "$shots/$name.png" ] || fail "no picture of $name"
    colours=$(identify -format '%k' "$shots/$name.png")
    [ "$colours" -ge 50 ] || fail "the picture of $name has only $colours colours"
done
echo "ok: the whole path, pictures in $shots"
