#!/usr/bin/env bash
# The popups of the play screen in the real window, driven with real X input: a level won in one move
# (target, level completed and win popups; the win's continue button) and one lost in one move (the
# lose popup's five more moves bought, then refused for lack of coins, the shop, skip, replay and
# map), and the settings opened and closed with the back key and with its buttons. Every game the
# window recorded plays back headlessly to the same events. Screenshots of the popups are kept in
# $CRUMBLE_POPUP_SHOTS when it is set.
#   popups_window_test.sh path/to/crumble source-dir
# Reports skipped (exit 77) only when no display server can be started.
set -euo pipefail

crumble=${1:?usage: popups_window_test.sh path/to/crumble source-dir}
src=${2:?usage: popups_window_test.sh path/to/crumble source-dir}

work_prefix=popups
# shellcheck source=support/window_env.sh
source "$src/tests/support/window_env.sh"
command -v import >/dev/null || fail "ImageMagick's import is needed for the screenshots (./setup.sh --window-tests)"

play() {
    local scenario=$1 level=$2 coins=$3
    rm -rf "$work/data" "$work/events.jsonl"
    mkdir -p "$work/data"
    "$crumble" progress --data-dir "$work/data" --set player_coin="$coins" >/dev/null ||
        fail "the coins could not be set"
    "$crumble" --assets "$src" --level "$src/tests/popups/$level" --seed 3 --data-dir "$work/data" \
        --events "$work/events.jsonl" >"$work/game.log" 2>&1 &
    game_pid=$!
    local wid
    wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] || fail "the game window cannot be found"
    local size
    size=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    # shellcheck disable=SC2086
    timeout 120 python3 "$src/tests/popups/drive.py" "$scenario" "$work" "$wid" $size ||
        fail "the $scenario popups could not be walked"
    # SDL turns the signal into a quit: the window closes its log as a player's closing would.
    kill -TERM "$game_pid"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    [ "$status" -eq 0 ] || fail "the game exited with status $status"
    "$crumble" --assets "$src" replay --from-events "$work/events.jsonl" --data-dir "$work/replay-data" \
        >"$work/played.json" 2>"$work/played.err" ||
        fail "the $scenario playback is not the window's game: $(tail -n 3 "$work/played.err")"
    rm -rf "$work/replay-data"
    cp "$work/events.jsonl" "$work/$scenario.jsonl"
}

mkdir -p "$work/replay-data"
play win win_in_one.json 0
grep -q "A touch speeds up the finish" "$work/game.log" || fail "the touch did not speed up the finish"
# The hurried finish is the finish nobody touched: the same events in the same order to the same score.
"$crumble" --assets "$src" replay --level "$src/tests/popups/win_in_one.json" --seed 3 --swap 2,2,right \
    --events "$work/unhurried.jsonl" >/dev/null 2>&1 || fail "the one-move win does not replay"
mkdir -p "$work/replay-data"
"$crumble" progress --data-dir "$work/replay-data" --set player_coin=100 >/dev/null
play lose lose_in_one.json 100

python3 - "$work" <<'PY' || fail "the popups did not follow the player"
import json, os, sys
work = sys.argv[1]
def load(name):
    return [json.loads(l) for l in open(os.path.join(work, name + ".jsonl"))]
def popups(evs):
    return [(e["name"], e["open"]) for e in evs if e["ev"] == "popup"]
win = load("win")
def game(evs):
    # The events of the first level, without times and the window's own lines.
    out = []
    for e in evs:
        if e["ev"] in ("session", "screen", "input", "session_end", "frame", "scene"):
            continue
        # The touch that hurries the finish is logged as a press the busy board refused when it comes
        # after the completed popup has gone: the player's touch, not a change of the game.
        if e["ev"] == "swap" and e.get("result") == "refused" and e.get("reason") == "busy":
            continue
        out.append(json.dumps({k: v for k, v in e.items() if k != "t"}, sort_keys=True))
        if e["ev"] == "level_end":
            break
    return out
hurried, unhurried = game(win), game(load("unhurried"))
if hurried != unhurried:
    at = next((k for k, (a, b) in enumerate(zip(hurried, unhurried)) if a != b), min(len(hurried), len(unhurried)))
    sys.exit("the hurried finish is not the finish nobody touched: at line %d %s against %s" % (
        at, hurried[at] if at < len(hurried) else "(end)", unhurried[at] if at < len(unhurried) else "(end)"))
ends = [e["result"] for e in win if e["ev"] == "level_end"]
if ends[:1] != ["win"]:
    sys.exit("the one-move level did not end in a win: %s" % ends)
seen = popups(win)
for name in ("TargetPopup", "CompletedPopup", "WinPopup", "SettingsPopup"):
    if (name, True) not in seen:
        sys.exit("no %s in the won game" % name)
def follow(evs):
    # Every close is of a popup that is open; a restart takes the open ones with the old scene.
    up = []
    for e in evs:
        if e["ev"] == "restart":
            up = []
        elif e["ev"] == "popup" and e["open"]:
            up.append(e["name"])
        elif e["ev"] == "popup":
            if e["name"] not in up:
                sys.exit("%s closed while not open (t=%s)" % (e["name"], e["t"]))
            up.remove(e["name"])
follow(win)
restarts = [e["button"] for e in win if e["ev"] == "restart"]
if restarts != ["continue", "replay", "map"]:
    sys.exit("the won game restarted by %s" % restarts)
lose = load("lose")
follow(lose)
ends = [e["result"] for e in lose if e["ev"] == "level_end"]
if ends[:1] != ["lose"]:
    sys.exit("the one-move level did not end in a loss: %s" % ends)
keeps = [e["result"] for e in lose if e["ev"] == "command" and e["kind"] == "keep_playing"]
if keeps != ["taken"]:
    sys.exit("five more moves: %s (one bought, then none without the coins)" % keeps)
restarts = [e["button"] for e in lose if e["ev"] == "restart"]
if restarts != ["replay", "replay", "map"]:
    sys.exit("the lost game restarted by %s" % restarts)
shop = popups(lose).count(("ShopPopupPlay", True))
if shop != 2:
    sys.exit("the shop opened %d times for too few coins (keep, skip)" % shop)
print("ok: won and lost, every popup button walked")
PY

if [ -n "${CRUMBLE_POPUP_SHOTS:-}" ]; then
    mkdir -p "$CRUMBLE_POPUP_SHOTS"
    cp "$work"/shots/*.png "$CRUMBLE_POPUP_SHOTS"/
fi
