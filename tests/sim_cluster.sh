#!/usr/bin/env bash
# One sim job as shards on a local Dask cluster of two worker processes, merged: the very result of
# the one-process run, byte for byte up to the timing member.
set -euo pipefail
bin=$1
src=$2
if ! /usr/bin/python3 -c 'import distributed' 2>/dev/null; then
  echo "python3-distributed is not installed for /usr/bin/python3 (./setup.sh installs it)"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
args=(--level 1-3 --plays 8 --bot greedy)
"$bin" sim "${args[@]}" --jobs 2 --json "$tmp/one.json" >/dev/null
/usr/bin/python3 "$src/tools/sim_dask.py" --crumble "$bin" --workers 2 --shards 4 --json "$tmp/dask.json" \
  -- "${args[@]}" --jobs 1 >"$tmp/table.txt" 2>"$tmp/dask.err" || { cat "$tmp/dask.err"; exit 1; }
cut_timing() { sed '/^ "timing":/,$d' "$1"; }
if ! cmp -s <(cut_timing "$tmp/one.json") <(cut_timing "$tmp/dask.json"); then
  echo "FAIL: the Dask run differs from the one-process run"
  diff <(cut_timing "$tmp/one.json") <(cut_timing "$tmp/dask.json") | head -20
  exit 1
fi
grep -q '^ "timing":' "$tmp/dask.json" || { echo "FAIL: the merged result has no timing"; exit 1; }
grep -q '^3 ' "$tmp/table.txt" || { echo "FAIL: no table from the merge: $(cat "$tmp/table.txt")"; exit 1; }
# The job's own arguments may not take the shards' place.
if /usr/bin/python3 "$src/tools/sim_dask.py" --crumble "$bin" --json "$tmp/x.json" -- "${args[@]}" --shard 0/2 \
     2>"$tmp/err.txt"; then
  echo "FAIL: a job with its own --shard was run"; exit 1
fi
grep -q -- '--shard is the driver' "$tmp/err.txt" || { echo "FAIL: $(cat "$tmp/err.txt")"; exit 1; }
echo ok
