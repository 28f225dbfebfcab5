#!/usr/bin/env python3
"""Renders a sample board from the art (tiles, border pieces, waffles, items, cages) to a PNG.

    python3 tools/art/preview_board.py OUT.png
Border pieces are chosen with the board's naming rule, so this also shows whether they join up.
Needs rsvg-convert.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ART = os.path.join(HERE, "..", "..", "assets", "art")

# 'X' = a playable cell (light and dark tiles alternate), '.' = no cell.
LAYOUT = [
    "..XXXXX..",
    ".XXXXXXX.",
    "XXXX.XXXX",
    "XXX...XXX",
    "XXXX.XXXX",
    "XXXXXXXXX",
    "X.XXXXX.X",
    "XXXXXXXXX",
]
def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/board.png"
    offset = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    with open(os.path.join(ART, "sprites.json")) as fh:
        sprites = json.load(fh)["sprites"]
    names = [n for n in sorted(sprites) if n.startswith("Prefabs/Cookies/") or
             (n.startswith("Prefabs/Items/") and not any(w in n for w in ("waffle", "cage", "box")))]
    rows, cols = len(LAYOUT), len(LAYOUT[0])
    unit = 100  # px per world unit
    pitch = 0.95 * unit
    margin = 40
    W, H = cols * pitch + 2 * margin, rows * pitch + 3 * margin  # room for the exits below

    def tile(i, j):
        return 0 <= i < rows and 0 <= j < cols and LAYOUT[i][j] == "X"

    def place(name, cx, cy):
        s = sprites[name]
        w, h = s["width"], s["height"]
        return '<image href="%s" x="%.2f" y="%.2f" width="%d" height="%d"/>' % (
            s["file"], cx - w / 2, cy - h / 2, w, h)

    def centre(i, j):
        return margin + (j + 0.5) * pitch, margin + (i + 0.5) * pitch

    bg = ('<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#e7a46e"/>'
          '<stop offset="1" stop-color="#b86a3c"/></linearGradient></defs><rect width="100%" height="100%" '
          'fill="url(#bg)"/>')
    layers = [bg]
    k = offset
    borders, items, waffles, cages = [], [], [], []
    bp = 0.55 * unit
    for i in range(rows):
        for j in range(cols):
            if not tile(i, j):
                continue
            cx, cy = centre(i, j)
            layers.append(place("Prefabs/PlayScene/TileLayer/%s" % ("LightTile" if (i + j) % 2 else "DarkTile"),
                                cx, cy))
            sides = [
                ("Top", "top_", (i - 1, j), (i - 1, j - 1), (i, j - 1), "left_bevel_", "top_", "left_corner_",
                 (i - 1, j + 1), (i, j + 1), "right_bevel", "top", "right_corner", (0, -bp)),
                ("Bottom", "bottom_", (i + 1, j), (i + 1, j - 1), (i, j - 1), "left_bevel_", "bottom_",
                 "left_corner_", (i + 1, j + 1), (i, j + 1), "right_bevel", "bottom", "right_corner", (0, bp)),
                ("Left", "left_", (i, j - 1), (i - 1, j - 1), (i - 1, j), "top_bevel_", "left_", "top_corner_",
                 (i + 1, j - 1), (i + 1, j), "bottom_bevel", "left", "bottom_corner", (-bp, 0)),
                ("Right", "right_", (i, j + 1), (i - 1, j + 1), (i - 1, j), "top_bevel_", "right_",
                 "top_corner_", (i + 1, j + 1), (i + 1, j), "bottom_bevel", "right", "bottom_corner", (bp, 0)),
            ]
            for (folder, s, nb, a1, a2, fa1, fa2, fa3, b1, b2, fb1, fb2, fb3, off) in sides:
                if tile(*nb):
                    continue
                a = fa1 if tile(*a1) else fa2 if tile(*a2) else fa3
                b = fb1 if tile(*b1) else fb2 if tile(*b2) else fb3
                borders.append(place("Prefabs/PlayScene/TileLayer/%s/%s%s%s" % (folder, s, a, b),
                                     cx + off[0], cy + off[1]))
            if (i * 7 + j * 3) % 5 == 0:
                waffles.append(place("Prefabs/Items/waffle_%d" % (1 + (i + j) % 3), cx, cy))
            items.append(place(names[k % len(names)], cx, cy))
            k += 1
            if (i * 5 + j) % 11 == 0:
                cages.append(place("Prefabs/Items/cage_1", cx, cy))
    boxes = []
    for j in (2, cols - 3):  # collectible exits under the bottom row
        if tile(rows - 1, j):
            cx, cy = centre(rows - 1, j)
            boxes.append(place("Prefabs/Items/collectible_box", cx, cy + 0.75 * unit))
    layers += borders + waffles + items + cages + boxes
    doc = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">%s</svg>' % (W, H, "".join(layers))
    tmp = tempfile.mkdtemp()
    try:
        shutil.copytree(ART, os.path.join(tmp, "art"))
        p = os.path.join(tmp, "art", "board.svg")
        with open(p, "w") as fh:
            fh.write(doc)
        subprocess.check_call(["rsvg-convert", p, "-o", out])
    finally:
        shutil.rmtree(tmp)
    print(out)


if __name__ == "__main__":
    main()
