#!/usr/bin/env python3
"""Plays the same bot games on two crumble builds and compares their summaries and event logs byte
for byte: the check that a change meant to keep the game (a refactor, a speed-up) keeps it on many
more games than tests/golden holds. The bot (make_golden's) mostly makes lines, sometimes drags a
random piece and sometimes waits for hints; its swaps are chosen on the NEW build.

    tools/levels/compare_builds.py OLD_EXE NEW_EXE [--seeds 100] [--swaps 30] [--jobs 12] [--games]

With --games a game counts as the same when its summary and the pieces' story are: every swap (kept,
undone or refused), combo, schedule, create, destroy, move, change, score, target, waffle, cage,
chocolate, gingerbread, collect, recolour and level_end line, in order, without times. For a change that
may move when looks, hints and input happen, but must not change what the player's moves do. It also
counts the games that are the same but whose logs are not byte for byte (their times moved), and says by
how much the times of the story's lines moved at most.
"""
import argparse
import concurrent.futures
import json
import random
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_golden import LEVELS, candidates  # noqa: E402

DIRECTIONS = ["up", "down", "left", "right"]


def run(exe, args, events):
    r = subprocess.run([exe, "replay", *args, "--events", events], capture_output=True, text=True)
    return r.returncode, r.stdout, Path(events).read_text() if Path(events).exists() else ""


def script(exe, level, seed, swaps, tmp):
    rng = random.Random(f"{level}/{seed}")
    args = ["--level", level, "--seed", str(seed)]
    for _ in range(swaps):
        rc, out, _ = run(exe, args, f"{tmp}/probe")
        if rc != 0:
            break
        summary = json.loads(out.strip().splitlines()[-1])
        if summary["state"] != "WAITING_USER_SWAP" or summary["moves_left"] < 1:
            break
        board = summary["board"]
        lines = candidates(board)
        if lines and rng.random() < 0.85:
            swap = rng.choice(lines)
        else:
            swap = f"{rng.randrange(len(board))},{rng.randrange(len(board[0]))},{rng.choice(DIRECTIONS)}"
        args += ["--swap", swap]
        if rng.random() < 0.1:
            args += ["--wait", str(rng.choice([0.4, 2.5, 6.1]))]
    return args


GAME_EVENTS = {"swap", "combo", "schedule", "create", "destroy", "move", "change", "score", "target",
               "waffle", "cage", "chocolate", "gingerbread", "collect", "recolour", "level_end"}


def story(result):
    """The summary and the pieces' events of a run without times, and the times apart."""
    rc, out, log = result
    lines, times = [], []
    for line in log.splitlines():
        event = json.loads(line)
        if event.get("ev") in GAME_EVENTS:
            times.append(event.pop("t", 0.0))
            lines.append(json.dumps(event, sort_keys=True))
    return (rc, out, lines), times


def game(old, new, level, seed, swaps, games_only):
    with tempfile.TemporaryDirectory() as tmp:
        args = script(new, level, seed, swaps, tmp)
        a = run(old, args, f"{tmp}/old")
        b = run(new, args, f"{tmp}/new")
    moved = 0.0
    if games_only:
        (sa, ta), (sb, tb) = story(a), story(b)
        same = sa == sb
        if same:
            moved = max((abs(x - y) for x, y in zip(ta, tb)), default=0.0)
    else:
        same = a == b
    return level, seed, same, a == b, moved, b[2].count("\n"), b[2].count('"result":"kept"')


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--seeds", type=int, default=100)
    p.add_argument("--swaps", type=int, default=30)
    p.add_argument("--jobs", type=int, default=12)
    p.add_argument("--games", action="store_true", help="compare the games without their times")
    o = p.parse_args()
    jobs = [(level, seed) for level in LEVELS for seed in range(1, o.seeds + 1)]
    differ = lines = kept = retimed = 0
    moved = 0.0
    with concurrent.futures.ThreadPoolExecutor(o.jobs) as pool:
        for level, seed, same, exact, by, n, k in pool.map(
                lambda j: game(o.old, o.new, *j, o.swaps, o.games), jobs):
            lines += n
            kept += k
            if not same:
                differ += 1
                print(f"differs: --level {level} --seed {seed}", flush=True)
            elif not exact:
                retimed += 1
                moved = max(moved, by)
    what = "games (without times)" if o.games else "games"
    print(f"{len(jobs)} {what}, {kept} kept swaps, {lines} event lines: {differ} differ")
    if o.games:
        print(f"of the same games, {retimed} have logs that differ in times or hint lines; "
              f"the story's times moved by at most {moved:.6f} s")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
