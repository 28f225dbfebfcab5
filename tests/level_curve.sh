#!/usr/bin/env bash
# The campaign keeps to its planned difficulty: the win rate of `crumble sim`'s targets bot on each
# level sampled stays within the level's band in data/levels/curve.json, give or take its 95% interval.
# CRUMBLE_CURVE_LEVELS=all plays every level.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sample=${CRUMBLE_CURVE_LEVELS:-"3 11 21 30 41 50 64 77 90 100"}
[ "$sample" = all ] && sample=$(seq 1 100)
files=()
for n in $sample; do files+=("$src/data/levels/$n.json"); done
bot=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["player"].split()[0])' "$src/data/levels/curve.json")
# A seed the tuning never played, so the test measures the levels rather than the tuning's luck.
# 150 plays keep every interval within +-0.08.
"$bin" sim --level "${files[@]}" --plays 150 --bot "$bot" --seed 100001 \
    --jobs "$(( $(nproc) < 4 ? $(nproc) : 4 ))" --json "$tmp/run.json" >/dev/null
python3 - "$src/data/levels/curve.json" "$tmp/run.json" <<'PY'
import json, os, sys
bands = {l["level"]: l for l in json.load(open(sys.argv[1]))["levels"]}
run = json.load(open(sys.argv[2]))
bad = 0
for m in run["levels"]:
    n = int(os.path.basename(m["level"]).split(".")[0])
    b, (low, high) = bands[n], m["wilson95"]
    assert m["plays"] == 150 and high - low <= 0.16, m["level"]
    ok = high >= b["low"] and low <= b["high"]
    print("level %3d: %.2f (%.2f to %.2f), planned %.2f to %.2f%s" % (
        n, m["win_rate"], low, high, b["low"], b["high"], "" if ok else "  <- out of its band"))
    bad += not ok
sys.exit(1 if bad else 0)
PY
