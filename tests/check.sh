#!/usr/bin/env bash
# `crumble check`: the shipped levels load; a broken file is named with what is wrong and fails.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every shipped level, the tutorial's first one included, is held to every check.
out=$("$bin" check "$src/data/levels")
echo "$out"
grep -q " 0 fail" <<<"$out"

printf '{"width": 9, "height": 9, "tilesets": [{"tiles": {}}], "layers": [], "properties": {"moves": "2x"}}' > "$tmp/12.json"
cp "$src/data/levels/7.json" "$tmp/7.json"
if "$bin" check "$tmp" >"$tmp/out" 2>"$tmp/err"; then
    echo "FAIL: a broken level passed the check"; exit 1
fi
grep -q "12.json" "$tmp/err" || { echo "FAIL: the error does not name the file"; cat "$tmp/err"; exit 1; }
grep -q "2 level files checked: 1 pass, 1 fail" "$tmp/out" || { echo "FAIL: summary"; cat "$tmp/out"; exit 1; }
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
# Levels that load but can never be played as meant: a target of no kind fails, weights that leave
# fewer than three colours to draw (here also leaving a target colour undrawn, which fails) and
# cells too small for a finger are warned about; bytes after
# the document fail, and a flipped tile is named as one.
mkdir "$tmp/unplayable"
python3 - "$src/data/levels/1.json" "$tmp/unplayable" <<'PY'
import json, sys
level = json.load(open(sys.argv[1]))
out = sys.argv[2]
def save(name, doc):
    json.dump(doc, open(out + "/" + name, "w"))
for n, kind in ((11, "99"), (12, "0"), (13, "-1")):
    doc = json.loads(json.dumps(level))
    doc["properties"]["target_1"] = kind + ",5"
    save("%d.json" % n, doc)
doc = json.loads(json.dumps(level))
doc["properties"]["cookies_weight"] = "2147483647,0,0,0,0,0"
save("14.json", doc)
doc = json.loads(json.dumps(level))
doc["layers"][2]["data"][0] = 2147483650
save("15.json", doc)
big = json.loads(json.dumps(level))
big["width"] = big["height"] = 20
for layer in big["layers"]:
    layer["width"] = layer["height"] = 20
    layer["data"] = [layer["data"][0]] * 400
save("16.json", big)
text = open(sys.argv[1], "rb").read()
open(out + "/17.json", "wb").write(text + b"\0garbage")
open(out + "/18.json", "wb").write(text + b"garbage")
PY
rc=0
"$bin" check "$tmp/unplayable" >"$tmp/out" 2>"$tmp/err" || rc=$?
[ $rc -eq 1 ] || { echo "FAIL: unplayable levels: status $rc"; cat "$tmp/out" "$tmp/err"; exit 1; }
for n in 11:99 12:0 13:-1; do
    grep -q "${n%%:*}.json: property \"target_1\" type: ${n#*:} is not a target kind" "$tmp/err" ||
        { echo "FAIL: target type ${n#*:} passed"; cat "$tmp/err"; exit 1; }
done
grep -q "warning: .*14.json: property \"cookies\": only 1 colour with a weight above 0 (of 5 enabled)" "$tmp/out" ||
    { echo "FAIL: one weighted colour was not warned about"; cat "$tmp/out"; exit 1; }
grep -q "15.json: layer \"item_layer\" cell 0 (x 0, y 0): tile number 2147483650 is tile 2 flipped or rotated; flipped or rotated tiles are refused" "$tmp/err" ||
    { echo "FAIL: flipped tile"; cat "$tmp/err"; exit 1; }
grep -q "warning: .*16.json: a cell of the 20 x 20 board is 35 px on a 720 x 1280 screen, smaller than a finger" "$tmp/out" ||
    { echo "FAIL: small cells were not warned about"; cat "$tmp/out"; exit 1; }
grep -q "17.json: not valid JSON: a NUL byte at byte" "$tmp/err" || { echo "FAIL: NUL and garbage passed"; cat "$tmp/err"; exit 1; }
grep -q "18.json: not valid JSON: parse error" "$tmp/err" || { echo "FAIL: trailing garbage passed"; cat "$tmp/err"; exit 1; }
grep -q "8 level files checked: 1 pass, 7 fail, 2 warnings" "$tmp/out" || { echo "FAIL: summary"; cat "$tmp/out"; exit 1; }
echo "check: 1 passed, 0 failed"
