#!/usr/bin/env bash
# The campaign keeps to its planned difficulty: the win rate of the player the curve is planned for
# (data/levels/curve.json's "player", the sim's look-ahead bot) on each level sampled stays within the
# level's band, give or take its 95% interval. CRUMBLE_CURVE_LEVELS=all plays every level.
set -euo pipefail
bin=$1
src=$2
if [ -n "${CRUMBLE_SANITIZED_BUILD:-}" ] && [ -z "${CRUMBLE_CURVE_LEVELS:-}" ]; then
    echo "skipped: the look-ahead bot plays some 25 times slower under the sanitizers; the Release test build runs this"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sample=${CRUMBLE_CURVE_LEVELS:-"3 11 21 30 41 50 64 77 90 100"}
[ "$sample" = all ] && sample=$(seq 1 100)
files=()
for n in $sample; do files+=("$src/data/levels/$n.json"); done
# "crumble sim --bot mcts --rollouts 16": the arguments after "crumble sim".
mapfile -t player < <(python3 -c '
import json, shlex, sys
words = shlex.split(json.load(open(sys.argv[1]))["player"])
assert words[:2] == ["crumble", "sim"] and "--bot" in words, words
print("\n".join(words[2:]))' "$src/data/levels/curve.json")
# A seed the tuning never played, so the test measures the levels rather than the tuning's luck.
# 150 plays keep every interval within +-0.08.
"$bin" sim --level "${files[@]}" --plays 150 "${player[@]}" --seed 100001 \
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
