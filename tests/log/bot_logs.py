#!/usr/bin/python3
"""The event log is the board's history: tools/levels/rebuild_log.py rebuilds the board from a log
alone, and here it must give the summary's board for every reference game of tests/golden and, after
every move, for bot games (lines, random drags, waits, start boosters and, on level 999, the bar's
boosters). A bot game of N steps is played N+1 times, once per prefix: each run's log and summary
are the game after that step.

    bot_logs.py CRUMBLE SOURCE_DIR [--seeds N] [--steps N] [--jobs N]
"""
import argparse
import concurrent.futures
import json
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(sys.argv[2] if len(sys.argv) > 2 else ".").resolve()
sys.path.insert(0, str(SOURCE / "tools" / "levels"))
from make_golden import LEVELS, candidates  # noqa: E402
from rebuild_log import LogError, check  # noqa: E402

DIRECTIONS = ["up", "down", "left", "right"]
STOCK = ["single_breaker", "row_breaker", "column_breaker", "rainbow_breaker", "oven_breaker",
         "begin_rainbow", "begin_bomb_breaker", "begin_five_moves"]


def goldens():
    failed = []
    games = sorted((SOURCE / "tests" / "golden").glob("*.events"))
    for events in games:
        summary = json.loads(events.with_suffix(".out").read_text())
        try:
            check(events.read_text(), summary)
        except LogError as e:
            failed.append(f"tests/golden/{events.name}: {e}")
    return len(games), failed


def next_step(rng, level, board):
    rows, cols = len(board), len(board[0])
    cell = lambda: (rng.randrange(rows), rng.randrange(cols))  # noqa: E731
    roll = rng.random()
    if level == "999" and roll < 0.12:
        kind = rng.choice(["single", "row", "column", "rainbow", "oven"])
        cells = [cell(), cell()] if kind == "oven" else [cell()]
        return ["--booster", ",".join([kind] + [str(v) for c in cells for v in c])]
    if roll < 0.2:
        return ["--wait", str(rng.choice([0.4, 2.5, 6.1]))]
    lines = candidates(board)
    if lines and roll < 0.9:
        return ["--swap", rng.choice(lines)]
    i, j = cell()
    return ["--swap", f"{i},{j},{rng.choice(DIRECTIONS)}"]


def game(exe, level, seed, steps, tmp):
    """None when every prefix rebuilds, else what differs; and the boards checked."""
    rng = random.Random(f"log/{level}/{seed}")
    base = ["--level", level, "--seed", str(seed)]
    if seed % 3 == 0:
        base += ["--begin", "rainbow,bomb,five_moves"]
    stock = Path(tmp) / "stock"
    subprocess.run([exe, "progress", "--data-dir", str(stock)] + [a for k in STOCK for a in ("--set", f"{k}=3")],
                   check=True, capture_output=True)
    args = []
    for k in range(steps + 1):
        data = Path(tmp) / f"data{k}"
        shutil.copytree(stock, data)  # each run spends its own copy of the stock
        events = Path(tmp) / f"events{k}"
        cmd = [exe, "replay", *base, *args, "--data-dir", str(data), "--events", str(events)]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0 or not r.stdout.strip():
            return f"{' '.join(cmd[1:])}: status {r.returncode}: {r.stderr.strip()[:300]}", k
        summary = json.loads(r.stdout)
        try:
            check(events.read_text(), summary)
        except LogError as e:
            return f"{' '.join(cmd[1:])}: {e}", k
        if summary["state"] != "WAITING_USER_SWAP" or summary["moves_left"] < 1:
            return None, k + 1
        args += next_step(rng, level, summary["board"])
    return None, steps + 1


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("crumble")
    p.add_argument("source")
    p.add_argument("--seeds", type=int, default=6)
    p.add_argument("--steps", type=int, default=18)
    p.add_argument("--jobs", type=int, default=4)
    o = p.parse_args()
    golden, failed = goldens()
    jobs = [(level, seed) for level in LEVELS for seed in range(1, o.seeds + 1)]
    boards = 0

    def one(job):
        with tempfile.TemporaryDirectory() as tmp:
            return job, game(o.crumble, *job, o.steps, tmp)

    with concurrent.futures.ThreadPoolExecutor(o.jobs) as pool:
        for (level, seed), (problem, checked) in pool.map(one, jobs):
            boards += checked
            if problem:
                failed.append(f"level {level} seed {seed}: {problem}")
    for line in failed:
        print("FAIL:", line)
    print(f"{golden} reference games and {len(jobs)} bot games ({boards} boards after a step): "
          f"{len(failed)} logs do not rebuild their board")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
