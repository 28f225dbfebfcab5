#!/usr/bin/env bash
# The event log rebuilds the board: the reader (tools/levels/rebuild_log.py) turns down a log with a
# line taken out or out of time order, and gives the summary's board for the reference games and,
# after every step, for many bot games.
#   rebuild.sh path/to/crumble source-dir
set -euo pipefail
bin=$1
src=$2
py=/usr/bin/python3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A log that misses a move, a change or a create, or whose lines are out of order, must not pass.
"$bin" replay $(cat "$src/tests/golden/level1_seed1.args") --events "$tmp/full.events" >"$tmp/full.out"
"$py" "$src/tools/levels/rebuild_log.py" "$tmp/full.events" "$tmp/full.out" >/dev/null
"$py" - "$tmp" <<'PY'
import json, sys
tmp = sys.argv[1]
lines = open(f"{tmp}/full.events").read().splitlines()
def first(ev, **fields):
    return next(k for k, l in enumerate(lines) if json.loads(l)["ev"] == ev and
                all(json.loads(l).get(f) == v for f, v in fields.items()))
def write(name, kept):
    open(f"{tmp}/{name}.events", "w").write("\n".join(kept) + "\n")
for name, ev, fields in (("no_fall", "move", {}), ("no_swap", "move", {"swap": True}),
                         ("no_create", "create", {"cause": "refill"})):
    k = first(ev, **fields)
    write(name, lines[:k] + lines[k + 1:])
# A cell may be recoloured twice while the board is made, so all the changes go.
write("no_change", [l for l in lines if json.loads(l)["ev"] != "change"])
# Two lines of different times exchanged.
k = next(k for k in range(len(lines) - 1) if json.loads(lines[k])["t"] < json.loads(lines[k + 1])["t"] and
         json.loads(lines[k])["ev"] == "state")
write("late", lines[:k] + [lines[k + 1], lines[k]] + lines[k + 2:])
PY
for name in no_fall no_swap no_change no_create late; do
    if "$py" "$src/tools/levels/rebuild_log.py" "$tmp/$name.events" "$tmp/full.out" >/dev/null 2>"$tmp/err"; then
        echo "FAIL: a log with a line taken out or moved ($name) rebuilt the board"; exit 1
    fi
    grep -q "line [0-9]*: \|differs from the summary" "$tmp/err" || { echo "FAIL: $name: $(cat "$tmp/err")"; exit 1; }
done

"$py" "$src/tests/log/bot_logs.py" "$bin" "$src" --seeds 8 --jobs 4
