#!/usr/bin/env python3
"""Measures the campaign's win rates and writes them into the table of data/levels/README.md.

Each level is played --plays times by crumble-winrate's greedy player (seeds the tuning never
used); the table gives the planned band from curve.json, the measured rate with its 95% interval,
the moves and whether the level keeps to its band.

Usage: tools/levels/measure_curve.py [--winrate build/crumble-winrate] [--plays 500]
"""
import argparse
import json
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS = os.path.join(HERE, "..", "..", "data", "levels")
BEGIN, END = "<!-- curve table: tools/levels/measure_curve.py -->", "<!-- end of curve table -->"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--winrate", default=os.path.join(HERE, "..", "..", "build", "crumble-winrate"))
    ap.add_argument("--plays", type=int, default=500)
    ap.add_argument("--readme", default=os.path.join(LEVELS, "README.md"))
    args = ap.parse_args()
    bands = {l["level"]: l for l in json.load(open(os.path.join(LEVELS, "curve.json")))["levels"]}
    files = [os.path.join(LEVELS, "%d.json" % n) for n in sorted(bands)]
    run = subprocess.run([args.winrate, "--plays", str(args.plays), "--threads", "6", "--first-seed", "200001"]
                         + files, check=True, capture_output=True, text=True)
    rows = ["| level | goal | moves | planned | measured | 95% interval | |", "|---|---|---|---|---|---|---|"]
    out_of_band = 0
    for line in run.stdout.splitlines():
        m = json.loads(line)
        n = int(os.path.basename(m["file"]).split(".")[0])
        level = json.load(open(m["file"]))
        props = level["properties"]
        goal = str(props["target_text"]).split(":")[-1].split(".")[0].strip()
        b = bands[n]
        ok = m["high"] >= b["low"] and m["low"] <= b["high"]
        out_of_band += not ok
        rows.append("| %d | %s | %s | %.2f-%.2f | %.2f | %.2f-%.2f | %s |" % (
            n, goal, props["moves"], b["low"], b["high"], m["rate"], m["low"], m["high"], "" if ok else "out"))
    table = "\n".join(["%d plays a level; %d of %d levels out of their band." % (
        args.plays, out_of_band, len(bands)), ""] + rows)
    text = open(args.readme, encoding="utf-8").read()
    block = BEGIN + "\n" + table + "\n" + END
    if BEGIN in text:
        text = re.sub(re.escape(BEGIN) + ".*?" + re.escape(END), lambda _: block, text, flags=re.S)
    else:
        text = text.rstrip("\n") + "\n\n" + block + "\n"
    open(args.readme, "w", encoding="utf-8").write(text)
    print("%d levels measured, %d out of their band" % (len(bands), out_of_band))


if __name__ == "__main__":
    main()
