#!/usr/bin/env bash
# The command line: every bad argument is one line on stderr and status 2, before any window opens;
# outputs that cannot be written whole are failures; a replay copes with a broken temporary folder.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CRUMBLE_DATA_DIR="$tmp/data" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
fails=0
# A build without the window (CRUMBLE_SDL=OFF) skips the cases that open it.
window=false
[ -x "$(dirname "$bin")/crumble-window" ] && window=true

# want STATUS PATTERN ARGS...: the run ends with STATUS and one stderr line matching PATTERN.
want() {
    local status=$1 pattern=$2
    shift 2
    local rc=0
    timeout 30 "$bin" "$@" >"$tmp/out" 2>"$tmp/err" || rc=$?
    if [ "$rc" -ne "$status" ] || ! grep -q -- "$pattern" "$tmp/err" || [ "$(wc -l <"$tmp/err")" -ne 1 ]; then
        echo "FAIL: crumble $*: status $rc (want $status), stderr:"; cat "$tmp/err"; fails=$((fails + 1))
    fi
}

want 2 'seed "-1": expected a whole number' --seed -1
want 2 'seed "18446744073709551616"' --seed 18446744073709551616
want 2 'seed "": expected' --seed ""
want 2 'after nan: expected seconds' --after nan --screenshot "$tmp/x.png"
want 2 'after goes with --screenshot' --after 3
want 2 'show-popup goes with --screenshot' --show-popup LifePopup
want 2 'the name says the format' --screenshot "$tmp/x.gif"
want 2 'level 4242: no such level; the game has levels 1 to 100, 999' --level 4242
want 2 'level abc: cannot be read: no such file' --level abc
want 2 'not expected' --bogus
touch "$tmp/plainfile"
want 2 'data-dir .*: cannot be used: Not a directory' --data-dir "$tmp/plainfile"
want 2 'data-dir .*: cannot be used' replay --level 1 --seed 1 --data-dir "$tmp/plainfile/sub"
want 2 'seed "x"' replay --level 1 --seed x
want 2 'level 2147483648: no such level' replay --level 2147483648 --seed 1
want 2 'needs --level and --seed' replay --level 1

# A level that is no file to read, or one without moves, is refused at once.
mkfifo "$tmp/pipe.json"
want 1 'pipe.json: cannot be read: not a regular file' replay --level "$tmp/pipe.json" --seed 1
want 1 'cannot be read: a folder' replay --level "$tmp" --seed 1
python3 - "$src" "$tmp/nomoves.json" <<'PY'
import json, sys
level = json.load(open(sys.argv[1] + "/data/levels/1.json"))
level["properties"]["moves"] = 0
json.dump(level, open(sys.argv[2], "w"))
PY
want 1 'the level has no moves' replay --level "$tmp/nomoves.json" --seed 1

# Outputs that cannot be written whole fail with the reason.
rc=0
"$bin" replay --level 1 --seed 1 >/dev/full 2>"$tmp/err" || rc=$?
[ "$rc" -ne 0 ] && grep -q "cannot write the result" "$tmp/err" || { echo "FAIL: a full stdout passed"; fails=$((fails + 1)); }

# An output never follows a link, never blocks on a FIFO and never replaces an input of the run; a full
# disk (a file-size limit here, as a device is refused) is said, with status 1 (replay) or 3 (window).
cp "$src/data/levels/3.json" "$tmp/F.json"; cp "$tmp/F.json" "$tmp/F.keep"
ln -s "$tmp/F.keep" "$tmp/link.log"; mkfifo "$tmp/pipe.log"
want 2 'events .*F.json: cannot be written: it is the same file as' replay --level "$tmp/F.json" --seed 1 --events "$tmp/F.json"
want 2 'events .*link.log: cannot be written: it is a symbolic link' replay --level 1 --seed 1 --events "$tmp/link.log"
want 2 'events .*pipe.log: cannot be written: it is a FIFO' replay --level 1 --seed 1 --events "$tmp/pipe.log"
if $window; then
    want 2 'events .*F.json: cannot be written: it is the same file as' --level "$tmp/F.json" --events "$tmp/F.json" --screenshot "$tmp/s.png" --after 0.3
    want 2 'events .*pipe.log: cannot be written: it is a FIFO' --level 1 --events "$tmp/pipe.log" --screenshot "$tmp/s.png" --after 0.3
    want 2 'show-popup NoSuchPopup: no such popup' --level 1 --show-popup NoSuchPopup --screenshot "$tmp/s.png" --after 0.3
fi
cmp -s "$tmp/F.json" "$tmp/F.keep" || { echo "FAIL: an output replaced the level"; fails=$((fails + 1)); }
rc=0
( trap '' XFSZ; ulimit -f 4; exec "$bin" replay --level 1 --seed 1 --events "$tmp/full.log" ) >/dev/null 2>"$tmp/err" || rc=$?
[ "$rc" -eq 1 ] && grep -q "full.log: write failed: File too large" "$tmp/err" || { echo "FAIL: a full event log passed"; fails=$((fails + 1)); }
if $window; then
    rc=0
    ( trap '' XFSZ; ulimit -f 4; exec timeout 60 "$bin" --level 1 --seed 1 --events "$tmp/wfull.log" --screenshot "$tmp/s.png" --after 0.5 ) >/dev/null 2>"$tmp/err" || rc=$?
    [ "$rc" -eq 3 ] && grep -q "cannot write the event log .*wfull.log: File too large" "$tmp/err" || { echo "FAIL: a window log on a full disk: status $rc"; fails=$((fails + 1)); }

    # The window opens a level file as replay does, and its recorded game plays back to the same board,
    # the board's first frame included.
    cp "$src/data/levels/3.json" "$tmp/mine.json"
    rc=0
    timeout 60 "$bin" --level "$tmp/mine.json" --seed 5 --events "$tmp/mine.events" --screenshot "$tmp/m.png" --after 1 \
        >/dev/null 2>&1 || rc=$?
    # The session names the file from the working folder, never by its absolute path.
    rel=$(/usr/bin/python3 -c 'import os,sys; print(os.path.relpath(sys.argv[1]))' "$tmp/mine.json")
    [ "$rc" -eq 0 ] && grep -q '"file":"'"$rel"'"' "$tmp/mine.events" ||
        { echo "FAIL: the window did not play the level file: status $rc"; fails=$((fails + 1)); }
    "$bin" replay --from-events "$tmp/mine.events" >/dev/null 2>"$tmp/err" ||
        { echo "FAIL: the level file's game did not play back"; cat "$tmp/err"; fails=$((fails + 1)); }
fi
echo '{' >"$tmp/broken.json"
want 2 'broken.json: not valid JSON' --level "$tmp/broken.json"
want 2 'cannot be read: no such file' --level "$tmp/none.json"

if $window; then
    # Without a sound card the terminal shows one line about it, not the sound library's own complaints.
    rc=0
    timeout 60 env -u SDL_AUDIODRIVER "$bin" --level 1 --seed 1 --screenshot "$tmp/q.png" --after 0.3 >/dev/null 2>"$tmp/err" || rc=$?
    [ "$rc" -eq 0 ] || { echo "FAIL: the game without a sound card: status $rc"; cat "$tmp/err"; fails=$((fails + 1)); }
    if grep -q "^ALSA lib" "$tmp/err"; then echo "FAIL: the sound library's noise reached the terminal"; cat "$tmp/err"; fails=$((fails + 1)); fi
    # Without a display: one line of the game's own, not the Wayland probe's; --verbose keeps that one.
    for verbose in "" --verbose; do
        rc=0
        timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER "$bin" $verbose --level 1 --seed 1 \
            --screenshot "$tmp/q.png" --after 0.3 >/dev/null 2>"$tmp/err" || rc=$?
        grep -q "No display to open the game window on" "$tmp/err" && [ "$rc" -eq 1 ] ||
            { echo "FAIL: no display ($verbose): status $rc"; cat "$tmp/err"; fails=$((fails + 1)); }
        if [ -z "$verbose" ] && [ "$(wc -l <"$tmp/err")" -ne 1 ]; then
            echo "FAIL: more than the game's line without a display"; cat "$tmp/err"; fails=$((fails + 1))
        fi
        if [ -n "$verbose" ] && ! grep -q "XDG_RUNTIME_DIR" "$tmp/err"; then
            echo "FAIL: --verbose did not keep the video library's line"; cat "$tmp/err"; fails=$((fails + 1))
        fi
    done

    # The screenshot's format follows its name.
    for shot in shot.jpg shot.png; do
        rc=0
        timeout 60 "$bin" --level 1 --seed 1 --screenshot "$tmp/$shot" --after 0.2 >/dev/null 2>"$tmp/err" || rc=$?
        [ "$rc" -eq 0 ] || { echo "FAIL: the screenshot $shot: status $rc"; cat "$tmp/err"; fails=$((fails + 1)); }
    done
    head -c 3 "$tmp/shot.jpg" | od -An -tx1 | grep -q "ff d8 ff" || { echo "FAIL: a .jpg screenshot is not JPEG"; fails=$((fails + 1)); }
    head -c 4 "$tmp/shot.png" | od -An -tx1 | grep -q "89 50 4e 47" || { echo "FAIL: a .png screenshot is not PNG"; fails=$((fails + 1)); }
fi

# No temporary folder: one line and status 2, for a missing TMPDIR and for one that is a file.
touch "$tmp/afile"
TMPDIR="$tmp/missing" want 2 'no temporary folder' replay --level 1 --seed 1
TMPDIR="$tmp/afile" want 2 'no temporary folder' replay --level 1 --seed 1
# Empty folders that killed replays left behind are cleared; a young one or one with files stays.
mkdir -p "$tmp/t/crumble-replay-old" "$tmp/t/crumble-replay-young" "$tmp/t/crumble-replay-full"
touch "$tmp/t/crumble-replay-full/prefs.json"
touch -d '1 hour ago' "$tmp/t/crumble-replay-old" "$tmp/t/crumble-replay-full"
TMPDIR="$tmp/t" "$bin" replay --level 1 --seed 1 >/dev/null
[ ! -e "$tmp/t/crumble-replay-old" ] || { echo "FAIL: a stale replay folder stayed"; fails=$((fails + 1)); }
[ -e "$tmp/t/crumble-replay-young" ] && [ -e "$tmp/t/crumble-replay-full" ] ||
    { echo "FAIL: a live replay's folder was removed"; fails=$((fails + 1)); }
[ "$(ls "$tmp/t" | wc -l)" -eq 3 ] && [ -f "$tmp/t/crumble-replay-swept" ] ||
    { echo "FAIL: the replay left its own folder, or no stamp of its look"; ls "$tmp/t"; fails=$((fails + 1)); }
# The next look waits for the stamp to age: a folder gone stale meanwhile stays until then.
mkdir -p "$tmp/t/crumble-replay-later"
touch -d '1 hour ago' "$tmp/t/crumble-replay-later"
TMPDIR="$tmp/t" "$bin" replay --level 1 --seed 1 >/dev/null
[ -e "$tmp/t/crumble-replay-later" ] || { echo "FAIL: a look came before the stamp aged"; fails=$((fails + 1)); }
touch -d '1 hour ago' "$tmp/t/crumble-replay-swept"
TMPDIR="$tmp/t" "$bin" replay --level 1 --seed 1 >/dev/null
[ ! -e "$tmp/t/crumble-replay-later" ] || { echo "FAIL: an aged stamp brought no look"; fails=$((fails + 1)); }

[ "$fails" -eq 0 ] || exit 1
echo "cli: 1 passed, 0 failed"
