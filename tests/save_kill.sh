#!/usr/bin/env bash
# A save is never lost to a kill: `crumble progress --set` is killed with SIGKILL at random moments of
# its run, many times, and after each kill the save must decode, without any recovery, to either the
# progress before that run or the one it was writing (two fields changed together, never one of them).
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CRUMBLE_DATA_DIR="$tmp/elsewhere"
data="$tmp/data"
rounds=${SAVE_KILL_ROUNDS:-80}
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# read_save ROUND: sets got_level and got_coin from the save. A recovery (a "saved progress:" line) is a
# failure; the sweep of a killed writer's temporary is expected.
read_save() {
    got_level=none got_coin=none
    if [ ! -f "$data/cookie.dat" ]; then
        fail "round $1: cookie.dat is gone"
        return
    fi
    local out
    out=$("$bin" progress --data-dir "$data" 2>"$tmp/read.err") || fail "round $1: reading the save failed"
    if grep -q 'saved progress' "$tmp/read.err"; then
        fail "round $1: reading the save logged: $(cat "$tmp/read.err")"
    fi
    read -r got_level got_coin < <(python3 -c 'import json,sys; d=json.loads(sys.argv[1]); print(d["opened_level"], d["player_coin"])' "$out" || echo "unreadable unreadable")
}

# check_backup ROUND: the backup, once there, is a whole save too (read here byte by byte, apart from
# the game's reader), one of the progress states written before.
check_backup() {
    [ -f "$data/cookie.dat.bak" ] || return 0
    python3 - "$data/cookie.dat.bak" <<'PY' || fail "round $1: the backup does not decode"
import json, sys
b = open(sys.argv[1], "rb").read()
assert b[:22] == bytes.fromhex("0001000000ffffffff010000000000000006" "01000000"), "header"
n, shift, at = 0, 0, 22
while True:
    n |= (b[at] & 0x7F) << shift
    at += 1
    if not b[at - 1] & 0x80:
        break
    shift += 7
doc = json.loads(b[at:at + n].decode("utf-8"))
assert b[at + n:] == b"\x0b", "end record"
assert doc["player_coin"] == doc["opened_level"] * 10 or (doc["player_coin"], doc["opened_level"]) == (0, 1), doc
PY
}

"$bin" progress --data-dir "$data" --set opened_level=1 --set player_coin=10 >/dev/null
# How long a whole run takes here, so the kills are spread over all of it.
start=$(date +%s%N)
"$bin" progress --data-dir "$data" --set opened_level=1 --set player_coin=10 >/dev/null
run_us=$((($(date +%s%N) - start) / 1000))
level=1
old=0
new=0
for round in $(seq 2 $((rounds + 1))); do
    "$bin" progress --data-dir "$data" --set "opened_level=$round" --set "player_coin=$((round * 10))" \
        >/dev/null 2>&1 &
    pid=$!
    delay_us=$(((RANDOM * 32768 + RANDOM) % (run_us * 12 / 10 + 1)))
    sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    read_save "$round"
    check_backup "$round"
    if [ "$got_level" = "$round" ] && [ "$got_coin" = $((round * 10)) ]; then
        new=$((new + 1))
        level=$round
    elif [ "$got_level" = "$level" ] && [ "$got_coin" = $((level * 10)) ]; then
        old=$((old + 1))
    else
        fail "round $round: the save holds level $got_level and $got_coin coins; expected $level/$((level * 10)) or $round/$((round * 10))"
    fi
done
leftover=$(find "$data" -name '.cookie.dat*.tmp.*' | wc -l)
[ "$leftover" -eq 0 ] || fail "$leftover unfinished temporaries were not cleaned up"
ls "$data" | grep -q damaged && fail "a save was taken for damaged: $(ls "$data")"
[ -e "$tmp/elsewhere/cookie.dat" ] && fail "a save went to the folder of the environment, not --data-dir"
# Kills that all came too late or too early would prove nothing.
if [ "$old" -eq 0 ] || [ "$new" -eq 0 ]; then
    fail "the kills did not land on both sides of the write (old $old, new $new; a run takes ${run_us} us)"
fi
[ "$fails" -eq 0 ] || exit 1
echo "save_kill: $rounds kills, $old left the old progress, $new the new, none less"
