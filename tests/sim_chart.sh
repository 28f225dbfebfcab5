#!/usr/bin/env bash
# `crumble sim --chart`: an SVG or a PNG of the difficulty curve, from one run or several.
set -euo pipefail
bin=$1
src=$2
if ! /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
  echo "python3-matplotlib is not installed for /usr/bin/python3 (./setup.sh installs it)"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin" sim --level 1-2 --plays 4 --bot random --json "$tmp/random.json" --chart "$tmp/c.svg" --planned 40-70 >/dev/null
head -c 400 "$tmp/c.svg" | grep -q '<svg' || { echo "FAIL: c.svg is not an SVG"; exit 1; }
grep -q 'planned 40' "$tmp/c.svg" || { echo "FAIL: the planned band is not in the chart"; exit 1; }
"$bin" sim --level 1-2 --plays 4 --bot greedy --chart "$tmp/c.png" >/dev/null
[ "$(head -c 8 "$tmp/c.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "FAIL: c.png is not a PNG"; exit 1; }
/usr/bin/python3 "$src/tools/sim_chart.py" "$tmp/random.json" "$tmp/random.json" --out "$tmp/two.svg"
grep -c 'random, 4 plays' "$tmp/two.svg" >/dev/null || { echo "FAIL: the runs are not in the legend"; exit 1; }
# A band for each level from a curve file; a file that is not one is refused with one line.
printf '{"levels": [{"level": 1, "low": 0.9, "high": 1.0}, {"level": 2, "low": 0.5, "high": 0.7}]}' >"$tmp/curve.json"
/usr/bin/python3 "$src/tools/sim_chart.py" "$tmp/random.json" --bands "$tmp/curve.json" --out "$tmp/bands.svg"
grep -q 'planned band' "$tmp/bands.svg" || { echo "FAIL: the levels' bands are not in the chart"; exit 1; }
printf '{"levels": [{"level": 1, "low": 90}]}' >"$tmp/bad.json"
if /usr/bin/python3 "$src/tools/sim_chart.py" "$tmp/random.json" --bands "$tmp/bad.json" --out "$tmp/b.svg" 2>"$tmp/err.txt"; then
  echo "FAIL: a broken curve file was taken"; exit 1
fi
grep -q 'sim_chart: --bands ' "$tmp/err.txt" || { echo "FAIL: $(cat "$tmp/err.txt")"; exit 1; }
# The script on its own refuses a name that says no picture format, with one line.
if /usr/bin/python3 "$src/tools/sim_chart.py" "$tmp/random.json" --out "$tmp/c.txt" 2>"$tmp/err.txt"; then
  echo "FAIL: a chart named .txt was taken"; exit 1
fi
grep -q 'sim_chart: --out .*\.svg or \.png' "$tmp/err.txt" || { echo "FAIL: $(cat "$tmp/err.txt")"; exit 1; }
echo ok
