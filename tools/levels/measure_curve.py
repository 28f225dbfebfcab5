#!/usr/bin/env python3
"""Measures the campaign's win rates with `crumble sim` and writes them into the table of
data/levels/README.md, with the chart data/levels/curve.png.

Each level is played --plays times by the player the curve is planned for (curve.json's "player":
the `crumble sim` arguments of the look-ahead bot) and, for a look at how a weaker player fares,
--targets-plays times by the sim's greedy targets bot (0 leaves it out). Seeds are ones the tuning
never used. The table gives the planned band, the measured rate with its 95% interval, the moves
and whether the level keeps to its band; the chart is drawn by the sim's own chart script.

Usage: tools/levels/measure_curve.py [--crumble build/crumble] [--plays 200] [--targets-plays 300]
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
LEVELS = os.path.join(ROOT, "data", "levels")
BEGIN, END = "<!-- curve table: tools/levels/measure_curve.py -->", "<!-- end of curve table -->"
SEED = 200001


def run_sim(crumble, files, player, plays, out):
    subprocess.run([crumble, "sim", "--level"] + files + player + ["--plays", str(plays), "--seed",
                    str(SEED), "--jobs", str(min(6, os.cpu_count() or 1)), "--json", out],
                   check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        return {int(os.path.basename(m["level"]).split(".")[0]): m for m in json.load(f)["levels"]}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--crumble", default=os.path.join(ROOT, "build", "crumble"))
    ap.add_argument("--plays", type=int, default=200)
    ap.add_argument("--targets-plays", type=int, default=300)
    ap.add_argument("--readme", default=os.path.join(LEVELS, "README.md"))
    args = ap.parse_args()
    curve_file = os.path.join(LEVELS, "curve.json")
    curve = json.load(open(curve_file))
    player = shlex.split(curve["player"])[2:]  # after "crumble sim"
    bot = player[player.index("--bot") + 1]
    bands = {l["level"]: l for l in curve["levels"]}
    files = [os.path.join(LEVELS, "%d.json" % n) for n in sorted(bands)]
    with tempfile.TemporaryDirectory() as tmp:
        runs = [os.path.join(tmp, bot + ".json")]
        measured = run_sim(args.crumble, files, player, args.plays, runs[0])
        weaker = {}
        if args.targets_plays > 0:
            runs.append(os.path.join(tmp, "targets.json"))
            weaker = run_sim(args.crumble, files, ["--bot", "targets"], args.targets_plays, runs[1])
        chart = os.path.join(os.path.dirname(args.readme), "curve.png")
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tools", "sim_chart.py")] + runs +
                       ["--bands", curve_file, "--out", chart], check=True)
    head = "| level | goal | moves | planned | %s bot | 95%% interval |%s |" % (bot, " targets |" if weaker else "")
    rows = [head, "|" + "---|" * (head.count("|") - 1)]
    out_of_band = 0
    for n in sorted(bands):
        m = measured[n]
        props = json.load(open(os.path.join(LEVELS, "%d.json" % n)))["properties"]
        goal = str(props["target_text"]).split(":")[-1].split(".")[0].strip()
        b, (low, high) = bands[n], m["wilson95"]
        ok = high >= b["low"] and low <= b["high"]
        out_of_band += not ok
        rows.append("| %d | %s | %s | %.2f-%.2f | %.2f | %.2f-%.2f |%s %s |" % (
            n, goal, props["moves"], b["low"], b["high"], m["win_rate"], low, high,
            " %.2f |" % weaker[n]["win_rate"] if weaker else "", "" if ok else "out"))
    note = "%d plays a level by `%s`; %d of %d levels out of their band." % (
        args.plays, curve["player"], out_of_band, len(bands))
    if weaker:
        note += (" The targets column: %d plays a level by the greedy targets bot, a weaker player, for"
                 " comparison." % args.targets_plays)
    table = "\n".join(["![planned bands and measured win rates](curve.png)", "", note, ""] + rows)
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
