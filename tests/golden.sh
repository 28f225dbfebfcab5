#!/usr/bin/env bash
# Reference games of the sample levels (tests/golden/, made by tools/levels/make_golden.py): the same
# level, seed and swaps must still give byte-identical summaries and event logs. After a change that
# is meant to alter the game, re-record them and say why in the commit.
set -euo pipefail
exe=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run_one() {
    local args=$1 name
    name=$(basename "$args" .args)
    # shellcheck disable=SC2046
    if ! "$exe" replay $(cat "$args") --events "$tmp/$name.events" >"$tmp/$name.out" 2>"$tmp/$name.err"; then
        echo "FAIL $name: the replay failed: $(head -c 300 "$tmp/$name.err")"
        return 1
    fi
    if ! cmp -s "$tmp/$name.out" "${args%.args}.out" || ! cmp -s "$tmp/$name.events" "${args%.args}.events"; then
        echo "FAIL $name"
        diff <(head -c 2000 "${args%.args}.out") <(head -c 2000 "$tmp/$name.out") | head -5 || true
        diff "${args%.args}.events" "$tmp/$name.events" | head -5 || true
        return 1
    fi
}
export -f run_one
export exe tmp
ls "$src"/tests/golden/*.args | xargs -P 4 -I{} bash -c 'run_one {}'
echo "all reference games unchanged"
