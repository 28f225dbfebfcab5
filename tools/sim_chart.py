#!/usr/bin/python3
"""The difficulty curve of `crumble sim` runs: win rate by level with its 95% interval for each run
(one line a bot), the stars of each run stacked below, and the planned band of win rates shaded.

    /usr/bin/python3 tools/sim_chart.py RUN.json [RUN2.json ...] --out chart.svg [--planned 40-70]
                                        [--bands data/levels/curve.json]

--bands shades a band for each level from a curve file ({"levels": [{"level": N, "low": 0.9,
"high": 1.0}, ...]}, rates from 0 to 1), matched to the runs' levels by number.

Debian's matplotlib (python3-matplotlib), run by Debian's /usr/bin/python3; the format follows the
name (.svg or .png).
"""
import argparse
import json
import os
import sys

import matplotlib

matplotlib.use("Agg")  # no display: the chart is a file
import matplotlib.pyplot as plt  # noqa: E402

STAR_COLOURS = ["#c8c8c8", "#f3d27a", "#e9a93b", "#c9741c"]


def fail(message):
    print("sim_chart: " + message, file=sys.stderr)
    sys.exit(2)


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            run = json.load(f)
    except (OSError, ValueError) as e:
        fail("%s: %s" % (path, e))
    if not isinstance(run, dict) or not isinstance(run.get("levels"), list):
        fail("%s: not the JSON of a `crumble sim` run" % path)
    return run


def planned_band(text):
    try:
        lo, hi = (float(x) for x in text.split("-", 1))
    except ValueError:
        fail("--planned %s: expected LO-HI in percent, e.g. 40-70" % text)
    if not 0 <= lo <= hi <= 100:
        fail("--planned %s: expected 0 <= LO <= HI <= 100" % text)
    return lo, hi


def level_bands(path):
    try:
        with open(path, encoding="utf-8") as f:
            bands = {int(b["level"]): (100.0 * float(b["low"]), 100.0 * float(b["high"]))
                     for b in json.load(f)["levels"]}
    except (OSError, ValueError, KeyError, TypeError) as e:
        fail("--bands %s: %s" % (path, e))
    if not all(0 <= lo <= hi <= 100 for lo, hi in bands.values()):
        fail("--bands %s: expected 0 <= low <= high <= 1 for every level" % path)
    return bands


def level_number(name):
    base = os.path.basename(name)
    base = base[:-5] if base.endswith(".json") else base
    return int(base) if base.isdigit() else None


def label(run):
    name = run.get("bot", "?")
    if name == "mcts" and "rollouts" in run:
        name += " (%d rollouts)" % run["rollouts"]
    return "%s, %d plays" % (name, run.get("plays", 0))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("runs", nargs="+", help="JSON files of `crumble sim --json`")
    parser.add_argument("--out", required=True, help="chart file, .svg or .png")
    parser.add_argument("--planned", help="LO-HI: the win rates aimed at, in percent")
    parser.add_argument("--bands", help="a curve file: the win rates aimed at, level by level")
    args = parser.parse_args()
    ext = os.path.splitext(args.out)[1].lower()
    if ext not in (".svg", ".png"):
        fail("--out %s: the name says the format: .svg or .png" % args.out)
    runs = [load(p) for p in args.runs]

    # Levels in the order the first run gives them, then any the others add.
    levels = []
    for run in runs:
        for level in run["levels"]:
            if level["level"] not in levels:
                levels.append(level["level"])
    x = {name: k for k, name in enumerate(levels)}

    fig, (top, bottom) = plt.subplots(
        2, 1, figsize=(min(max(6.0, 1.1 * len(levels) + 3), 16.0), 7.5), sharex=True,
        gridspec_kw={"height_ratios": [3, 2]}
    )
    many = len(levels) > 30  # a long campaign: a line through the rates, a label every tenth level
    if args.planned:
        lo, hi = planned_band(args.planned)
        top.axhspan(lo, hi, color="#9bd3a4", alpha=0.35, label="planned %g-%g%%" % (lo, hi), zorder=0)
    if args.bands:
        bands = level_bands(args.bands)
        xs = [k for k, name in enumerate(levels) if level_number(name) in bands]
        if xs:
            lows = [bands[level_number(levels[k])][0] for k in xs]
            highs = [bands[level_number(levels[k])][1] for k in xs]
            top.fill_between(xs, lows, highs, step="mid", color="#9bd3a4", alpha=0.45, label="planned band",
                             zorder=0)
    spread = 0.08 * (len(runs) - 1)
    for r, run in enumerate(runs):
        shift = -spread / 2 + (spread / max(len(runs) - 1, 1)) * r if len(runs) > 1 else 0.0
        xs, rates, below, above = [], [], [], []
        for level in run["levels"]:
            rate = 100.0 * level["win_rate"]
            lo95, hi95 = (100.0 * v for v in level["wilson95"])
            xs.append(x[level["level"]] + shift)
            rates.append(rate)
            below.append(max(rate - lo95, 0.0))  # rounding can put an end a hair inside
            above.append(max(hi95 - rate, 0.0))
        top.errorbar(xs, rates, yerr=[below, above], marker="o", capsize=0 if many else 4,
                     markersize=3 if many else 6, linewidth=0.8 if many else 1.5, elinewidth=0.8,
                     label=label(run))
    top.set_ylim(0, 100)
    top.set_ylabel("win rate, % (95% Wilson interval)")
    top.set_title("Difficulty by level")
    top.grid(axis="y", alpha=0.3)
    top.legend(loc="best", fontsize="small")

    # Stars: each run's bar split by 0 to 3 stars, runs side by side within a level.
    width = 0.8 / len(runs)
    for r, run in enumerate(runs):
        for level in run["levels"]:
            total = max(sum(level["stars"]), 1)
            base = 0.0
            at = x[level["level"]] - 0.4 + width * (r + 0.5)
            for s, count in enumerate(level["stars"]):
                share = 100.0 * count / total
                bottom.bar(at, share, width * 0.9, bottom=base, color=STAR_COLOURS[s], edgecolor="white",
                           label=("%d star%s" % (s, "" if s == 1 else "s")) if (r == 0 and level is run["levels"][0])
                           else None)
                base += share
    bottom.set_ylim(0, 100)
    bottom.set_ylabel("plays, % by stars")
    ticks = [k for k, n in enumerate(levels) if not many or k == 0 or (level_number(n) or 1) % 10 == 0]
    bottom.set_xticks(ticks)
    bottom.set_xticklabels([str(level_number(levels[k])) if many and level_number(levels[k]) is not None
                            else os.path.basename(levels[k]) for k in ticks])
    bottom.set_xlabel("level" + ("" if len(runs) == 1 else " (bars: the runs in the order given)"))
    bottom.legend(loc="upper left", bbox_to_anchor=(1.0, 1.0), fontsize="small")
    fig.tight_layout()
    try:
        fig.savefig(args.out, format=ext[1:])
    except OSError as e:
        fail("--out %s: %s" % (args.out, e))


if __name__ == "__main__":
    main()
