#!/usr/bin/python3
"""Records reference replays of the sample levels: a simple bot picks swaps that make a line, and
each game's final summary and event log are kept, so a change that should not alter the game can be
checked against them byte for byte (tests/golden.sh).

    tools/levels/make_golden.py [CRUMBLE [OUT_DIR]]   (default build/crumble and tests/golden)
"""
import json
import subprocess
import sys
import tempfile
from pathlib import Path

LEVELS = ["1", "2", "3", "4", "5", "999"]
SEEDS = [1, 7, 42]
STEPS = 20


def colour(t):
    if t is None:
        return None
    if 3 <= t <= 26:
        return (t - 3) // 4 + 1
    if 48 <= t <= 53:
        return t - 47
    return None


def makes_line(board, i, j, colour_at):
    c = colour_at(i, j)
    if c is None:
        return False
    for di, dj in ((0, 1), (1, 0)):
        n = 1
        for s in (1, -1):
            k = 1
            while colour_at(i + s * di * k, j + s * dj * k) == c:
                n += 1
                k += 1
        if n >= 3:
            return True
    return False


def candidates(board):
    rows, cols = len(board), len(board[0])
    out = []
    for i in range(rows):
        for j in range(cols):
            for di, dj, name in ((0, 1, "right"), (1, 0, "down")):
                a, b = (i, j), (i + di, j + dj)
                if b[0] >= rows or b[1] >= cols:
                    continue
                ta, tb = board[a[0]][a[1]], board[b[0]][b[1]]
                if ta is None or tb is None:
                    continue
                if ta == 2 or tb == 2:
                    out.append(f"{i},{j},{name}")
                    continue

                def colour_at(r, c):
                    if r < 0 or c < 0 or r >= rows or c >= cols:
                        return None
                    if (r, c) == a:
                        return colour(tb)
                    if (r, c) == b:
                        return colour(ta)
                    return colour(board[r][c])

                if makes_line(board, a[0], a[1], colour_at) or makes_line(board, b[0], b[1], colour_at):
                    out.append(f"{i},{j},{name}")
    return out


def replay(exe, level, seed, swaps, events=None):
    cmd = [exe, "replay", "--level", level, "--seed", str(seed)]
    for s in swaps:
        cmd += ["--swap", s]
    if events:
        cmd += ["--events", events]
    r = subprocess.run(cmd, capture_output=True, text=True)
    return r.returncode, r.stdout


def main():
    root = Path(__file__).resolve().parents[2]
    exe = sys.argv[1] if len(sys.argv) > 1 else str(root / "build" / "crumble")
    out_dir = Path(sys.argv[2]) if len(sys.argv) > 2 else root / "tests" / "golden"
    out_dir.mkdir(parents=True, exist_ok=True)
    for level in LEVELS:
        for seed in SEEDS:
            swaps = []
            for step in range(STEPS):
                rc, out = replay(exe, level, seed, swaps)
                if rc != 0:
                    break
                summary = json.loads(out)
                if summary["state"] != "WAITING_USER_SWAP" or summary["moves_left"] < 1:
                    break
                cand = candidates(summary["board"])
                if not cand:
                    break
                swaps.append(cand[(seed * 7 + step * 13) % len(cand)])
            name = f"level{level}_seed{seed}"
            (out_dir / f"{name}.args").write_text(" ".join(
                ["--level", level, "--seed", str(seed)] + [x for s in swaps for x in ("--swap", s)]) + "\n")
            with tempfile.TemporaryDirectory() as tmp:
                ev = str(Path(tmp) / "events")
                rc, out = replay(exe, level, seed, swaps, ev)
                (out_dir / f"{name}.out").write_text(out)
                (out_dir / f"{name}.events").write_text(Path(ev).read_text())
            print(name, len(swaps), "swaps", file=sys.stderr)


if __name__ == "__main__":
    main()
