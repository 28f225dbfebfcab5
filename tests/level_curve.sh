#!/usr/bin/env bash
# The campaign keeps to its planned difficulty: the greedy player's win rate on each level sampled
# stays within the level's band in data/levels/curve.json, give or take its 95% interval.
# CRUMBLE_CURVE_LEVELS=all plays every level (the full table takes about a minute).
set -euo pipefail
bin=$1
src=$2
winrate=$(dirname "$bin")/crumble-winrate
[ -x "$winrate" ] || { echo "FAIL: $winrate is not built"; exit 1; }
sample=${CRUMBLE_CURVE_LEVELS:-"3 12 21 30 41 50 66 77 90 100"}
[ "$sample" = all ] && sample=$(seq 1 100)
files=()
for n in $sample; do files+=("$src/data/levels/$n.json"); done
# Seeds the tuning never played, so the test measures the levels rather than the tuning's luck.
# 150 plays keep every interval within +-0.08.
"$winrate" --plays 150 --threads "$(( $(nproc) < 4 ? $(nproc) : 4 ))" --first-seed 100001 "${files[@]}" | python3 -c '
import json, sys
bands = {l["level"]: l for l in json.load(open(sys.argv[1]))["levels"]}
bad = 0
for line in sys.stdin:
    m = json.loads(line)
    n = int(m["file"].rsplit("/", 1)[-1].split(".")[0])
    b = bands[n]
    ok = m["high"] >= b["low"] and m["low"] <= b["high"]
    print("level %3d: %.2f (%.2f to %.2f), planned %.2f to %.2f%s" % (
        n, m["rate"], m["low"], m["high"], b["low"], b["high"], "" if ok else "  <- out of its band"))
    bad += not ok
sys.exit(1 if bad else 0)
' "$src/data/levels/curve.json"
