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
# A pipe named like a level, the endless zero device and an oversized file are reported at once,
# never waited on or read without end.
mkdir "$tmp/special"
mkfifo "$tmp/special/3.json"
head -c $((17 * 1024 * 1024)) /dev/zero > "$tmp/special/4.json"
rc=0
timeout 20 "$bin" check "$tmp/special" /dev/zero >"$tmp/out" 2>"$tmp/err" || rc=$?
[ $rc -ne 124 ] || { echo "FAIL: check hung on a special file"; exit 1; }
[ $rc -ne 0 ] || { echo "FAIL: special files passed the check"; exit 1; }
grep -q "3.json: cannot be read: not a regular file" "$tmp/err" || { echo "FAIL: pipe"; cat "$tmp/err"; exit 1; }
grep -q "/dev/zero: cannot be read: not a regular file" "$tmp/err" || { echo "FAIL: zero device"; cat "$tmp/err"; exit 1; }
grep -q "4.json: cannot be read: larger than 16 MB" "$tmp/err" || { echo "FAIL: large file"; cat "$tmp/err"; exit 1; }
echo "check: 1 passed, 0 failed"
