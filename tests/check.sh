#!/usr/bin/env bash
# `crumble check`: the shipped levels load; a broken file is named with what is wrong and fails.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

out=$("$bin" check "$src/data/levels")
echo "$out"
grep -q " 0 fail" <<<"$out"

printf '{"width": 9, "height": 9, "tilesets": [{"tiles": {}}], "layers": [], "properties": {"moves": "2x"}}' > "$tmp/12.json"
cp "$src/data/levels/1.json" "$tmp/1.json"
if "$bin" check "$tmp" >"$tmp/out" 2>"$tmp/err"; then
    echo "FAIL: a broken level passed the check"; exit 1
fi
grep -q "12.json" "$tmp/err" || { echo "FAIL: the error does not name the file"; cat "$tmp/err"; exit 1; }
grep -q "2 level files checked: 1 load, 1 fail" "$tmp/out" || { echo "FAIL: summary"; cat "$tmp/out"; exit 1; }
echo "check: 1 passed, 0 failed"
