#!/usr/bin/env bash
# The rewarded video in the real window with the demonstration ads: a booster without stock, a package
# the coins do not pay for, the shop's Watch button, the house ad's countdown and its close button pay
# 100 coins into the save once; the window's log names the provider and plays back to the same game.
#   demo_ads_window.sh path/to/crumble source-dir
set -euo pipefail
crumble=${1:?usage: demo_ads_window.sh path/to/crumble source-dir}
src=${2:?usage: demo_ads_window.sh path/to/crumble source-dir}
work_prefix=demo-ads
# shellcheck source=support/window_env.sh
source "$src/tests/support/window_env.sh"

# A level numbered past every booster's unlock, so the bar's first slot takes presses.
cp "$src/data/levels/5.json" "$work/25.json"
"$crumble" --assets "$src" --level "$work/25.json" --seed 3 --demo-ads --screenshot "$work/shot.png" --after 22 \
    --events "$work/events.jsonl" >"$work/game.log" 2>&1 &
game_pid=$!
for _ in $(seq 1 600); do
    grep -q "Board ready:" "$work/game.log" && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the board was ready"
    sleep 0.1
done
grep -q "Board ready:.*window 648x1152" "$work/game.log" || fail "the window is not the 648 x 1152 this test taps on"
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1 || true)
[ -n "$wid" ] || fail "the game window cannot be found"

# Places in the window's pixels: the canvas is 0.9 of the 720 x 1280 layout, popups at its centre.
click() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.05
    xdotool mouseup 1
    sleep "$3"
}
click 78 1021 1.5   # the single breaker: no stock, its purchase popup opens
click 324 594 1.5   # three for 100 coins: none, so the shop opens
click 324 657 7     # Watch: the house ad counts 5 s down, then shows its close button
click 567 225 1     # its close button
wait_for_game_exit 60

grep -q '"ev":"session".*"ads":"demo"' "$work/events.jsonl" || fail "the log does not name the demonstration ads"
coins=$("$crumble" --assets "$src" progress | python3 -c 'import json,sys; print(json.load(sys.stdin)["player_coin"])')
[ "$coins" = 100 ] || fail "the watched video paid $coins coins, not 100"
grep -q "Kivo+ HandleAdLoaded event received" "$work/game.log" || fail "no interstitial was loaded"
played=$("$crumble" --assets "$src" replay --from-events "$work/events.jsonl" 2>"$work/playback.err") ||
    fail "the log does not play back: $(cat "$work/playback.err")"
[ -n "$played" ] || fail "the playback printed no summary"
# A provider the game does not have is refused with its line, not played without it.
sed 's/"ads":"demo"/"ads":"real"/' "$work/events.jsonl" >"$work/other.jsonl"
status=0
"$crumble" --assets "$src" replay --from-events "$work/other.jsonl" >/dev/null 2>"$work/other.err" || status=$?
[ "$status" = 2 ] && grep -q "ads must be" "$work/other.err" || fail "an unknown ad provider was not refused: $status $(cat "$work/other.err")"
echo "ok: 100 coins for the video, and the log plays back"
