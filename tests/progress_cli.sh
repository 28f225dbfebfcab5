#!/usr/bin/env bash
# `crumble progress`: prints the save, changes it through the game's setters, refuses a bad --set with
# one line and status 2 without touching the save, keeps a damaged save, and shows the lives.
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CRUMBLE_DATA_DIR="$tmp/profile"
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
field() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"; }

# A first look writes the new save: 234 bytes.
out=$("$bin" progress --data-dir "$tmp/d")
[ "$(field "$out" opened_level)" = 1 ] || fail "a new save does not open level 1: $out"
[ "$(wc -c <"$tmp/d/cookie.dat")" -eq 234 ] || fail "a new save is not 234 bytes"

out=$("$bin" progress --data-dir "$tmp/d" --set opened_level=37 --set player_coin=-500)
[ "$(field "$out" opened_level)/$(field "$out" player_coin)" = "37/-500" ] || fail "--set did not change the save: $out"
out=$("$bin" progress --data-dir "$tmp/d")
[ "$(field "$out" opened_level)/$(field "$out" player_coin)" = "37/-500" ] || fail "the change was not kept: $out"

before=$(md5sum <"$tmp/d/cookie.dat")
# name | arguments | what stderr says
cases=(
    "unknown|--set level=3|unknown key \"level\"; the keys are player_coin, opened_level,"
    "fraction|--set player_coin=1.5|\"1.5\" is not a whole number"
    "overflow|--set player_coin=2147483648|is not a whole number"
    "blank|--set player_coin=|\"\" is not a whole number"
    "no_value|--set opened_level|expected KEY=VALUE"
    "one_bad_of_two|--set opened_level=2 --set oven=1|unknown key \"oven\""
)
for c in "${cases[@]}"; do
    IFS='|' read -r name args want <<<"$c"
    read -ra argv <<<"$args"
    rc=0
    "$bin" progress --data-dir "$tmp/d" "${argv[@]}" >"$tmp/out" 2>"$tmp/err" || rc=$?
    [ "$rc" -eq 2 ] || fail "$name: status $rc, not 2"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -qF -- "$want" "$tmp/err" || fail "$name: stderr $(cat "$tmp/err")"
done
[ "$(md5sum <"$tmp/d/cookie.dat")" = "$before" ] || fail "a refused --set changed the save"

# A damaged save is kept, the backup taken, and a line says so.
printf 'garbage' >"$tmp/d/cookie.dat"
out=$("$bin" progress --data-dir "$tmp/d" 2>"$tmp/err")
[ "$(cat "$tmp/d/cookie.dat.damaged")" = garbage ] || fail "the damaged save was not kept"
grep -q "restored from $tmp/d/cookie.dat.bak" "$tmp/err" || fail "no line about the recovery: $(cat "$tmp/err")"
[ "$(field "$out" opened_level)" = 1 ] || fail "the backup (the save before the change) was not used: $out"

# Lives: spending one starts the countdown, which the next look has moved on.
out=$("$bin" progress --data-dir "$tmp/d" --spend-life)
[ "$(field "$out" life)" -eq "$(($(field "$out" max_life) - 1))" ] || fail "--spend-life: $out"
sleep 1.1
out=$("$bin" progress --data-dir "$tmp/d" --lives)
python3 -c 'import json,sys; d=json.loads(sys.argv[1]); sys.exit(0 if 0 < d["timer"] <= 30*60 - 1 else 1)' "$out" ||
    fail "the countdown did not run while closed: $out"

[ "$fails" -eq 0 ] || exit 1
echo "progress_cli: passed"
