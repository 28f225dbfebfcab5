#!/usr/bin/env bash
# The real game window under a virtual X server: level 1 with a fixed seed must show the board, and
# a mouse drag on a pair of cookies that makes a line must be played as a kept swap.
#   window_test.sh path/to/crumble source-dir
# Skips (exit 0, "skipped: ...") only when no display server can be started.
set -euo pipefail

crumble=${1:?usage: window_test.sh path/to/crumble source-dir}
src=${2:?usage: window_test.sh path/to/crumble source-dir}
level=1
seed=7

work=$(mktemp -d "${TMPDIR:-/tmp}/crumble-window-test.XXXXXX")
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$work/game.log" ]; then
        echo "--- game log ---" >&2
        tail -n 40 "$work/game.log" >&2
    fi
    exit 1
}

# Never touch the user's profile or sprite cache; no sound device is needed.
export CRUMBLE_DATA_DIR="$work/data"
export XDG_CACHE_HOME="$work/cache"
export SDL_AUDIODRIVER=dummy
# X11 and D-Bus keep a few allocations that SDL never hands back at exit; the leak checker would
# report them as ours. Leaks of our own code are caught by the headless test programs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# ---- a display server: our own Xvfb, else the one we were given ----
start_xvfb() {
    command -v Xvfb >/dev/null || return 1
    local n
    for n in $(seq 91 120); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 720x1280x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 50); do
            if [ -e "/tmp/.X11-unix/X$n" ]; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    return 1
}
if ! start_xvfb; then
    if [ -z "${DISPLAY:-}" ]; then
        echo "skipped: no display server could be started (Xvfb missing or failing, no DISPLAY)"
        exit 0
    fi
fi

command -v xdotool >/dev/null || fail "xdotool is needed to drive the window (./setup.sh --window-tests)"
command -v identify >/dev/null || fail "ImageMagick's identify is needed to read the screenshot (./setup.sh --window-tests)"

# ---- the board the seed gives, from the headless replay of the same level ----
board_json=$("$crumble" --assets "$src" replay --level "$level" --seed "$seed" 2>"$work/replay.log") ||
    fail "replay of level $level did not run: $(tail -n 5 "$work/replay.log")"
rows=$(sed -n 's/.*"rows":\([0-9]*\).*/\1/p' <<<"$board_json")
cols=$(sed -n 's/.*"columns":\([0-9]*\).*/\1/p' <<<"$board_json")
cells=$(sed -n 's/.*"board":\[\(.*\)\]}.*/\1/p' <<<"$board_json" | tr -d '[]')
[ -n "$rows" ] && [ -n "$cols" ] && [ -n "$cells" ] || fail "replay printed no board: $board_json"

# A swap of two neighbouring plain cookies (type values 3, 7, ... 23) after which one of them stands
# in a line of three of its colour: "i j di dj".
swap=$(awk -v R="$rows" -v C="$cols" -v cells="$cells" '
    function plain(v) { return v >= 3 && v <= 23 && (v + 1) % 4 == 0 }
    function at(i, j) { return (i < 0 || j < 0 || i >= R || j >= C) ? -1 : g[i * C + j] }
    function line(i, j,   v, n, k) {
        v = at(i, j)
        n = 1; for (k = 1; at(i, j - k) == v; k++) n++; for (k = 1; at(i, j + k) == v; k++) n++
        if (n >= 3) return 1
        n = 1; for (k = 1; at(i - k, j) == v; k++) n++; for (k = 1; at(i + k, j) == v; k++) n++
        return n >= 3
    }
    BEGIN {
        split(cells, f, ","); for (k = 1; k <= R * C; k++) g[k - 1] = f[k] + 0
        for (i = 0; i < R; i++) for (j = 0; j < C; j++) for (d = 0; d < 2; d++) {
            di = d; dj = 1 - d; a = at(i, j); b = at(i + di, j + dj)
            if (!plain(a) || !plain(b) || a == b) continue
            g[i * C + j] = b; g[(i + di) * C + j + dj] = a
            ok = line(i, j) || line(i + di, j + dj)
            g[i * C + j] = a; g[(i + di) * C + j + dj] = b
            if (ok) { print i, j, di, dj; exit }
        }
    }')
[ -n "$swap" ] || fail "no matching swap on the board of level $level seed $seed: $cells"
read -r si sj sdi sdj <<<"$swap"

# ---- the game: long enough to be driven, then a screenshot and a normal exit ----
"$crumble" --assets "$src" --level "$level" --seed "$seed" --screenshot "$work/shot.png" --after 10 \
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
read -r x0 y0 pitch <<<"$(sed -n 's/.*cell 0,0 at \([0-9-]*\),\([0-9-]*\) px, pitch \([0-9]*\) px.*/\1 \2 \3/p' <<<"$ready")"
[ -n "$pitch" ] && [ "$pitch" -gt 0 ] || fail "cannot read the board placement from: $ready"

wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1 || true)
[ -n "$wid" ] || wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^crumble$' 2>/dev/null | head -n 1 || true)
[ -n "$wid" ] || fail "the game window cannot be found"

fx=$((x0 + sj * pitch)); fy=$((y0 + si * pitch))
tx=$((fx + sdj * pitch)); ty=$((fy + sdi * pitch))
xdotool mousemove --window "$wid" "$fx" "$fy"
sleep 0.3
xdotool mousedown 1
sleep 0.2
for k in 1 2 3 4; do
    xdotool mousemove --window "$wid" $((fx + (tx - fx) * k / 4)) $((fy + (ty - fy) * k / 4))
    sleep 0.1
done
xdotool mouseup 1

# The game writes its screenshot and exits by itself; a game that hangs is a failure, not a stuck test.
for _ in $(seq 1 900); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not exit after its screenshot time"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game exited with status $status"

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

echo "ok: board drawn (${w}x${h}, $board_colours colours on the board), swap ($si,$sj)->($((si + sdi)),$((sj + sdj))) kept"
