#!/usr/bin/env bash
# Every swap the tutorial asks for on levels 2 to 6 is a real move of the shipped board: the game
# keeps it (a swap that made no line would be undone), whatever the seed fills the other cells with.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$bin" "$src" "$tmp" <<'PY'
import json, re, subprocess, sys
bin, src, tmp = sys.argv[1:4]
table = open(src + "/src/board/help_swaps.h").read()
rows = re.findall(r"\{(\d+), (\d+), (\d+), SWAP_DIRECTION::(\w+), \d+, SWAP_DIRECTION::\w+\}", table)
assert rows, "no tutorial swaps found in help_swaps.h"
failed = 0
played = 0
for level, step, cell, direction in rows:
    if int(level) < 2:
        continue  # level 1's board comes with the tutorial
    file = "%s/data/levels/%s.json" % (src, level)
    width = json.load(open(file))["width"]
    i, j = divmod(int(cell), width)
    way = {"TOP": "up", "BOTTOM": "down", "LEFT": "left", "RIGHT": "right"}[direction]
    for seed in (1, 2, 3):
        events = "%s/events" % tmp
        subprocess.run([bin, "replay", "--level", file, "--seed", str(seed), "--swap", "%d,%d,%s" % (i, j, way),
                        "--events", events], check=True, capture_output=True)
        swaps = [json.loads(l) for l in open(events) if '"ev":"swap"' in l]
        played += 1
        if not swaps or swaps[0].get("result") != "kept":
            print("FAIL: level %s step %s: the swap of cell %s %s was not kept (seed %d): %s"
                  % (level, step, cell, way, seed, swaps[:1]))
            failed += 1
sys.exit(1 if failed else print("tutorial_boards: %d tutorial swaps kept" % played))
PY
