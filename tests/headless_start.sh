#!/usr/bin/env bash
# The headless commands start without the window's libraries: replays (scripted and of a window's log),
# checks, --help and --version map no library but the C and C++ runtimes (and the sanitizers' in such
# a build), never SDL, its image, font and sound libraries, librsvg or libcurl, not even later through
# dlopen: the dynamic loader's own trace says what was mapped. The window still opens, from the build
# tree and from an install, and a missing or broken window program is one clear line (tests/layers.sh
# holds the headless program's files off the window's side). A build without SDL (CRUMBLE_SDL=OFF)
# has no window to start: there the window says so, and the rest is checked the same way.
set -euo pipefail
bin=$1
src=$2
build=$(dirname "$bin")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CRUMBLE_DATA_DIR="$tmp/data" XDG_CACHE_HOME="$tmp/cache" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
fails=0
window=yes
grep -q '^CRUMBLE_SDL:BOOL=OFF' "$build/CMakeCache.txt" 2>/dev/null && window=no
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# traced NAME PROGRAM ARGS...: runs PROGRAM under the loader's trace (followed through exec); its
# status goes to $tmp/NAME.rc and the names of the shared objects it mapped, one a line, to
# $tmp/NAME.libs.
traced() {
    local name=$1
    shift
    rm -rf "$tmp/ld" && mkdir "$tmp/ld"
    local rc=0
    LD_DEBUG=files LD_DEBUG_OUTPUT="$tmp/ld/trace" timeout 120 "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" || rc=$?
    echo "$rc" >"$tmp/$name.rc"
    { cat "$tmp/ld"/trace.* 2>/dev/null || true; } | sed -n 's/.*file=\([^ ]*\) \[[0-9]*\];  generating link map.*/\1/p' |
        sed 's|.*/||' | sort -u >"$tmp/$name.libs"
}

# The runtimes a headless run may map: C, C++, maths, unwinding, and the sanitizers' where built in.
allowed='^(libc|libm|libstdc\+\+|libgcc_s|libpthread|libdl|librt|libasan|libubsan|liblsan)\.so'

if [ "$window" = yes ]; then
    # The window first: a screenshot through crumble, which hands over to the window program. It maps
    # SDL (so the trace sees what a headless run must not map) and records a game to play back below.
    traced window "$bin" --level 2 --seed 9 --screenshot "$tmp/shot.png" --after 0.3 --events "$tmp/window.events"
    if [ "$(cat "$tmp/window.rc")" -ne 0 ] || ! head -c 4 "$tmp/shot.png" 2>/dev/null | od -An -tx1 | grep -q "89 50 4e 47"; then
        fail "the window did not start and write its screenshot: status $(cat "$tmp/window.rc")"
        cat "$tmp/window.err"
    fi
    for lib in libSDL2-2.0.so libSDL2_image librsvg-2.so; do
        grep -q "^$lib" "$tmp/window.libs" || fail "the window's trace does not show $lib (is the trace read right?)"
    done
else
    rc=0
    timeout 60 "$bin" --level 1 --seed 1 >/dev/null 2>"$tmp/nowindow.err" || rc=$?
    [ "$rc" -eq 2 ] && grep -q 'this build of crumble has no game window (built without SDL2)' "$tmp/nowindow.err" ||
        { fail "a build without SDL: status $rc, stderr:"; cat "$tmp/nowindow.err"; }
fi

read -ra golden <"$src/tests/golden/level1_seed42.args"
cp "$src/data/levels/4.json" "$tmp/4.json"
# The shipped levels.
mkdir "$tmp/levels"
cp "$src"/data/levels/[0-9]*.json "$tmp/levels/"
# name | arguments (split at blanks)
cases=(
    "replay|replay ${golden[*]}"
    "replay_events|replay --level 3 --seed 5 --swap 1,1,down --events $tmp/replay.events"
    "check_folder|check $tmp/levels"
    "check_file|check $tmp/4.json"
    "help|--help"
    "replay_help|replay --help"
    "version|--version"
)
[ "$window" = yes ] && cases+=("from_events|replay --from-events $tmp/window.events")
for c in "${cases[@]}"; do
    name=${c%%|*}
    read -ra args <<<"${c#*|}"
    traced "$name" "$bin" "${args[@]}"
    if [ "$(cat "$tmp/$name.rc")" -ne 0 ]; then
        fail "crumble ${args[*]}: status $(cat "$tmp/$name.rc")"
        cat "$tmp/$name.err"
        continue
    fi
    grep -q '^libc\.so' "$tmp/$name.libs" || { fail "crumble ${args[*]}: no trace of the loader"; continue; }
    extra=$(grep -Ev "$allowed" "$tmp/$name.libs" || true)
    [ -z "$extra" ] || fail "crumble ${args[*]} mapped libraries a headless run does not need:" $extra
done
# The playback is the window's game, not merely a run that loads little.
[ "$window" = no ] || grep -q '"level":2,"seed":9' "$tmp/from_events.out" ||
    fail "the window's game did not play back: $(cat "$tmp/from_events.out")"

if [ "$window" = yes ]; then
    # A program without its window part: the headless commands work, the window is one line and
    # status 1, whether the window program is missing or cannot be run.
    mkdir "$tmp/lone"
    cp "$bin" "$tmp/lone/crumble"
    timeout 60 "$tmp/lone/crumble" replay --level 1 --seed 1 >/dev/null 2>"$tmp/lone.err" ||
        fail "a lone crumble cannot replay: $(cat "$tmp/lone.err")"
    for broken in missing not_executable; do
        [ "$broken" = not_executable ] && echo 'not a program' >"$tmp/lone/crumble-window"
        rc=0
        timeout 60 "$tmp/lone/crumble" --level 1 --seed 1 --screenshot "$tmp/lone.png" --after 0 >/dev/null \
            2>"$tmp/lone.err" || rc=$?
        case $broken in
            missing) want='this build of crumble has no game window: .*crumble-window and .*crumble-window are missing' ;;
            not_executable) want="cannot start the game window $tmp/lone/crumble-window: Permission denied" ;;
        esac
        if [ "$rc" -ne 1 ] || [ "$(wc -l <"$tmp/lone.err")" -ne 1 ] || ! grep -q -- "$want" "$tmp/lone.err"; then
            fail "window program $broken: status $rc, stderr:"; cat "$tmp/lone.err"
        fi
    done
fi

# An install: the program in bin/, the window program where it looks for it, the data in share/.
if cmake --install "$build" --prefix "$tmp/p" >"$tmp/install.log" 2>&1; then
    traced installed_replay "$tmp/p/bin/crumble" replay --level 1 --seed 3
    extra=$(grep -Ev "$allowed" "$tmp/installed_replay.libs" || true)
    [ "$(cat "$tmp/installed_replay.rc")" -eq 0 ] && [ -z "$extra" ] ||
        fail "the installed replay: status $(cat "$tmp/installed_replay.rc"), mapped:" $extra
    if [ "$window" = yes ]; then
        # The window plays the installed data, not the source tree's: its level 1 has 7 moves here.
        python3 - "$tmp/p/share/crumble/data/levels/1.json" <<'PY'
import json, sys
level = json.load(open(sys.argv[1]))
level["properties"]["moves"] = 7
json.dump(level, open(sys.argv[1], "w"))
PY
        rc=0
        (cd "$tmp" && env -u CRUMBLE_ASSETS timeout 60 "$tmp/p/bin/crumble" --level 1 --seed 3 \
            --screenshot "$tmp/installed.png" --after 0.2 --events "$tmp/installed.events" \
            >/dev/null 2>"$tmp/installed.err") || rc=$?
        [ "$rc" -eq 0 ] && [ -s "$tmp/installed.png" ] ||
            { fail "the installed game did not open its window: status $rc"; cat "$tmp/installed.err"; }
        grep -q '"ev":"session_end".*"moves_left":7' "$tmp/installed.events" ||
            fail "the installed window did not play the installed level: $(tail -n 1 "$tmp/installed.events")"
    fi
else
    fail "cmake --install failed"; cat "$tmp/install.log"
fi

[ "$fails" -eq 0 ] || exit 1
echo "headless_start: 1 passed, 0 failed"
