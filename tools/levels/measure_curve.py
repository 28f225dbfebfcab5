#!/usr/bin/env python3
"""Measures the campaign's win rates and writes them into the table of data/levels/README.md, with
the chart data/levels/curve.svg.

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


def chart(points, bands, path):
    """The planned bands as a shaded strip, each measured rate as a dot on its 95% interval."""
    w, h, left, top, bottom = 900, 300, 40, 10, 30
    def x(n):
        return left + (n - 1) * (w - left - 10) / 99.0
    def y(r):
        return top + (1 - r) * (h - top - bottom)
    upper = " ".join("%.1f,%.1f" % (x(n), y(bands[n]["high"])) for n in sorted(bands))
    lower = " ".join("%.1f,%.1f" % (x(n), y(bands[n]["low"])) for n in sorted(bands, reverse=True))
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
           'font-size="11">' % (w, h), '<rect width="100%" height="100%" fill="white"/>',
           '<polygon points="%s %s" fill="#f3d9b1"/>' % (upper, lower)]
    for r in (0, 0.25, 0.5, 0.75, 1.0):
        out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>' % (left, w - 10, y(r), y(r)))
        out.append('<text x="4" y="%.1f">%d%%</text>' % (y(r) + 4, r * 100))
    for n in (1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100):
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%d</text>' % (x(n), h - 10, n))
    for n, m in sorted(points.items()):
        colour = "#7b3f00" if m["high"] >= bands[n]["low"] and m["low"] <= bands[n]["high"] else "#d00000"
        out.append('<line x1="%.1f" x2="%.1f" y1="%.1f" y2="%.1f" stroke="%s"/>' % (
            x(n), x(n), y(m["low"]), y(m["high"]), colour))
        out.append('<circle cx="%.1f" cy="%.1f" r="2.5" fill="%s"/>' % (x(n), y(m["rate"]), colour))
    out.append("</svg>")
    open(path, "w").write("\n".join(out) + "\n")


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
    points = {}
    for line in run.stdout.splitlines():
        m = json.loads(line)
        n = int(os.path.basename(m["file"]).split(".")[0])
        points[n] = m
        level = json.load(open(m["file"]))
        props = level["properties"]
        goal = str(props["target_text"]).split(":")[-1].split(".")[0].strip()
        b = bands[n]
        ok = m["high"] >= b["low"] and m["low"] <= b["high"]
        out_of_band += not ok
        rows.append("| %d | %s | %s | %.2f-%.2f | %.2f | %.2f-%.2f | %s |" % (
            n, goal, props["moves"], b["low"], b["high"], m["rate"], m["low"], m["high"], "" if ok else "out"))
    chart(points, bands, os.path.join(os.path.dirname(args.readme), "curve.svg"))
    table = "\n".join(["![planned bands and measured win rates](curve.svg)", "",
                       "%d plays a level; %d of %d levels out of their band." % (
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
