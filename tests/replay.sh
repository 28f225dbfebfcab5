#!/usr/bin/env bash
# `crumble replay` end to end: result shape, a kept swap that scores, determinism, bad arguments.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CRUMBLE_DATA_DIR="$tmp/never-used"   # replay must not touch a profile even when one is named

python3 - "$bin" "$tmp" "$src" <<'PY'
import json, os, subprocess, sys
bin, tmp, src = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, os.path.join(src, "tools", "levels"))
import make_golden as bot

def replay(*args, events=None, level="1"):
    cmd = [bin, "replay", "--level", level, "--seed", "11", *args]
    if events:
        cmd += ["--events", events]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    return p

def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)

base = replay()
if base.returncode != 0:
    fail("plain replay exited %d: %s" % (base.returncode, base.stderr))
start = json.loads(base.stdout)
for key in ["level", "seed", "state", "moves_left", "score", "targets_left", "rows", "columns", "board"]:
    if key not in start:
        fail("result has no " + key)
if start["state"] != "WAITING_USER_SWAP" or start["score"] != 0 or len(start["targets_left"]) != 4:
    fail("unexpected start: %s" % base.stdout)
rows, cols = start["rows"], start["columns"]
if len(start["board"]) != rows or any(len(r) != cols for r in start["board"]):
    fail("board is not rows x columns")

# Find a swap the board keeps: two neighbouring plain cookies whose exchange makes a line of three.
grid = start["board"]
def colour(t):
    return t if t is not None and t in (3, 7, 11, 15, 19, 23) else None
def makes_line(g, i, j):
    c = colour(g[i][j])
    if c is None:
        return False
    for di, dj in ((0, 1), (1, 0)):
        n = 1
        for s in (1, -1):
            k = 1
            while 0 <= i + s*k*di < rows and 0 <= j + s*k*dj < cols and colour(g[i + s*k*di][j + s*k*dj]) == c:
                n += 1; k += 1
        if n >= 3:
            return True
    return False
found = None
for i in range(rows):
    for j in range(cols):
        if j + 1 < cols and colour(grid[i][j]) and colour(grid[i][j+1]):
            g = [r[:] for r in grid]; g[i][j], g[i][j+1] = g[i][j+1], g[i][j]
            if makes_line(g, i, j) or makes_line(g, i, j+1):
                found = (i, j, "right"); break
        if i + 1 < rows and colour(grid[i][j]) and colour(grid[i+1][j]):
            g = [r[:] for r in grid]; g[i][j], g[i+1][j] = g[i+1][j], g[i][j]
            if makes_line(g, i, j) or makes_line(g, i+1, j):
                found = (i, j, "down"); break
    if found:
        break
if not found:
    fail("no matching swap on the start board")
swap = "%d,%d,%s" % found

ev1, ev2 = os.path.join(tmp, "a.jsonl"), os.path.join(tmp, "b.jsonl")
one = replay("--swap", swap, "--swap", "0,0,up", events=ev1)
two = replay("--swap", swap, "--swap", "0,0,up", events=ev2)
if one.returncode != 0:
    fail("replay with swaps exited %d: %s" % (one.returncode, one.stderr))
if one.stdout != two.stdout or open(ev1).read() != open(ev2).read():
    fail("the same seed and swaps gave different results")
after = json.loads(one.stdout)
if after["moves_left"] != start["moves_left"] - 1 or after["score"] <= 0:
    fail("a kept swap must cost one move and score: %s" % one.stdout)
events = [json.loads(l) for l in open(ev1)]
swaps = [e for e in events if e["ev"] == "swap"]
if [s["result"] for s in swaps] != ["kept", "refused"]:
    fail("swap results: %s" % swaps)
if swaps[0]["from"] != [found[0], found[1]]:
    fail("kept swap reported from the wrong cell: %s" % swaps[0])
if not any(e["ev"] == "destroy" for e in events) or not any(e["ev"] == "create" and e["cause"] == "refill" for e in events):
    fail("a kept swap must destroy and refill")
if any("t" not in e for e in events):
    fail("every event needs a time")
if os.path.exists(os.path.join(tmp, "never-used")):
    fail("replay wrote into the data folder named by the environment")

for args, why in [(["--swap", "1,2,sideways"], "bad direction"),
                  (["--swap", "99,0,up"], "cell outside the board"),
                  (["--swap", "1,2"], "missing direction")]:
    p = replay(*args)
    if p.returncode == 0 or p.stderr.count("\n") != 1:
        fail("%s: expected one error line and a failure, got %d %r" % (why, p.returncode, p.stderr))
for args in (["replay", "--level", "1"], ["replay", "--level", "1", "--seed", "x"]):
    p = subprocess.run([bin, *args], capture_output=True, text=True)
    if p.returncode == 0 or p.stderr.count("\n") != 1:
        fail("%s: expected one error line and a failure, got %d %r" % (args, p.returncode, p.stderr))
p = subprocess.run([bin, "replay", "--level", "4242", "--seed", "1"], capture_output=True, text=True)
if p.returncode != 2 or "4242: no such level; the game has levels 1 to 100, 999" not in p.stderr:
    fail("a missing level must fail naming it: %r" % p.stderr)
broken = os.path.join(tmp, "7.json")
open(broken, "w").write('{"width": 3, "height": "x"}')
p = subprocess.run([bin, "replay", "--level", broken, "--seed", "1"], capture_output=True, text=True)
if p.returncode == 0 or p.stderr.count("\n") != 1 or "height" not in p.stderr:
    fail("a broken level file must fail with one clear line: %r" % p.stderr)
# The summary carries stars and the waffle and cage layers, each the board's shape.
for key in ["stars", "waffle", "cage"]:
    if key not in start:
        fail("result has no " + key)
for key in ["waffle", "cage"]:
    if len(start[key]) != rows or any(len(r) != cols for r in start[key]):
        fail(key + " is not rows x columns")
# A hole in the level's shape (level 2's cut corners) has no layers: null, as for its piece.
p = subprocess.run([bin, "replay", "--level", "2", "--seed", "1"], capture_output=True, text=True)
holes = json.loads(p.stdout)
for key in ["waffle", "cage"]:
    if holes[key][0][0] is not None or holes[key][0][2] is None or holes["board"][0][0] is not None:
        fail("a cell that does not exist must be null in %s: %r" % (key, holes[key][0]))

# A script of legal swaps plays one move per swap: on the gingerbread level, a second resolve after a
# climb releases the input a moment after the first, and a swap given then was once refused ("busy")
# or reported twice. These seeds did both.
for seed in (46, 49, 53):
    script = []
    for step in range(12):
        rc, out = bot.replay(bin, "999", seed, script)
        if rc != 0:
            fail("level 999 seed %d: replay failed" % seed)
        s = json.loads(out)
        if s["state"] != "WAITING_USER_SWAP":
            break
        cand = bot.candidates(s["board"])
        if not cand:
            break
        script.append(cand[(seed * 7 + step * 13) % len(cand)])
    log = os.path.join(tmp, "bot.events")
    bot.replay(bin, "999", seed, script, log)
    swaps = [json.loads(l) for l in open(log) if '"ev":"swap"' in l]
    if len(swaps) != len(script):
        fail("seed %d: %d swaps gave %d swap events" % (seed, len(script), len(swaps)))
    busy = [e for e in swaps if e.get("reason") == "busy"]
    if busy:
        fail("seed %d: swaps refused while the board was still busy: %s" % (seed, busy))
    if any(e["result"] == "refused" and "reason" not in e for e in swaps):
        fail("a refused swap must say why")

# --wait lets the clock run: a hint shows after the idle time, and waits keep their place among swaps.
# (Level 1 holds its hints back for the tutorial.)
p = replay("--wait", "8", events=os.path.join(tmp, "wait.events"), level="2")
hints = [json.loads(l) for l in open(os.path.join(tmp, "wait.events")) if '"ev":"hint"' in l]
if p.returncode != 0 or not hints or len(hints[0]["cells"]) < 2:
    fail("a wait of 8 s shows a hint with its cells: %r %r" % (p.stderr, hints))
for bad in ("-1", "x", "1e9"):
    p = replay("--wait", bad)
    if p.returncode != 2 or p.stderr.count("\n") != 1:
        fail("--wait %s must fail with one line: %r" % (bad, p.stderr))

# A board that no recolouring can give a move (three cells in a row, two colours) ends the replay
# with a clear state instead of playing on.
level = json.load(open(os.path.join(src, "data", "levels", "1.json")))
level["width"], level["height"] = 3, 1
for layer in level["layers"]:
    layer["width"], layer["height"] = 3, 1
    layer["data"] = layer["data"][:3]
level["properties"].update({"cookies": "1,1,0,0,0,0", "cookies_weight": "1,1,0,0,0,0"})
dead = os.path.join(tmp, "dead.json")
json.dump(level, open(dead, "w"))
p = subprocess.run([bin, "replay", "--level", dead, "--seed", "1", "--swap", "0,0,right"],
                   capture_output=True, text=True, timeout=120)
if p.returncode != 0 or json.loads(p.stdout)["state"] != "NO_MOVES" or "recolouring" not in p.stderr:
    fail("a board without any move must end as NO_MOVES with a message: %d %r %r" % (p.returncode, p.stdout, p.stderr))
print("replay: 1 passed, 0 failed")
PY
