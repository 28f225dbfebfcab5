#!/usr/bin/env bash
# Boosters in a replay spend the stock of the --data-dir save as a player's presses would: an in-play
# booster from the bar (refused when empty or locked, the board left as it was) and start boosters.
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CRUMBLE_DATA_DIR="$tmp/profile" XDG_CACHE_HOME="$tmp/cache"
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
# Level 999 has every in-play booster unlocked; level 1 none.
counter() { "$bin" progress --data-dir "$1" | python3 -c "import json,sys; print(json.load(sys.stdin)['$2'])"; }
field() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['$2'])" "$1"; }

"$bin" replay --level 999 --seed 3 >"$tmp/base999.json"
"$bin" replay --level 1 --seed 3 >"$tmp/base1.json"

# A row booster with stock 2 is used on the pressed cell and leaves 1.
d="$tmp/row"
"$bin" progress --data-dir "$d" --set row_breaker=2 >/dev/null
"$bin" replay --level 999 --seed 3 --data-dir "$d" --booster row,3,3 --events "$d/ev" >"$d/out" 2>"$d/err" ||
    fail "row booster: status $?"
[ "$(counter "$d" row_breaker)" = 1 ] || fail "row booster: stock $(counter "$d" row_breaker), expected 1"
grep -qx '{"t":[0-9.]*,"ev":"booster","kind":"ROW_BREAKER","cells":\[\[3,3\]\]}' "$d/ev" ||
    fail "row booster: no booster event: $(grep booster "$d/ev" || true)"
cmp -s "$d/out" "$tmp/base999.json" && fail "row booster: the board is as if it was not used"
[ ! -s "$d/err" ] || fail "row booster: stderr: $(cat "$d/err")"

# The oven, after a swap, exchanges the two pressed pieces and takes its one.
d="$tmp/oven"
"$bin" progress --data-dir "$d" --set oven_breaker=1 >/dev/null
"$bin" replay --level 999 --seed 3 --data-dir "$d" --swap 0,0,right --booster oven,0,0,8,8 --events "$d/ev" \
    >/dev/null 2>"$d/err" || fail "oven: status $?"
[ "$(counter "$d" oven_breaker)" = 0 ] || fail "oven: stock $(counter "$d" oven_breaker), expected 0"
grep -q '"ev":"booster","kind":"OVEN_BREAKER","cells":\[\[0,0\],\[8,8\]\]' "$d/ev" || fail "oven: no booster event"
grep -m1 -n '"ev":"swap"' "$d/ev" | cut -d: -f1 >"$d/swapline"
[ "$(grep -n '"ev":"booster"' "$d/ev" | cut -d: -f1)" -gt "$(cat "$d/swapline")" ] ||
    fail "oven: used before the swap that came first"

# Refused: no stock, or locked on this level. One stderr line, the stock and the board unchanged.
while read -r name level stock; do
    d="$tmp/$name"
    "$bin" progress --data-dir "$d" --set row_breaker="$stock" >/dev/null
    rc=0
    "$bin" replay --level "$level" --seed 3 --data-dir "$d" --booster row,3,3 --events "$d/ev" >"$d/out" \
        2>"$d/err" || rc=$?
    [ "$rc" = 0 ] || fail "$name: status $rc"
    [ "$(wc -l <"$d/err")" = 1 ] && grep -q 'refused' "$d/err" || fail "$name: stderr: $(cat "$d/err")"
    cmp -s "$d/out" "$tmp/base$level.json" || fail "$name: the board changed"
    [ "$(counter "$d" row_breaker)" = "$stock" ] || fail "$name: stock $(counter "$d" row_breaker)"
    ! grep -q '"ev":"booster"' "$d/ev" || fail "$name: a booster event"
done <<'EOF'
empty 999 0
locked 1 2
EOF

# --begin five_moves: with stock 1 the moves are added and it is spent; with 0 nothing is added and
# the stock stays 0 (never below).
d="$tmp/begin"
base=$(field "$tmp/base999.json" moves_left)
"$bin" progress --data-dir "$d" --set begin_five_moves=1 >/dev/null
"$bin" replay --level 999 --seed 3 --data-dir "$d" --begin five_moves >"$d/out1"
[ "$(field "$d/out1" moves_left)" -gt "$base" ] || fail "--begin five_moves with stock 1 added no moves"
[ "$(counter "$d" begin_five_moves)" = 0 ] || fail "--begin: stock $(counter "$d" begin_five_moves) after one"
"$bin" replay --level 999 --seed 3 --data-dir "$d" --begin five_moves >"$d/out0" 2>"$d/err0"
[ "$(field "$d/out0" moves_left)" = "$base" ] || fail "--begin five_moves with stock 0 added moves"
[ "$(counter "$d" begin_five_moves)" = 0 ] || fail "--begin: stock $(counter "$d" begin_five_moves) from 0"
grep -q 'five_moves' "$d/err0" || fail "--begin with no stock says nothing"

# Mistakes in the script are status 2 before anything is played.
for args in "--booster row,3" "--booster wand,3,3" "--booster oven,1,1" "--booster row,3,9" "--begin moves"; do
    rc=0
    # shellcheck disable=SC2086
    "$bin" replay --level 999 --seed 3 $args >/dev/null 2>&1 || rc=$?
    [ "$rc" = 2 ] || fail "$args: status $rc, expected 2"
done

[ "$fails" -eq 0 ] || exit 1
echo "replay_boosters: passed"
