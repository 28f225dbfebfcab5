#!/usr/bin/env bash
# The player's save goes where --data-dir says: a replay and a window run with --data-dir D keep their
# progress in D/cookie.dat, and a replay without it never touches the profile's save.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CRUMBLE_DATA_DIR="$tmp/profile" XDG_CACHE_HOME="$tmp/cache" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# Level 1 won with the golden swaps: the result is saved, and the next level opened.
read -ra golden <"$src/tests/golden/level1_seed42.args"
"$bin" progress --data-dir "$tmp/r" --set player_coin=5 >/dev/null
"$bin" replay "${golden[@]}" --data-dir "$tmp/r" >"$tmp/replay.out"
out=$("$bin" progress --data-dir "$tmp/r")
python3 - "$out" "$(cat "$tmp/replay.out")" <<'PY' || fail "the replay's progress is not in its --data-dir save: $out"
import json, sys
save, summary = json.loads(sys.argv[1]), json.loads(sys.argv[2])
if summary["stars"] > 0:
    assert save["opened_level"] == 2 and save["player_coin"] > 5, save
    assert save["level_statistics"][0]["level_star"] == summary["stars"], save
else:
    assert save["player_coin"] == 5 and save["opened_level"] == 1, save
PY
"$bin" replay "${golden[@]}" >/dev/null
[ ! -e "$tmp/profile/cookie.dat" ] || fail "a replay without --data-dir wrote the profile's save"

if ! grep -q '^CRUMBLE_SDL:BOOL=OFF' "$(dirname "$bin")/CMakeCache.txt" 2>/dev/null; then
    rc=0
    timeout 60 "$bin" --level 1 --seed 3 --data-dir "$tmp/w" --screenshot "$tmp/w.png" --after 0.2 \
        >/dev/null 2>"$tmp/w.err" || rc=$?
    if [ "$rc" -ne 0 ]; then
        fail "the window did not run: status $rc: $(cat "$tmp/w.err")"
    elif [ ! -f "$tmp/w/cookie.dat" ]; then
        fail "a window run with --data-dir keeps no save there"
    fi
fi

[ "$fails" -eq 0 ] || exit 1
echo "replay_save: passed"
