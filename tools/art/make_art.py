#!/usr/bin/env python3
"""Writes every SVG under assets/art/ and the sprite manifest assets/art/sprites.json.

The SVG files are committed; this script is only needed to change the art. Run it from anywhere:
    python3 tools/art/make_art.py
Cell pieces use a 100 x 100 view box and are listed at 95 x 95 px (one cell is 0.95 world units,
drawn at 100 px per unit). Every sprite is centred on its object's position.
"""

import json
import math
import os
import random
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from artlib import (CHOC, COLORS, DOUGH, PALETTE, Doc, circle, circle_path, ellipse, f, g, gloss,  # noqa: E402
                    path, rect, ring_sector, rounded_poly, scale_about, shadow, star_path)

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ART = os.path.join(ROOT, "assets", "art")
CELL = 95  # pixel size of a cell piece

SPRITES = {}
FILES = {}
EXTRA = []


def emit(group, name, doc, sprite=None, px=None):
    """Store a document as assets/art/group/name.svg and, when sprite is given, list it."""
    rel = "%s/%s.svg" % (group, name)
    FILES[rel] = doc.text()
    if sprite:
        w, h = px if px else (doc.w, doc.h)
        SPRITES[sprite] = {"file": rel, "width": int(round(w)), "height": int(round(h))}
    return rel


def cell_doc(prefix):
    return Doc(prefix, CELL, CELL, (0, 0, 100, 100))


# ---------------------------------------------------------------------------------------------
# Cookie silhouettes: one per colour so that colour-blind players can tell them apart.
# Each entry: path, the centre used to inset the icing, and where sprinkles may sit.

def _hexagon():
    pts = []
    for k in range(6):
        a = math.radians(-90 + 60 * k)
        pts.append((50 + 42 * math.cos(a), 49 + 41 * math.sin(a)))
    return rounded_poly(pts, 9)


SHAPES = {
    # drop, point up
    "blue": ("M50 7C53 19 81 35 81 57A31 31 0 1 1 19 57C19 35 47 19 50 7Z", (50, 56)),
    # rounded square
    "green": ("M30 12H70Q88 12 88 30V70Q88 88 70 88H30Q12 88 12 70V30Q12 12 30 12Z", (50, 50)),
    # round
    "orange": (circle_path(50, 50, 40), (50, 50)),
    # hexagon, point up
    "purple": (_hexagon(), (50, 49)),
    # heart
    "red": ("M50 88C25 71 9 55 10 35C11 20 23 11 35 11C42 11 47 15 50 21C53 15 58 11 65 11C77 11 89 20 90 35"
            "C91 55 75 71 50 88Z", (50, 47)),
    # star
    "yellow": (star_path(50, 53, 45, 24, 5, 7, 4), (50, 53)),
}

# Sprinkles on plain cookies: (x, y, angle) in the unscaled box.
SPRINKLES = {
    "blue": [(42, 52, 30), (58, 64, -40), (50, 76, 80), (61, 46, 10)],
    "green": [(35, 60, 20), (62, 38, -30), (64, 64, 60), (46, 72, -10), (48, 48, 75)],
    "orange": [(36, 58, 20), (62, 40, -40), (60, 66, 70), (46, 72, -15), (50, 50, 80)],
    "purple": [(38, 58, 35), (60, 40, -30), (62, 62, 80), (48, 72, -20)],
    "red": [(34, 40, 40), (64, 36, -30), (50, 56, 70), (58, 68, -15)],
    "yellow": [(50, 44, 10), (43, 62, 60), (58, 62, -50)],
}
SPRINKLE_COLORS = ["#ffffff", "#fff2b0", "#ffd1e6", "#c9f0ff"]

ICING_INSET = 0.82


def cookie_body(doc, color, icing=None, dough=True, sprinkles=True):
    """Shadow, baked rim and glazed icing of a cookie of the given silhouette colour.

    Returns the parts and the icing transform so that overlays can be clipped to the icing."""
    d, (cx, cy) = SHAPES[color]
    light, mid, dark, deep = icing or PALETTE[color]
    it = scale_about(ICING_INSET, cx, cy)
    parts = [shadow(doc, d, dy=4, sd=2.6, op=0.35)]
    if dough:
        dg = doc.lin([(0, DOUGH[0]), (0.55, DOUGH[1]), (1, DOUGH[2])], 0, 0, 0, 1)
        parts.append(path(d, fill=dg, stroke=DOUGH[3], stroke_width=1.8, stroke_linejoin="round"))
        # a few baked speckles on the rim
        parts.append(path(d, fill="none", stroke=DOUGH[3], stroke_width=1.2, stroke_dasharray="1 9",
                          stroke_linecap="round", opacity=0.45, transform=scale_about(0.91, cx, cy)))
    ig = doc.rad([(0, light), (0.5, mid), (1, dark)], 0.38, 0.3, 0.8)
    parts.append(path(d, fill=ig, stroke=deep, stroke_width=1.6, stroke_opacity=0.55, transform=it,
                      stroke_linejoin="round"))
    # soft rim shade inside the icing edge
    parts.append(path(d, fill="none", stroke=deep, stroke_width=5, stroke_opacity=0.18,
                      transform=scale_about(ICING_INSET * 0.96, cx, cy)))
    if sprinkles and color in SPRINKLES:
        sp = []
        for k, (x, y, a) in enumerate(SPRINKLES[color]):
            sp.append(rect(x - 4.5, y - 1.6, 9, 3.2, 1.6, fill=SPRINKLE_COLORS[k % len(SPRINKLE_COLORS)],
                           transform="rotate(%d %s %s)" % (a, f(x), f(y)), stroke=deep, stroke_width=0.6,
                           stroke_opacity=0.35))
        parts.append(g(sp))
    return parts, it


def cookie_gloss(doc, color):
    d, (cx, cy) = SHAPES[color]
    it = scale_about(ICING_INSET, cx, cy)
    top = {"blue": 38, "yellow": 30, "red": 26, "purple": 28}.get(color, 28)
    return [gloss(doc, d, cx=38, cy=top, rx=22, ry=12, rot=-30, op=0.8, clip_transform=it),
            ellipse(31, top - 1, 4.5, 2.6, fill="#ffffff", opacity=0.9, transform="rotate(-35 31 %d)" % (top - 1))]


def stripes(doc, color, kind):
    """Breaker marks clipped to the icing: column (vertical), row (horizontal) or x (diagonals)."""
    d, (cx, cy) = SHAPES[color]
    deep = PALETTE[color][3]
    cl = doc.clip(path(d, transform=scale_about(ICING_INSET, cx, cy)))
    sg = doc.lin([(0, "#ffffff", 0.75), (0.5, "#ffffff"), (1, "#ffffff", 0.75)], 0, 0, 1, 0)
    out = []
    if kind in ("column", "row"):
        for off in (-14, 0, 14):
            if kind == "column":
                out.append(rect(cx + off - 4, 0, 8, 100, fill=sg, stroke=deep, stroke_width=1.1,
                                stroke_opacity=0.5))
            else:
                out.append(rect(0, cy + off - 4, 100, 8, fill="#ffffff", stroke=deep, stroke_width=1.1,
                                stroke_opacity=0.5))
    else:
        for a in (45, -45):
            out.append(rect(cx - 60, cy - 5.5, 120, 11, fill="#ffffff", stroke=deep, stroke_width=1.2,
                            stroke_opacity=0.55, transform="rotate(%d %s %s)" % (a, f(cx), f(cy))))
        out.append(circle(cx, cy, 5, fill="#ffffff"))
    return g(out, clip_path=cl)


def arrows(color, kind):
    """Small arrow heads beyond the icing, pointing along the breaker's line."""
    d, (cx, cy) = SHAPES[color]
    deep = PALETTE[color][3]
    a = []
    if kind == "column":
        a.append("M%s 3l-6 7h12z" % f(cx))
        a.append("M%s 97l-6 -7h12z" % f(cx))
    else:
        a.append("M3 %sl7 -6v12z" % f(cy))
        a.append("M97 %sl-7 -6v12z" % f(cy))
    return path("".join(a), fill="#ffffff", stroke=deep, stroke_width=1.4, stroke_linejoin="round")


def bomb_glow(doc, color):
    light, mid, dark, deep = PALETTE[color]
    hg = doc.rad([(0, "#ffffff"), (0.6, light), (0.8, mid, 0.8), (1, mid, 0)], 0.5, 0.5, 0.5)
    sparks = [path(star_path(x, y, 7, 1.8, 4, 0.5, 0.3), fill="#ffffff", stroke=deep, stroke_width=0.8,
                   stroke_opacity=0.5) for x, y in ((11, 12), (89, 12), (11, 88), (89, 88))]
    return g([circle(50, 50, 50, fill=hg)] + sparks)


def bomb_ring(doc, color):
    d, (cx, cy) = SHAPES[color]
    deep = PALETTE[color][3]
    cg = doc.rad([(0, "#ffffff"), (0.6, "#ffffff", 0.85), (1, "#ffffff", 0)], 0.5, 0.5, 0.5)
    return [path(d, fill="none", stroke=deep, stroke_width=7, stroke_opacity=0.35,
                 transform=scale_about(0.5, cx, cy)),
            path(d, fill="none", stroke="#ffffff", stroke_width=5.5, transform=scale_about(0.5, cx, cy)),
            circle(cx, cy, 9, fill=cg),
            path(star_path(cx, cy, 7, 2.2, 4, 0.6, 0.4), fill="#ffffff")]


def make_cookie(color, kind):
    name = color if kind == "plain" else "%s_%s_breaker" % (color, kind)
    doc = cell_doc(name)
    if kind == "bomb":
        doc.add(bomb_glow(doc, color))
    parts, _ = cookie_body(doc, color, sprinkles=(kind == "plain"))
    doc.add(*parts)
    if kind in ("column", "row", "x"):
        doc.add(stripes(doc, color, kind))
    if kind == "bomb":
        doc.add(*bomb_ring(doc, color))
    doc.add(*cookie_gloss(doc, color))
    if kind in ("column", "row"):
        doc.add(arrows(color, kind))
    emit("cookies", name, doc, "Prefabs/Cookies/" + name, (CELL, CELL))


def make_rainbow():
    doc = cell_doc("rainbow")
    halo = doc.rad([(0, "#ffffff", 0.9), (0.6, "#fff4c2", 0.6), (1, "#ffe08a", 0)], 0.5, 0.5, 0.5)
    doc.add(circle(50, 50, 50, fill=halo))
    ring = circle_path(50, 50, 41) + circle_path(50, 50, 12)
    doc.add(path(ring, fill="#3b1e08", opacity=0.35, filter=doc.blur(2.6), transform="translate(0 4)",
                 fill_rule="evenodd"))
    dg = doc.lin([(0, DOUGH[0]), (0.55, DOUGH[1]), (1, DOUGH[2])], 0, 0, 0, 1)
    doc.add(path(ring, fill=dg, stroke=DOUGH[3], stroke_width=1.8, fill_rule="evenodd"))
    for k, c in enumerate(COLORS):
        a0 = -90 + k * 60
        doc.add(path(ring_sector(50, 50, 15, 37.5, a0 - 0.5, a0 + 60.5), fill=PALETTE[c][1]))
    # glaze shading: lit top-left, shaded bottom-right
    sh = doc.rad([(0, "#ffffff", 0.55), (0.45, "#ffffff", 0), (0.8, "#000000", 0), (1, "#000000", 0.28)],
                 0.36, 0.3, 0.75)
    doc.add(path(circle_path(50, 50, 37.5) + circle_path(50, 50, 15), fill=sh, fill_rule="evenodd"))
    doc.add(path(circle_path(50, 50, 37.5) + circle_path(50, 50, 15), fill="none", stroke="#5a2d10",
                 stroke_width=1.4, stroke_opacity=0.5))
    sp = []
    for k in range(14):
        a = math.radians(k * 360 / 14 + 11)
        rr = 22 + (k % 3) * 5
        x, y = 50 + rr * math.cos(a), 50 + rr * math.sin(a)
        sp.append(rect(x - 3.2, y - 1.2, 6.4, 2.4, 1.2, fill="#ffffff",
                       transform="rotate(%d %s %s)" % ((k * 67) % 180, f(x), f(y))))
    doc.add(g(sp, opacity=0.95))
    doc.add(gloss(doc, circle_path(50, 50, 37.5), cx=36, cy=28, rx=18, ry=9, rot=-35, op=0.85))
    doc.add(path(star_path(73, 22, 9, 2.5, 4, 0.8, 0.5), fill="#ffffff"))
    emit("cookies", "rainbow", doc, "Prefabs/Cookies/rainbow", (CELL, CELL))


# ---------------------------------------------------------------------------------------------
# Board: tiles, border pieces, mask, collectible box.

TILE_LIGHT = ("#fff7e6", "#fbe9c8", "#e9cf9f")
TILE_DARK = ("#f3d39e", "#eac184", "#cf9f5c")


def tile_doc(prefix, colors):
    doc = cell_doc(prefix)
    top, bottom, edge = colors
    tg = doc.lin([(0, top), (1, bottom)], 0, 0, 0, 1)
    doc.add(rect(0, 0, 100, 100, fill=tg))
    # a soft bevel so that neighbouring tiles read as a grid without hard lines
    doc.add(path("M0 0H100V100H0Z M4 4V96H96V4Z", fill=edge, opacity=0.35, fill_rule="evenodd"))
    doc.add(path("M0 0H100L96 4H4V96L0 100Z", fill="#ffffff", opacity=0.35))
    return doc


def hole_doc():
    """A cell without tile that pieces fall through: a dark recess, hatched across, with two chevrons
    pointing down. No piece is striped or this dark, and chocolate is a smooth, lighter slab, so it
    reads apart from both in colour and in greyscale."""
    doc = cell_doc("pass_through_tile")
    clip = doc.uid("c")
    doc.defs.append('<clipPath id="%s">%s</clipPath>' % (clip, rect(3, 3, 94, 94, 8)))
    doc.add(rect(3, 3, 94, 94, 8, fill=doc.lin([(0, "#15101e"), (1, "#2c2340")], 0, 0, 0, 1)))
    hatch = "".join(path("M%s 0L%s 100" % (f(x), f(x + 100)), stroke="#4c4166", stroke_width=5)
                    for x in range(-100, 100, 14))
    doc.add(g([hatch], clip_path="url(#%s)" % clip))
    # the recess: shadow under the top edge, a light lip along the bottom
    doc.add(rect(3, 3, 94, 20, 8, fill=doc.lin([(0, "#000000", 0.6), (1, "#000000", 0)], 0, 0, 0, 1)))
    doc.add(path("M11 96H89", stroke="#ffffff", stroke_width=2, opacity=0.25, stroke_linecap="round"))
    for y in (34, 54):
        doc.add(path("M36 %sL50 %sL64 %s" % (y, y + 12, y), fill="none", stroke="#f6e8c8", stroke_width=6,
                     stroke_linecap="round", stroke_linejoin="round", opacity=0.85))
    doc.add(rect(3, 3, 94, 94, 8, fill="none", stroke="#0c0812", stroke_width=2.5))
    return doc


def make_tiles():
    emit("board", "light_tile", tile_doc("light_tile", TILE_LIGHT), "Prefabs/PlayScene/TileLayer/LightTile",
         (CELL, CELL))
    emit("board", "dark_tile", tile_doc("dark_tile", TILE_DARK), "Prefabs/PlayScene/TileLayer/DarkTile",
         (CELL, CELL))
    # A cell that is no cell shows nothing; the template still needs a picture to exist.
    emit("board", "none_tile", cell_doc("none_tile"), "Prefabs/PlayScene/TileLayer/NoneTile", (CELL, CELL))
    emit("board", "pass_through_tile", hole_doc(), "Prefabs/PlayScene/TileLayer/PassThroughTile", (CELL, CELL))
    m = cell_doc("mask")
    m.add(rect(0, 0, 100, 100, fill="#ffffff"))
    emit("board", "mask", m, "Prefabs/PlayScene/Mask", (CELL, CELL))


# Border pieces sit borderPosition (0.55) outside the tile centre: a strip BT thick that starts
# at the tile edge. Top and bottom pieces are BL x BT, left and right pieces BT x BL; the strip
# runs along the tile edge and reaches into the corner squares only at outer corners.
BT = 16
BL = 95 + 2 * BT
FROST = ("#fffaf0", "#f3dcb6", "#7b4a26")  # fill, tile-side shade, outer outline


def border_top(doc, a, b):
    """Draws a top piece in its own frame: y = 0 is the outer edge, y = BT touches the tile.

    a, b: 'corner', 'straight' or 'bevel' for the left and right end."""
    x0, x1 = BT, BL - BT  # tile edges
    fill, shade, line = FROST
    # body: rectangle over the tile edge, extended by one pixel at straight ends to hide seams
    left = x0 - 1 if a == "straight" else x0
    right = x1 + 1 if b == "straight" else x1
    body = "M%s 0H%sV%sH%sZ" % (f(left), f(right), f(BT), f(left))
    parts = [path(body, fill=fill)]
    outline = []
    # outer corners: a quarter disc around the tile corner
    if a == "corner":
        parts.append(path("M%s %sV0A%s %s 0 0 0 0 %sZ" % (f(x0), f(BT), BT, BT, f(BT)), fill=fill))
    if b == "corner":
        parts.append(path("M%s %sV0A%s %s 0 0 1 %s %sZ" % (f(x1), f(BT), BT, BT, f(BL), f(BT)), fill=fill))
    # the outer outline: along y = 0, following the corner arcs, stopping short at bevels where the
    # perpendicular strip of the neighbouring tile takes over
    sx = {"corner": x0, "straight": left, "bevel": x0 + BT}[a]
    ex = {"corner": x1, "straight": right, "bevel": x1 - BT}[b]
    d = ""
    if a == "corner":
        d += "M0 %sA%s %s 0 0 1 %s 0" % (f(BT), BT, BT, f(x0))
    else:
        d += "M%s 0" % f(sx)
    d += "H%s" % f(ex)
    if b == "corner":
        d += "A%s %s 0 0 1 %s %s" % (BT, BT, f(BL), f(BT))
    outline.append(path(d, fill="none", stroke=line, stroke_width=3.2, stroke_linecap="butt"))
    # gentle shading towards the tile and a highlight just inside the outline
    sg = doc.lin([(0, "#ffffff", 0), (1, shade, 1)], 0, 0, 0, 1)
    parts.append(rect(left, 2, right - left, BT - 2, fill=sg))
    parts.append(path("M%s %sH%s" % (f(left), f(BT - 0.8), f(right)), stroke="#c99b63", stroke_width=1.6,
                      opacity=0.6))
    return parts + outline


def border_piece(side, a, b):
    """Names follow the board's rule: side + first end + second end."""
    frag = {
        "top": (("left_bevel_", "top_", "left_corner_"), ("right_bevel", "top", "right_corner")),
        "bottom": (("left_bevel_", "bottom_", "left_corner_"), ("right_bevel", "bottom", "right_corner")),
        "left": (("top_bevel_", "left_", "top_corner_"), ("bottom_bevel", "left", "bottom_corner")),
        "right": (("top_bevel_", "right_", "top_corner_"), ("bottom_bevel", "right", "bottom_corner")),
    }[side]
    kinds = ("bevel", "straight", "corner")
    name = side + "_" + frag[0][kinds.index(a)] + frag[1][kinds.index(b)]
    horizontal = side in ("top", "bottom")
    w, h = (BL, BT) if horizontal else (BT, BL)
    doc = Doc(name, w, h)
    # Draw in the top frame, then map: bottom flips vertically; left rotates so that the first end
    # (top) comes first; right mirrors left.
    if side == "top":
        t = None
    elif side == "bottom":
        t = "matrix(1 0 0 -1 0 %s)" % f(BT)
    elif side == "left":
        # top frame x -> down the piece, y (outer to tile) -> left to right
        t = "matrix(0 1 1 0 0 0)"
    else:
        t = "matrix(0 1 -1 0 %s 0)" % f(BT)
    parts = border_top(doc, a, b)
    doc.add(g(parts, transform=t) if t else "".join(parts))
    folder = side.capitalize()
    emit("border", name, doc, "Prefabs/PlayScene/TileLayer/%s/%s" % (folder, name), (w, h))


def make_borders():
    for side in ("top", "bottom", "left", "right"):
        for a in ("bevel", "straight", "corner"):
            for b in ("bevel", "straight", "corner"):
                border_piece(side, a, b)


def make_box():
    doc = Doc("collectible_box", 90, 50)
    doc.add(path("M8 14H82L76 46H14Z", fill="#3b1e08", opacity=0.3, filter=doc.blur(2), transform="translate(0 3)"))
    wood = doc.lin([(0, "#d9a066"), (1, "#9a5a2a")], 0, 0, 0, 1)
    doc.add(path("M8 12H82L76 45Q75 47 73 47H17Q15 47 14 45Z", fill=wood, stroke="#5c3014", stroke_width=2,
                 stroke_linejoin="round"))
    # woven bands
    for y in (22, 32):
        doc.add(path("M%s %sH%s" % (f(10 + (y - 12) * 0.18), y, f(80 - (y - 12) * 0.18)), stroke="#f2c98f",
                     stroke_width=2.4, opacity=0.7))
        doc.add(path("M%s %sH%s" % (f(10 + (y - 12) * 0.18), y + 2, f(80 - (y - 12) * 0.18)), stroke="#6b3a18",
                     stroke_width=1, opacity=0.5))
    doc.add(rect(5, 7, 80, 8, 4, fill=doc.lin([(0, "#f0c083"), (1, "#b06c34")], 0, 0, 0, 1), stroke="#5c3014",
                 stroke_width=2))
    # green arrow: collectibles leave the board here
    ag = doc.lin([(0, "#b8f27e"), (1, "#3fa82a")], 0, 0, 0, 1)
    doc.add(path("M38 17H52V28H60L45 43L30 28H38Z", fill=ag, stroke="#1f6418", stroke_width=2,
                 stroke_linejoin="round"))
    doc.add(path("M41 20H46V29", stroke="#ffffff", stroke_width=2, stroke_linecap="round", fill="none",
                 opacity=0.7))
    emit("board", "collectible_box", doc, "Prefabs/Items/collectible_box", (90, 50))


EXTRA += [make_tiles, make_borders, make_box]


# ---------------------------------------------------------------------------------------------
# Layers and obstacles.

# One tint per layer, clearly stepped in lightness so that 1, 2 and 3 layers read apart at a glance
# and in greyscale: light, mid and dark of the batter, the pocket shade and the outline.
WAFFLE = {
    1: ("#fdf0c8", "#f6dc9a", "#e2b86a", "#a87030"),
    2: ("#f0b050", "#e0922c", "#b86a1c", "#6e3c10"),
    3: ("#b05a1a", "#8c4210", "#5e2806", "#3a1802"),
}


def make_waffle(n):
    """n layers: the whole cell is waffle, darker with every layer, and the outer band (what a piece
    on top leaves to see) carries one cream ring per layer."""
    light, mid, dark, deep = WAFFLE[n]
    doc = cell_doc("waffle_%d" % n)
    wg = doc.lin([(0, light), (1, mid)], 0, 0, 1, 1)
    doc.add(rect(1.5, 1.5, 97, 97, 9, fill=wg, stroke=deep, stroke_width=2.2))
    # 4 x 4 pockets, each with a shaded upper-left inside edge
    cell = 88 / 4
    pg = doc.lin([(0, dark), (1, mid)], 0, 0, 1, 1)
    for r in range(4):
        for c in range(4):
            x, y = 6 + c * cell + 2.4, 6 + r * cell + 2.4
            doc.add(rect(x, y, cell - 4.8, cell - 4.8, 3.5, fill=pg, opacity=0.85))
    # the rings: one per layer, from the edge inwards, all in the band around a piece
    for k in range(n):
        inset = 4.4 + 3.8 * k
        doc.add(rect(inset, inset, 100 - 2 * inset, 100 - 2 * inset, max(3.0, 8 - k * 1.5), fill="none",
                     stroke="#fff6e0", stroke_width=2.4))
    if n >= 2:
        # syrup on the darker layers
        sy = doc.lin([(0, "#c8731a"), (1, "#8c3f08")], 0, 0, 0, 1)
        doc.add(path("M14 16Q24 10 30 16Q34 22 30 28Q27 33 31 36Q36 38 36 30Q38 18 50 15Q60 12 62 18"
                      "Q64 22 62 26Q61 29 64 29Q67 28 66 21Q67 15 78 14Q84 13 86 16",
                      fill="none", stroke=sy, stroke_width=4.5, stroke_linecap="round", opacity=0.8))
    # layer pips in the lower-left corner, where a piece on top leaves the waffle visible
    for k in range(n):
        cx, cy = 14 + k * 9, 86
        doc.add(circle(cx, cy, 3.8, fill="#fffaf0", stroke=deep, stroke_width=1.4))
    emit("items", "waffle_%d" % n, doc, "Prefabs/Items/waffle_%d" % n, (CELL, CELL))


def make_cage():
    doc = cell_doc("cage_1")
    steel = doc.lin([(0, "#ffffff"), (0.35, "#d6dde6"), (0.7, "#8f9aa8"), (1, "#5d6774")], 0, 0, 1, 1)
    bar = doc.lin([(0, "#6b7683"), (0.3, "#f4f7fa"), (0.55, "#c3ccd6"), (1, "#5d6774")], 0, 0, 1, 0)
    hbar = doc.lin([(0, "#6b7683"), (0.3, "#f4f7fa"), (0.55, "#c3ccd6"), (1, "#5d6774")], 0, 0, 0, 1)
    frame = ("M12 4H88Q96 4 96 12V88Q96 96 88 96H12Q4 96 4 88V12Q4 4 12 4Z"
             "M13 12Q12 12 12 13V87Q12 88 13 88H87Q88 88 88 87V13Q88 12 87 12Z")
    doc.add(path(frame, fill="#1e2430", opacity=0.35, filter=doc.blur(1.6), transform="translate(1 2.5)",
                 fill_rule="evenodd"))
    for x in (31, 50, 69):
        doc.add(rect(x - 3.2, 8, 6.4, 84, 3, fill="#1e2430", opacity=0.3, transform="translate(1 2)",
                     filter=doc.blur(1)))
        doc.add(rect(x - 3.2, 8, 6.4, 84, 3, fill=bar, stroke="#3d4652", stroke_width=1))
    doc.add(rect(8, 46.8, 84, 6.4, 3, fill=hbar, stroke="#3d4652", stroke_width=1))
    doc.add(path(frame, fill=steel, stroke="#3d4652", stroke_width=1.4, fill_rule="evenodd"))
    for x in (31, 50, 69):
        for y in (8, 50, 92):
            doc.add(circle(x, y, 3.6, fill=doc.rad([(0, "#ffffff"), (1, "#7d8896")], 0.35, 0.35, 0.7),
                           stroke="#3d4652", stroke_width=0.9))
    for x, y in ((8, 8), (92, 8), (8, 92), (92, 92)):
        doc.add(circle(x, y, 4.2, fill=doc.rad([(0, "#fff3c4"), (1, "#c9961f")], 0.35, 0.35, 0.7),
                       stroke="#6e4f0a", stroke_width=1))
    emit("items", "cage_1", doc, "Prefabs/Items/cage_1", (CELL, CELL))


def make_marshmallow():
    doc = cell_doc("marshmallow")
    parts = []
    body = "M16 34V70A34 15 0 0 0 84 70V34Z"
    parts.append(path("M16 34V70A34 15 0 0 0 84 70V34A34 15 0 0 0 16 34Z", fill="#5a2a30", opacity=0.3,
                 filter=doc.blur(2.6), transform="translate(0 4)"))
    bg = doc.lin([(0, "#f3bcd0"), (0.25, "#fff3f7"), (0.6, "#ffffff"), (1, "#eeb0c6")], 0, 0, 1, 0)
    parts.append(path(body, fill=bg, stroke="#c77a96", stroke_width=1.8))
    parts.append(path("M16 66A34 15 0 0 0 84 66", fill="none", stroke="#f0a9c2", stroke_width=3, opacity=0.6))
    tg = doc.rad([(0, "#ffffff"), (0.7, "#fff4f8"), (1, "#f7d3e1")], 0.42, 0.4, 0.6)
    parts.append(ellipse(50, 34, 34, 15, fill=tg, stroke="#c77a96", stroke_width=1.8))
    # dusting of sugar and a soft sheen
    for x, y in ((38, 30), (55, 27), (62, 38), (44, 40), (70, 31), (30, 36)):
        parts.append(circle(x, y, 1.2, fill="#f2b8cc", opacity=0.8))
    parts.append(ellipse(36, 55, 6, 13, fill="#ffffff", opacity=0.85, transform="rotate(-6 36 55)"))
    parts.append(ellipse(40, 30, 12, 4, fill="#ffffff", opacity=0.9, transform="rotate(-12 40 30)"))
    doc.add(g(parts, transform=scale_about(1.14, 50, 52)))
    emit("items", "marshmallow", doc, "Prefabs/Items/marshmallow", (CELL, CELL))


CHOC_TONES = ["#b07548", "#98603a", "#83502f", "#6e4025", "#5a321c", "#472614"]


def make_chocolate(n):
    """n layers: n stacked slabs, the top slab scored into n squares, darker as it gets thicker."""
    doc = cell_doc("chocolate_%d" % n)
    tone = CHOC_TONES[n - 1]
    edge = CHOC[3]
    th = 5.0  # visible thickness of one slab
    fw, fh = 78, 56  # top face
    total = fh + th * n
    y0 = 50 - total / 2 - 1
    x0 = 50 - fw / 2
    doc.add(rect(x0, y0, fw, total, 10, fill="#2a1208", opacity=0.35, filter=doc.blur(2.5),
                 transform="translate(0 4)"))
    for k in range(n, 0, -1):  # lowest slab first
        y = y0 + th * k
        sg = doc.lin([(0, CHOC[1]), (1, CHOC[2])], 0, 0, 0, 1)
        doc.add(rect(x0, y, fw, fh, 10, fill=sg, stroke=edge, stroke_width=1.6))
        doc.add(path("M%s %sH%s" % (f(x0 + 8), f(y + fh - 1.5), f(x0 + fw - 8)), stroke="#d9a77a", stroke_width=1,
                     opacity=0.35))
    fg = doc.lin([(0, "#d39a6a"), (0.12, tone), (1, CHOC[2])], 0, 0, 0.4, 1)
    doc.add(rect(x0, y0, fw, fh, 10, fill=fg, stroke=edge, stroke_width=1.8))
    cols, rows = {1: (1, 1), 2: (2, 1), 3: (3, 1), 4: (2, 2), 5: (3, 2), 6: (3, 2)}[n]
    cw, ch = (fw - 10) / cols, (fh - 10) / rows
    bump = doc.lin([(0, "#e0ad80", 0.9), (0.5, tone), (1, CHOC[2])], 0, 0, 1, 1)
    for r in range(rows):
        for c in range(cols):
            if n == 5 and r == 1 and c == 2:
                continue  # five squares: one corner left bare
            x, y = x0 + 5 + c * cw, y0 + 5 + r * ch
            doc.add(rect(x + 2, y + 2, cw - 4, ch - 4, 4, fill=bump, stroke=edge, stroke_width=1.1,
                         stroke_opacity=0.8))
            doc.add(path("M%s %sH%s" % (f(x + 6), f(y + 5), f(x + cw - 9)), stroke="#ffffff", stroke_width=1.4,
                         stroke_linecap="round", opacity=0.35))
    doc.add(path("M%s %sQ%s %s %s %s" % (f(x0 + 6), f(y0 + 14), f(x0 + 6), f(y0 + 6), f(x0 + 16), f(y0 + 5)),
                 fill="none", stroke="#ffffff", stroke_width=2.2, stroke_linecap="round", opacity=0.55))
    emit("items", "chocolate_%d" % n, doc, "Prefabs/Items/chocolate_%d" % n, (CELL, CELL))


def mini_shape(color, cx, cy, size, **kw):
    """The colour's silhouette, scaled to about `size` across, centred on (cx, cy)."""
    d, (scx, scy) = SHAPES[color]
    s = size / 80.0
    return path(d, transform="matrix(%s 0 0 %s %s %s)" % (f(s), f(s), f(cx - scx * s), f(cy - scy * s)), **kw)


def make_rock_candy(color):
    generic = color is None
    name = "rock_candy_generic" if generic else "rock_candy_%d" % (COLORS.index(color) + 1)
    doc = cell_doc(name)
    if generic:
        light, mid, dark, deep = ("#ffffff", "#dfe9f2", "#a9b9c9", "#5e6f82")
    else:
        light, mid, dark, deep = PALETTE[color]
    doc.add(ellipse(50, 84, 36, 8, fill="#2a1208", opacity=0.3, filter=doc.blur(2.4)))
    # crystals: (base x, base width, tip x, tip y, base y)
    crystals = [(30, 22, 24, 26, 84), (70, 22, 77, 24, 84), (50, 28, 50, 8, 86), (38, 18, 36, 40, 88),
                (62, 18, 66, 42, 88)]
    tints = ["#ff9ab0", "#9ad8ff", "#fff6ad", "#b4f08a", "#dcb2ff"] if generic else None
    for k, (bx, bw, tx, ty, by) in enumerate(crystals):
        l, r = bx - bw / 2, bx + bw / 2
        sx = (l + r) / 2 + (tx - bx) * 0.35
        sy = ty + 12
        m = mid if not tints else tints[k]
        left = "M%s %sL%s %sL%s %sL%s %sZ" % (f(l), f(by), f(l + (tx - bx) * 0.3), f(sy), f(tx), f(ty), f(sx), f(by))
        right = "M%s %sL%s %sL%s %sL%s %sZ" % (f(sx), f(by), f(tx), f(ty), f(r + (tx - bx) * 0.3), f(sy), f(r), f(by))
        doc.add(path(left, fill=doc.lin([(0, light), (1, m)], 0, 0, 1, 1), stroke=deep, stroke_width=1.3,
                     stroke_linejoin="round"))
        doc.add(path(right, fill=doc.lin([(0, m), (1, dark)], 0, 0, 1, 1), stroke=deep, stroke_width=1.3,
                     stroke_linejoin="round"))
        doc.add(path("M%s %sL%s %s" % (f(l + (tx - bx) * 0.3 + 2.5), f(sy + 4), f(tx - 0.5), f(ty + 5)),
                     stroke="#ffffff", stroke_width=1.6, stroke_linecap="round", opacity=0.85))
    # sugar lump the crystals grow from
    lump = doc.lin([(0, "#ffffff"), (1, "#e5d6c4")], 0, 0, 0, 1)
    doc.add(path("M18 82Q20 74 30 76Q40 70 50 75Q62 70 70 76Q82 74 82 82Q82 90 70 89H30Q18 90 18 82Z",
                 fill=lump, stroke="#a48a70", stroke_width=1.4))
    # the colour's own silhouette on a badge, for players who cannot tell the colours apart
    if not generic:
        doc.add(circle(50, 74, 9.5, fill="#ffffff", stroke=deep, stroke_width=1.5))
        doc.add(mini_shape(color, 50, 74, 12.5, fill=mid, stroke=deep, stroke_width=6))
    else:
        doc.add(circle(50, 74, 9.5, fill="#ffffff", stroke="#8a6e52", stroke_width=1.5))
        doc.add(path("M46 71Q46 66 50.5 66Q55 66 55 70Q55 73 51 74.5V76.5M51 80.5V81", fill="none",
                     stroke="#8a6e52", stroke_width=2.4, stroke_linecap="round"))
    emit("items", name, doc, "Prefabs/Items/" + name, (CELL, CELL))


def gingerbread_man(doc, icing, accent, deep, buttons):
    """A gingerbread figure with an icing outline in `icing` and buttons drawn by `buttons(cx, cy)`."""
    shapes = [circle(50, 22, 14), rect(13, 36, 74, 16, 8), rect(32, 32, 36, 40, 14),
              rect(34, 58, 14, 32, 7, transform="rotate(12 41 62)"),
              rect(52, 58, 14, 32, 7, transform="rotate(-12 59 62)")]
    sil = "".join(shapes)
    parts = [g(sil, fill="#3b1e08", opacity=0.35, filter=doc.blur(2.4), transform="translate(0 3.5)"),
             g(sil, fill=deep, stroke=deep, stroke_width=9, stroke_linejoin="round"),
             g(sil, fill=icing, stroke=icing, stroke_width=6, stroke_linejoin="round")]
    dg = doc.lin([(0, "#e2995a"), (0.6, "#c47434"), (1, "#9c5522")], 0, 0, 0, 1)
    parts.append(g(sil, fill=dg))
    # icing squiggles on hands and feet
    sq = dict(fill="none", stroke="#ffffff", stroke_width=2.2, stroke_linecap="round")
    parts.append(path("M18 40Q20 44 18 48M82 40Q80 44 82 48", **sq))
    parts.append(path("M33 84Q38 81 43 85M57 85Q62 81 67 84", **sq))
    # face
    parts.append(circle(44.5, 20, 2.4, fill="#3b1e08"))
    parts.append(circle(55.5, 20, 2.4, fill="#3b1e08"))
    parts.append(circle(45.2, 19.2, 0.8, fill="#ffffff"))
    parts.append(circle(56.2, 19.2, 0.8, fill="#ffffff"))
    parts.append(path("M44 26Q50 31 56 26", fill="none", stroke="#ffffff", stroke_width=2.2, stroke_linecap="round"))
    parts.append(circle(40.5, 25, 2.2, fill="#f28a8a", opacity=0.6))
    parts.append(circle(59.5, 25, 2.2, fill="#f28a8a", opacity=0.6))
    # bow tie in the accent colour
    parts.append(path("M50 38L41 33.5V42.5ZM50 38L59 33.5V42.5Z", fill=accent, stroke=deep, stroke_width=1.2,
                      stroke_linejoin="round"))
    parts.append(circle(50, 38, 2.4, fill=accent, stroke=deep, stroke_width=1.2))
    for y in (49, 60):
        parts.append(buttons(50, y))
    parts.append(ellipse(43, 14, 5, 2.5, fill="#ffffff", opacity=0.35, transform="rotate(-30 43 14)"))
    return parts


def make_gingerbread(color):
    generic = color is None
    name = "gingerbread_generic" if generic else "gingerbread_%d" % (COLORS.index(color) + 1)
    doc = cell_doc(name)
    if generic:
        icing, accent, deep = "#ffffff", "#f3d9b0", "#7a4a26"

        def buttons(cx, cy):
            return circle(cx, cy, 4, fill="#ffffff", stroke=deep, stroke_width=1.2)
    else:
        light, mid, dark, deep = PALETTE[color]
        icing, accent = mid, light

        def buttons(cx, cy):
            return mini_shape(color, cx, cy, 9.5, fill=mid, stroke="#ffffff", stroke_width=10)
    doc.add(*gingerbread_man(doc, icing, accent, deep, buttons))
    emit("items", name, doc, "Prefabs/Items/" + name, (CELL, CELL))


def make_generic_breakers():
    """Target icons for breaker targets of any colour: a vanilla cookie with the breaker's marks."""
    vanilla = ("#fffaf0", "#f5e3c2", "#d8b47e", "#8a5a2c")
    for name, kind in (("column_row_breaker", "cross"), ("generic_bomb_breaker", "bomb"),
                       ("generic_x_breaker", "x")):
        doc = cell_doc(name)
        d, (cx, cy) = SHAPES["orange"]
        if kind == "cross":
            # One striped cookie of each kind, as the pieces this target counts look on the board.
            band = dict(fill="#ff9a30", stroke="#9c4306", stroke_width=1.4)
            for tx, ty, k in ((-15, -13, "column"), (15, 13, "row")):
                parts, it = cookie_body(doc, "orange", icing=vanilla, sprinkles=False)
                cl = doc.clip(path(d, transform=it))
                if k == "column":
                    marks = [rect(cx + off - 4.5, 0, 9, 100, **band) for off in (-15, 0, 15)]
                else:
                    marks = [rect(0, cy + off - 4.5, 100, 9, **band) for off in (-15, 0, 15)]
                parts.append(g(marks, clip_path=cl))
                parts.append(gloss(doc, d, cx=38, cy=28, rx=22, ry=12, rot=-30, op=0.8, clip_transform=it))
                doc.add(g(parts, transform="translate(%d %d) scale(0.62) translate(-50 -50)" % (50 + tx, 50 + ty)))
            emit("items", name, doc, "Prefabs/Items/" + name, (CELL, CELL))
            continue
        if kind == "bomb":
            hg = doc.rad([(0, "#ffffff", 0.95), (0.55, "#ffe9a8", 0.85), (0.8, "#ffc85a", 0.45), (1, "#ffc85a", 0)])
            doc.add(circle(50, 50, 50, fill=hg))
        parts, it = cookie_body(doc, "orange", icing=vanilla, sprinkles=False)
        doc.add(*parts)
        cl = doc.clip(path(d, transform=it))
        band = dict(fill="#ff9a30", stroke="#9c4306", stroke_width=1.2)
        if kind == "cross":
            doc.add(g([rect(cx - 6, 0, 12, 100, **band), rect(0, cy - 6, 100, 12, **band)], clip_path=cl))
            doc.add(path("M50 3l-6 7h12zM50 97l-6-7h12zM3 50l7-6v12zM97 50l-7-6v12z", fill="#ffffff",
                         stroke="#9c4306", stroke_width=1.4, stroke_linejoin="round"))
        elif kind == "x":
            doc.add(g([rect(cx - 60, cy - 6, 120, 12, transform="rotate(%d 50 50)" % a, **band) for a in (45, -45)],
                      clip_path=cl))
        else:
            doc.add(path(d, fill="none", stroke="#ff9a30", stroke_width=7, transform=scale_about(0.5, cx, cy)))
            doc.add(path(d, fill="none", stroke="#ffffff", stroke_width=3, transform=scale_about(0.5, cx, cy)))
            doc.add(path(star_path(cx, cy, 8, 2.5, 4, 0.6, 0.4), fill="#ff9a30"))
        doc.add(gloss(doc, d, cx=38, cy=28, rx=22, ry=12, rot=-30, op=0.8, clip_transform=it))
        emit("items", name, doc, "Prefabs/Items/" + name, (CELL, CELL))


def make_obstacles():
    for n in (1, 2, 3):
        make_waffle(n)
    make_cage()
    make_marshmallow()
    for n in range(1, 7):
        make_chocolate(n)
    for c in COLORS + [None]:
        make_rock_candy(c)
        make_gingerbread(c)
    make_generic_breakers()


EXTRA += [make_obstacles]


# ---------------------------------------------------------------------------------------------
# Collectibles: twenty treats that are brought down to the exits. Each draws into a 100 x 100 box.

OUT = "#4a2410"  # outline of the treats


def _ground(doc, cx=50, cy=88, rx=30):
    return ellipse(cx, cy, rx, 5.5, fill="#2a1208", opacity=0.3, filter=doc.blur(2.2))


def _ball(doc, cx, cy, r, light, mid, dark, stroke=OUT):
    fill = doc.rad([(0, light), (0.55, mid), (1, dark)], 0.35, 0.3, 0.75)
    return [circle(cx, cy, r, fill=fill, stroke=stroke, stroke_width=2),
            ellipse(cx - r * 0.38, cy - r * 0.42, r * 0.32, r * 0.18, fill="#ffffff", opacity=0.8,
                    transform="rotate(-35 %s %s)" % (f(cx - r * 0.38), f(cy - r * 0.42)))]


def _leaf(doc, d, light="#a6e36a", dark="#3f8f25"):
    return path(d, fill=doc.lin([(0, light), (1, dark)], 0, 0, 1, 1), stroke="#2a5a14", stroke_width=1.8,
                stroke_linejoin="round")


def t_cherry(doc):
    p = [_ground(doc, 50, 88, 30)]
    p.append(path("M36 66Q38 40 54 20M64 62Q62 38 54 20", fill="none", stroke="#5b7a1e", stroke_width=3.2,
                  stroke_linecap="round"))
    p.append(_leaf(doc, "M54 20Q66 8 82 14Q74 28 54 20Z"))
    p.append(path("M56 19Q68 14 78 15", fill="none", stroke="#2a5a14", stroke_width=1, opacity=0.7))
    p += _ball(doc, 35, 67, 16, "#ff8a8a", "#e3222e", "#8c0a16")
    p += _ball(doc, 65, 63, 16, "#ff8a8a", "#e3222e", "#8c0a16")
    return p


def t_acorn(doc):
    p = [_ground(doc, 50, 89, 22)]
    nut = doc.lin([(0, "#f2b865"), (0.6, "#c97b2c"), (1, "#8a4a14")], 0, 0, 1, 1)
    p.append(path("M28 46Q28 82 50 88Q72 82 72 46Z", fill=nut, stroke=OUT, stroke_width=2))
    p.append(path("M34 52Q36 74 46 82", fill="none", stroke="#ffe2b0", stroke_width=2.6, stroke_linecap="round",
                  opacity=0.7))
    cap = doc.lin([(0, "#a8703e"), (1, "#5a3416")], 0, 0, 0, 1)
    p.append(path("M22 48Q22 26 50 24Q78 26 78 48Q64 54 50 52Q36 54 22 48Z", fill=cap, stroke=OUT, stroke_width=2,
                  stroke_linejoin="round"))
    for y, x0, x1 in ((34, 31, 69), (42, 25, 75)):
        p.append(path("M%d %dQ50 %d %d %d" % (x0, y, y + 5, x1, y), fill="none", stroke="#3a1e08", stroke_width=1.3,
                      stroke_dasharray="3 3", opacity=0.7))
    p.append(path("M50 25Q50 16 56 12", fill="none", stroke="#5a3416", stroke_width=4, stroke_linecap="round"))
    p.append(ellipse(38, 33, 7, 3, fill="#ffffff", opacity=0.35, transform="rotate(-20 38 33)"))
    return p


def t_cupcake(doc):
    p = [_ground(doc, 50, 89, 26)]
    wrap = doc.lin([(0, "#ff9fc2"), (1, "#d9477e")], 0, 0, 1, 0)
    p.append(path("M24 56H76L68 88H32Z", fill=wrap, stroke=OUT, stroke_width=2, stroke_linejoin="round"))
    for x in (34, 42, 50, 58, 66):
        p.append(path("M%d 58L%s 86" % (x, f(50 + (x - 50) * 0.78)), stroke="#ffffff", stroke_width=1.6, opacity=0.55))
    cream = doc.rad([(0, "#ffffff"), (0.6, "#fff1d6"), (1, "#f0c98e")], 0.4, 0.3, 0.8)
    p.append(path("M20 58Q16 46 28 44Q26 32 40 32Q42 20 54 22Q66 22 64 34Q78 34 76 46Q86 50 80 58Q50 64 20 58Z",
                  fill=cream, stroke=OUT, stroke_width=2, stroke_linejoin="round"))
    p.append(path("M28 48Q40 52 52 46M40 36Q50 40 60 35", fill="none", stroke="#e6b77a", stroke_width=1.8,
                  stroke_linecap="round"))
    for x, y, c in ((34, 50, "#5cc83c"), (58, 52, "#3da2f2"), (46, 42, "#ffd93a"), (66, 44, "#a666ea")):
        p.append(rect(x - 3, y - 1, 6, 2.4, 1.2, fill=c, transform="rotate(%d %d %d)" % ((x * 7) % 90 - 45, x, y)))
    p += _ball(doc, 54, 18, 8, "#ff8a8a", "#e3222e", "#8c0a16")
    p.append(path("M55 10Q57 4 62 3", fill="none", stroke="#5b7a1e", stroke_width=2, stroke_linecap="round"))
    return p


def t_strawberry(doc):
    p = [_ground(doc, 50, 89, 24)]
    body = doc.rad([(0, "#ff9090"), (0.5, "#ec2a3a"), (1, "#9a0c1c")], 0.38, 0.3, 0.8)
    p.append(path("M50 88Q22 70 20 44Q20 28 36 28Q44 28 50 32Q56 28 64 28Q80 28 80 44Q78 70 50 88Z", fill=body,
                  stroke=OUT, stroke_width=2))
    for x, y in ((34, 44), (46, 42), (58, 42), (68, 46), (30, 56), (42, 54), (54, 54), (66, 58), (38, 66),
                 (50, 66), (60, 70), (46, 77)):
        p.append(ellipse(x, y, 1.5, 2.4, fill="#ffe27a", stroke="#a36a00", stroke_width=0.5))
    p.append(_leaf(doc, "M50 34L36 26L44 24L38 16L50 22L56 12L58 22L70 18L62 26L66 30Z"))
    p.append(path("M50 24Q50 14 54 8", fill="none", stroke="#2a5a14", stroke_width=3, stroke_linecap="round"))
    p.append(ellipse(33, 40, 6, 3.2, fill="#ffffff", opacity=0.7, transform="rotate(-40 33 40)"))
    return p


def t_lollipop(doc):
    p = [_ground(doc, 50, 90, 14)]
    p.append(rect(47, 50, 6, 40, 3, fill="#fffaf0", stroke="#a48a70", stroke_width=1.4))
    disc = doc.rad([(0, "#ffd6ea"), (1, "#ff6fa8")], 0.4, 0.35, 0.7)
    p.append(circle(50, 38, 27, fill=disc, stroke=OUT, stroke_width=2))
    # spiral
    pts = []
    for k in range(0, 60):
        a = k * 0.38
        r = 1.2 + k * 0.4
        pts.append((50 + r * math.cos(a), 38 + r * math.sin(a)))
    d = "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in pts)
    p.append(path(d, fill="none", stroke="#ffffff", stroke_width=4.2, stroke_linecap="round"))
    p.append(path(d, fill="none", stroke="#d9246c", stroke_width=1.2, stroke_linecap="round", opacity=0.5,
                  transform="translate(1.5 1.5)"))
    p.append(ellipse(39, 26, 8, 4, fill="#ffffff", opacity=0.75, transform="rotate(-35 39 26)"))
    p.append(path("M44 64Q50 70 56 64L58 70Q50 74 42 70Z", fill="#3da2f2", stroke=OUT, stroke_width=1.4))
    return p


def t_candy_cane(doc):
    p = [_ground(doc, 44, 90, 14)]
    d = "M38 88V36Q38 16 54 16Q70 16 70 32V38"
    p.append(path(d, fill="none", stroke=OUT, stroke_width=17, stroke_linecap="round"))
    p.append(path(d, fill="none", stroke="#fffaf0", stroke_width=13, stroke_linecap="round"))
    p.append(path(d, fill="none", stroke="#e3222e", stroke_width=13, stroke_dasharray="7 7"))
    p.append(path(d, fill="none", stroke="#ffffff", stroke_width=3, stroke_linecap="round", opacity=0.6,
                  transform="translate(-3 -2)"))
    p.append(path("M70 38V40", stroke="#fffaf0", stroke_width=13, stroke_linecap="round"))
    return p


def t_ice_cream(doc):
    p = [_ground(doc, 50, 92, 12)]
    cone = doc.lin([(0, "#f5c57a"), (1, "#c2803a")], 0, 0, 1, 0)
    p.append(path("M30 50H70L50 92Z", fill=cone, stroke=OUT, stroke_width=2, stroke_linejoin="round"))
    cl = doc.clip(path("M30 50H70L50 92Z"))
    grid = "".join("M%d 46L%d 96" % (x, x + 26) for x in (20, 30, 40, 50)) + \
        "".join("M%d 46L%d 96" % (x, x - 26) for x in (50, 60, 70, 80))
    p.append(g(path(grid, stroke="#9a5a22", stroke_width=1.5, opacity=0.8), clip_path=cl))
    p += _ball(doc, 50, 30, 17, "#fff0f6", "#ffa8cc", "#e0548e")
    p.append(path("M32 46Q36 38 44 42Q50 36 56 42Q64 38 68 46Q66 54 50 52Q34 54 32 46Z",
                  fill=doc.rad([(0, "#e6fff0"), (1, "#5fd39a")], 0.4, 0.3, 0.8), stroke=OUT, stroke_width=2))
    p += _ball(doc, 52, 12, 5, "#ff8a8a", "#e3222e", "#8c0a16")
    for x, y, c in ((42, 26, "#ffffff"), (56, 22, "#3da2f2"), (58, 34, "#ffd93a"), (45, 36, "#5cc83c")):
        p.append(rect(x - 2.5, y - 1, 5, 2, 1, fill=c, transform="rotate(%d %d %d)" % ((x * 13) % 90 - 45, x, y)))
    return p


def t_croissant(doc):
    p = [_ground(doc, 50, 80, 34)]
    dough = doc.lin([(0, "#ffd98a"), (0.6, "#e39a3a"), (1, "#a85c18")], 0, 0, 0, 1)
    lobes = ["M10 66Q8 54 20 52Q24 60 24 70Q16 74 10 66Z", "M20 52Q24 38 36 40Q40 54 38 70Q28 72 24 70Q24 60 20 52Z",
             "M36 40Q50 30 64 40Q62 56 62 70Q50 74 38 70Q40 54 36 40Z",
             "M64 40Q76 38 80 52Q76 60 76 70Q72 72 62 70Q62 56 64 40Z",
             "M80 52Q92 54 90 66Q84 74 76 70Q76 60 80 52Z"]
    for d in lobes:
        p.append(path(d, fill=dough, stroke=OUT, stroke_width=2, stroke_linejoin="round"))
    p.append(path("M42 44Q50 40 58 44", fill="none", stroke="#fff1c8", stroke_width=2.4, stroke_linecap="round",
                  opacity=0.8))
    p.append(path("M26 54Q30 50 33 52M68 52Q71 50 75 54", fill="none", stroke="#fff1c8", stroke_width=2,
                  stroke_linecap="round", opacity=0.7))
    return p


def t_pretzel(doc):
    p = [_ground(doc, 50, 86, 30)]
    d = "M30 78Q14 70 18 48Q22 28 40 28Q54 30 58 50Q62 70 74 76M70 78Q86 70 82 48Q78 28 60 28Q46 30 42 50Q38 70 26 76"
    p.append(path(d, fill="none", stroke=OUT, stroke_width=14, stroke_linecap="round"))
    p.append(path(d, fill="none", stroke="#b8642a", stroke_width=10, stroke_linecap="round"))
    p.append(path(d, fill="none", stroke="#e8a05a", stroke_width=3.5, stroke_linecap="round", opacity=0.8,
                  transform="translate(-1.5 -2)"))
    for x, y in ((22, 46), (36, 30), (58, 44), (78, 50), (64, 30), (44, 62), (70, 72), (28, 72)):
        p.append(rect(x - 1.6, y - 1.6, 3.2, 3.2, 0.6, fill="#ffffff", transform="rotate(30 %d %d)" % (x, y)))
    return p


def t_macaron(doc):
    p = [_ground(doc, 50, 84, 32)]
    shell = doc.lin([(0, "#d8ffe0"), (0.6, "#86d9a0"), (1, "#4aa86a")], 0, 0, 0, 1)
    p.append(path("M16 62Q16 76 50 78Q84 76 84 62Q84 56 50 56Q16 56 16 62Z", fill=shell, stroke=OUT, stroke_width=2))
    p.append(path("M18 54Q18 48 50 48Q82 48 82 54Q82 60 50 60Q18 60 18 54Z", fill="#fff6e6", stroke=OUT,
                  stroke_width=1.6))
    p.append(path("M16 50Q16 26 50 24Q84 26 84 50Q84 54 50 54Q16 54 16 50Z", fill=shell, stroke=OUT, stroke_width=2))
    # the ruffled foot of each shell
    p.append(path("M18 50Q22 54 26 50Q30 54 34 50Q38 54 42 50Q46 54 50 50Q54 54 58 50Q62 54 66 50Q70 54 74 50"
                  "Q78 54 82 50", fill="none", stroke="#3f8f5a", stroke_width=1.3, opacity=0.7))
    p.append(ellipse(36, 34, 11, 4.5, fill="#ffffff", opacity=0.7, transform="rotate(-12 36 34)"))
    return p


def t_apple(doc):
    p = [_ground(doc, 50, 88, 28)]
    body = doc.rad([(0, "#e6ff9a"), (0.5, "#86cf3a"), (1, "#3f8a18")], 0.36, 0.32, 0.8)
    p.append(path("M50 32Q38 24 28 28Q14 36 18 58Q22 82 38 86Q44 88 50 84Q56 88 62 86Q78 82 82 58Q86 36 72 28"
                  "Q62 24 50 32Z", fill=body, stroke=OUT, stroke_width=2))
    p.append(path("M50 32Q50 20 46 12", fill="none", stroke="#6b3a18", stroke_width=3.6, stroke_linecap="round"))
    p.append(_leaf(doc, "M50 24Q58 10 74 14Q68 28 50 24Z"))
    p.append(ellipse(32, 42, 6, 9, fill="#ffffff", opacity=0.7, transform="rotate(25 32 42)"))
    return p


def t_grapes(doc):
    p = [_ground(doc, 50, 90, 20)]
    p.append(path("M50 22Q50 14 56 10", fill="none", stroke="#6b3a18", stroke_width=3.4, stroke_linecap="round"))
    p.append(_leaf(doc, "M52 20Q64 6 80 14Q72 28 52 20Z"))
    for x, y in ((34, 32), (50, 30), (66, 32), (26, 46), (42, 46), (58, 46), (74, 46), (34, 60), (50, 60), (66, 60),
                 (42, 73), (58, 73), (50, 85)):
        p += _ball(doc, x, y, 9.5, "#e6c2ff", "#9a4fd6", "#4c1f8a")
    return p


def t_cake_slice(doc):
    p = [_ground(doc, 52, 86, 34)]
    p.append(path("M14 58L86 40V80L14 84Z", fill="#f6d08a", stroke=OUT, stroke_width=2, stroke_linejoin="round"))
    p.append(path("M14 68L86 56V64L14 74Z", fill="#ff9fc2"))
    p.append(path("M14 58L86 40V46L14 62Z", fill="#fff6e6"))
    p.append(path("M14 58L60 22Q74 28 86 40Z", fill=doc.lin([(0, "#ffffff"), (1, "#ffe6f0")], 0, 0, 1, 1), stroke=OUT,
                  stroke_width=2, stroke_linejoin="round"))
    p.append(path("M86 40V80", stroke="#c98f4a", stroke_width=2))
    p.append(path("M14 58L86 40V80L14 84Z", fill="none", stroke=OUT, stroke_width=2, stroke_linejoin="round"))
    p += _ball(doc, 62, 24, 9, "#ff8a8a", "#e3222e", "#8c0a16")
    p.append(_leaf(doc, "M62 15L58 10L63 12L66 8L66 14Z"))
    return p


def t_milk(doc):
    p = [_ground(doc, 50, 90, 20)]
    glass = doc.lin([(0, "#e8f4ff"), (0.35, "#ffffff"), (1, "#c7dbef")], 0, 0, 1, 0)
    p.append(path("M38 20H62V30Q72 40 72 52V84Q72 90 66 90H34Q28 90 28 84V52Q28 40 38 30Z", fill=glass, stroke=OUT,
                  stroke_width=2, stroke_linejoin="round"))
    p.append(rect(28, 56, 44, 20, 0, fill="#3da2f2", stroke=OUT, stroke_width=1.6))
    p.append(path("M50 60Q56 66 50 72Q44 66 50 60Z", fill="#ffffff"))
    p.append(rect(36, 12, 28, 10, 3, fill=doc.lin([(0, "#7fc4ff"), (1, "#1f6fc4")], 0, 0, 0, 1), stroke=OUT,
                  stroke_width=2))
    p.append(path("M34 48V84", stroke="#ffffff", stroke_width=3.5, stroke_linecap="round", opacity=0.9))
    return p


def t_honey(doc):
    p = [_ground(doc, 50, 90, 26)]
    jar = doc.rad([(0, "#ffe07a"), (0.6, "#f2a516"), (1, "#b86a04")], 0.38, 0.35, 0.8)
    p.append(path("M30 34H70Q80 44 80 62Q80 84 66 88H34Q20 84 20 62Q20 44 30 34Z", fill=jar, stroke=OUT,
                  stroke_width=2))
    p.append(path("M24 28H76V36H24Z", fill="#e9cfa0", stroke=OUT, stroke_width=1.8))
    p.append(path("M26 22Q50 14 74 22L78 30Q50 36 22 30Z", fill="#e3222e", stroke=OUT, stroke_width=1.8,
                  stroke_linejoin="round"))
    for x in (32, 44, 56, 68):
        p.append(circle(x, 26, 2, fill="#ffffff", opacity=0.9))
    p.append(path("M30 38Q34 50 38 44Q40 56 44 46Q48 40 52 40", fill="#f7b21e", stroke="#b86a04", stroke_width=1.2))
    p.append(ellipse(50, 64, 14, 10, fill="#fff6e6", stroke="#b86a04", stroke_width=1.2, opacity=0.9))
    p.append(path("M44 62H56M46 67H54", stroke="#b86a04", stroke_width=1.6, stroke_linecap="round"))
    p.append(ellipse(30, 56, 3.5, 9, fill="#ffffff", opacity=0.6))
    return p


def t_teapot(doc):
    p = [_ground(doc, 50, 88, 30)]
    body = doc.rad([(0, "#c9fff4"), (0.55, "#3cc2b0"), (1, "#1a7a6e")], 0.38, 0.35, 0.8)
    p.append(path("M72 50Q86 40 90 30Q88 46 76 62", fill="none", stroke=OUT, stroke_width=9, stroke_linecap="round"))
    p.append(path("M72 50Q86 40 90 30Q88 46 76 62", fill="none", stroke="#3cc2b0", stroke_width=5.5,
                  stroke_linecap="round"))
    p.append(path("M26 46Q10 46 12 60Q14 72 28 70", fill="none", stroke=OUT, stroke_width=9, stroke_linecap="round"))
    p.append(path("M26 46Q10 46 12 60Q14 72 28 70", fill="none", stroke="#2aa293", stroke_width=5.5,
                  stroke_linecap="round"))
    p.append(path("M24 56Q24 34 50 34Q76 34 76 56Q76 84 50 86Q24 84 24 56Z", fill=body, stroke=OUT, stroke_width=2))
    p.append(path("M34 36Q50 26 66 36Z", fill="#2aa293", stroke=OUT, stroke_width=1.8, stroke_linejoin="round"))
    p += _ball(doc, 50, 26, 5, "#fff3c4", "#f2c13a", "#a8740a")
    p.append(path("M28 62Q50 70 72 62", fill="none", stroke="#ffffff", stroke_width=3, opacity=0.75))
    for x in (38, 50, 62):
        p.append(circle(x, 54, 2.6, fill="#ffffff", opacity=0.85))
    p.append(ellipse(36, 44, 6, 3.5, fill="#ffffff", opacity=0.7, transform="rotate(-30 36 44)"))
    return p


def t_wrapped_candy(doc):
    p = [_ground(doc, 50, 78, 34)]
    wrap = doc.lin([(0, "#fff3a8"), (1, "#f2a516")], 0, 0, 0, 1)
    p.append(path("M30 50L10 34Q6 50 10 66Z", fill=wrap, stroke=OUT, stroke_width=2, stroke_linejoin="round"))
    p.append(path("M70 50L90 34Q94 50 90 66Z", fill=wrap, stroke=OUT, stroke_width=2, stroke_linejoin="round"))
    p.append(path("M12 40L26 48M12 60L26 52M88 40L74 48M88 60L74 52", stroke="#c97a06", stroke_width=1.4))
    body = doc.rad([(0, "#ffe0a8"), (0.55, "#ff8a1e"), (1, "#b84f04")], 0.38, 0.32, 0.8)
    p.append(circle(50, 50, 22, fill=body, stroke=OUT, stroke_width=2))
    cl = doc.clip(circle(50, 50, 22))
    p.append(g([path("M%d 20L%d 80" % (x, x - 20), stroke="#ffffff", stroke_width=4.5, opacity=0.8)
                for x in (42, 56, 70)], clip_path=cl))
    p.append(ellipse(42, 40, 7, 3.5, fill="#ffffff", opacity=0.8, transform="rotate(-35 42 40)"))
    return p


def t_banana(doc):
    p = [_ground(doc, 52, 84, 30)]
    body = doc.lin([(0, "#fff6a0"), (0.6, "#ffd93a"), (1, "#d99a0a")], 0, 0, 0, 1)
    p.append(path("M20 28Q16 66 48 80Q72 88 88 72Q70 76 52 66Q30 54 28 24Z", fill=body, stroke=OUT, stroke_width=2,
                  stroke_linejoin="round"))
    p.append(path("M22 40Q26 64 50 74", fill="none", stroke="#c99006", stroke_width=1.6, opacity=0.7))
    p.append(path("M28 24L26 16L20 18L20 28Z", fill="#7a5a18", stroke=OUT, stroke_width=1.8, stroke_linejoin="round"))
    p.append(path("M88 72L92 70L90 76Z", fill="#4a3a10", stroke=OUT, stroke_width=1.4))
    p.append(path("M30 34Q32 52 46 62", fill="none", stroke="#ffffff", stroke_width=3, stroke_linecap="round",
                  opacity=0.7))
    return p


def t_pumpkin(doc):
    p = [_ground(doc, 50, 88, 32)]
    lobe = doc.lin([(0, "#ffc266"), (0.6, "#f27a1a"), (1, "#a84a08")], 0, 0, 0, 1)
    for d in ("M30 34Q10 38 12 60Q14 84 34 84Q44 84 44 60Q44 38 30 34Z",
              "M70 34Q90 38 88 60Q86 84 66 84Q56 84 56 60Q56 38 70 34Z",
              "M50 32Q30 34 30 60Q30 86 50 86Q70 86 70 60Q70 34 50 32Z"):
        p.append(path(d, fill=lobe, stroke=OUT, stroke_width=2))
    p.append(path("M46 34Q44 22 52 16L58 20Q52 24 54 34Z", fill="#6b8a2a", stroke=OUT, stroke_width=1.8,
                  stroke_linejoin="round"))
    p.append(_leaf(doc, "M56 24Q68 14 80 22Q70 32 56 24Z"))
    p.append(ellipse(40, 46, 4, 10, fill="#ffffff", opacity=0.55, transform="rotate(10 40 46)"))
    return p


def t_watermelon(doc):
    p = [_ground(doc, 50, 80, 36)]
    p.append(path("M10 40H90Q90 80 50 80Q10 80 10 40Z", fill="#3f9a30", stroke=OUT, stroke_width=2))
    p.append(path("M14 40H86Q86 72 50 73Q14 72 14 40Z", fill="#f6ffe6"))
    flesh = doc.rad([(0, "#ff9a9a"), (1, "#e3222e")], 0.5, 0.1, 0.9)
    p.append(path("M18 40H82Q82 68 50 68Q18 68 18 40Z", fill=flesh))
    for x, y in ((32, 48), (44, 52), (56, 52), (68, 48), (38, 60), (50, 62), (62, 60)):
        p.append(ellipse(x, y, 1.8, 3, fill="#2a1208", transform="rotate(%d %d %d)" % ((x - 50) * 1.2, x, y)))
    p.append(path("M10 40H90", stroke=OUT, stroke_width=2))
    p.append(path("M22 44H50", stroke="#ffffff", stroke_width=2.5, stroke_linecap="round", opacity=0.6))
    return p


TREATS = [t_cherry, t_acorn, t_cupcake, t_strawberry, t_lollipop, t_candy_cane, t_ice_cream, t_croissant, t_pretzel,
          t_macaron, t_apple, t_grapes, t_cake_slice, t_milk, t_honey, t_teapot, t_wrapped_candy, t_banana, t_pumpkin,
          t_watermelon]


def make_collectibles():
    for k, fn in enumerate(TREATS, start=1):
        name = "collectible_%d" % k
        doc = cell_doc(name)
        doc.add(*fn(doc))
        emit("items", name, doc, "Prefabs/Items/" + name, (CELL, CELL))


EXTRA += [make_collectibles]


# ---------------------------------------------------------------------------------------------
# Particle sprites for the effects. White ones are meant to be tinted; coloured ones come per colour.

def make_fx():
    d = Doc("fx-glow", 128, 128)
    d.add(circle(64, 64, 64, fill=d.rad([(0, "#ffffff"), (0.25, "#ffffff", 0.85), (0.6, "#ffffff", 0.3),
                                         (1, "#ffffff", 0)])))
    emit("fx", "glow", d, "fx/glow")

    d = Doc("fx-spark", 64, 64)
    d.add(circle(32, 32, 20, fill=d.rad([(0, "#ffffff", 0.9), (1, "#ffffff", 0)])))
    d.add(path(star_path(32, 32, 30, 5, 4, 1, 1.5), fill="#ffffff"))
    d.add(path(star_path(32, 32, 16, 4, 4, 0.5, 1, rot=-45), fill="#ffffff", opacity=0.8))
    emit("fx", "spark", d, "fx/spark")

    d = Doc("fx-star", 48, 48)
    d.add(path(star_path(24, 25, 22, 10, 5, 3, 2), fill=d.rad([(0, "#fffbe0"), (0.6, "#ffd93a"), (1, "#e89a0a")],
                                                              0.4, 0.35, 0.7), stroke="#a86a04", stroke_width=1.6))
    d.add(ellipse(18, 16, 5, 2.5, fill="#ffffff", opacity=0.85, transform="rotate(-35 18 16)"))
    emit("fx", "star", d, "fx/star")

    d = Doc("fx-ring", 128, 128)
    d.add(circle(64, 64, 54, fill="none", stroke="#ffffff", stroke_width=10, opacity=0.9))
    d.add(circle(64, 64, 54, fill="none", stroke="#ffffff", stroke_width=20, opacity=0.3, filter=d.blur(3)))
    emit("fx", "ring", d, "fx/ring")

    d = Doc("fx-crumb", 24, 24)
    d.add(path("M4 10L10 3L19 6L21 15L13 21L5 18Z", fill=d.lin([(0, DOUGH[0]), (1, DOUGH[2])], 0, 0, 1, 1),
               stroke=DOUGH[3], stroke_width=1.2, stroke_linejoin="round"))
    d.add(circle(10, 10, 1.2, fill=DOUGH[3], opacity=0.6))
    emit("fx", "crumb", d, "fx/crumb")
    for c in COLORS:
        light, mid, dark, deep = PALETTE[c]
        d = Doc("fx-crumb-" + c, 28, 28)
        d.add(path("M3 14L9 4L20 3L25 12L21 23L9 25Z", fill=DOUGH[1], stroke=DOUGH[3], stroke_width=1.2,
                   stroke_linejoin="round"))
        d.add(path("M4 12L9 5L19 4L24 11L20 17L9 18Z", fill=d.lin([(0, light), (1, mid)], 0, 0, 1, 1)))
        d.add(ellipse(11, 8, 3, 1.4, fill="#ffffff", opacity=0.8, transform="rotate(-20 11 8)"))
        emit("fx", "crumb_" + c, d, "fx/crumb_" + c)

    def beam(name, core, edge):
        d = Doc("fx-" + name, 48, 960)
        d.add(rect(0, 0, 48, 960, 24, fill=d.lin([(0, edge, 0), (0.3, edge, 0.55), (0.5, core), (0.7, edge, 0.55),
                                                  (1, edge, 0)], 0, 0, 1, 0)))
        d.add(rect(18, 8, 12, 944, 6, fill="#ffffff"))
        emit("fx", name, d, "fx/" + name)
    beam("stripe_beam", "#ffffff", "#ffffff")
    for c in COLORS:
        beam("stripe_beam_" + c, PALETTE[c][0], PALETTE[c][1])

    d = Doc("fx-puff", 64, 64)
    pg = d.rad([(0, "#ffffff"), (0.7, "#fff0f6"), (1, "#f7c6da")], 0.4, 0.35, 0.7)
    for x, y, r in ((22, 36, 15), (42, 36, 15), (32, 24, 15), (32, 42, 14)):
        d.add(circle(x, y, r, fill=pg))
    d.add(ellipse(26, 20, 5, 2.5, fill="#ffffff", opacity=0.9))
    emit("fx", "puff", d, "fx/puff")

    d = Doc("fx-chocolate_chunk", 32, 32)
    d.add(path("M4 12L14 4L28 9L26 24L12 28L5 22Z", fill=d.lin([(0, "#a56b42"), (1, CHOC[2])], 0, 0, 1, 1),
               stroke=CHOC[3], stroke_width=1.4, stroke_linejoin="round"))
    d.add(path("M8 12L14 7L24 10", fill="none", stroke="#e0ad80", stroke_width=1.6, stroke_linecap="round",
               opacity=0.7))
    emit("fx", "chocolate_chunk", d, "fx/chocolate_chunk")

    d = Doc("fx-crystal_shard", 28, 28)
    d.add(path("M14 2L22 12L16 26L6 16Z", fill="#ffffff", stroke="#c9d6e3", stroke_width=1.2,
               stroke_linejoin="round"))
    d.add(path("M14 2L16 26L6 16Z", fill="#e6edf5"))
    emit("fx", "crystal_shard", d, "fx/crystal_shard")


EXTRA += [make_fx]


# ---------------------------------------------------------------------------------------------
# User interface pieces, sized in pixels of the 720 x 1280 reference layout.

BTN = {
    "green": ("#b8f27e", "#5cc83c", "#2f9426", "#1c5a14"),
    "orange": ("#ffd08a", "#ff9a30", "#e0680e", "#8a3a04"),
    "red": ("#ffa3a3", "#f2464f", "#c21f2e", "#74101a"),
    "blue": ("#9ad8ff", "#3da2f2", "#1f6fc4", "#103e74"),
    "grey": ("#e6e6e6", "#b4b4b4", "#8a8a8a", "#505050"),
}
BROWN = "#5a2d12"


def pill(doc, w, h, colors, r=None):
    light, mid, dark, deep = colors
    r = h / 2 if r is None else r
    parts = [rect(4, 8, w - 8, h - 10, r, fill="#2a1208", opacity=0.35, filter=doc.blur(3))]
    parts.append(rect(3, 3, w - 6, h - 8, r, fill=deep))
    parts.append(rect(5, 4, w - 10, h - 14, r - 2, fill=doc.lin([(0, light), (0.5, mid), (1, dark)], 0, 0, 0, 1)))
    parts.append(rect(14, 9, w - 28, (h - 14) * 0.38, (h - 14) * 0.19, fill="#ffffff", opacity=0.35))
    return parts


def make_buttons():
    for name, col in (("button", "green"), ("button_orange", "orange"), ("button_red", "red"),
                      ("button_blue", "blue"), ("button_grey", "grey")):
        d = Doc("ui-" + name, 280, 104)
        d.add(*pill(d, 280, 104, BTN[col], r=40))
        emit("ui", name, d, "ui/" + name)
    d = Doc("ui-button_round", 112, 112)
    light, mid, dark, deep = BTN["orange"]
    d.add(circle(56, 60, 50, fill="#2a1208", opacity=0.35, filter=d.blur(3)))
    d.add(circle(56, 54, 50, fill=deep))
    d.add(circle(56, 52, 46, fill=d.lin([(0, light), (0.5, mid), (1, dark)], 0, 0, 0, 1)))
    d.add(ellipse(56, 30, 30, 14, fill="#ffffff", opacity=0.35))
    emit("ui", "button_round", d, "ui/button_round")


def make_panels():
    d = Doc("ui-panel", 620, 760)
    d.add(rect(14, 24, 592, 724, 48, fill="#2a1208", opacity=0.4, filter=d.blur(8)))
    d.add(rect(10, 10, 600, 730, 48, fill=d.lin([(0, "#a8683a"), (1, "#6e3c1c")], 0, 0, 0, 1)))
    d.add(rect(22, 22, 576, 706, 38, fill=d.lin([(0, "#fff8ea"), (1, "#f6dfb8")], 0, 0, 0, 1)))
    d.add(rect(40, 120, 540, 580, 28, fill="#ecd0a0", opacity=0.5))
    d.add(rect(22, 22, 576, 706, 38, fill="none", stroke="#ffffff", stroke_width=3, opacity=0.7))
    # frosting scallops along the top of the frame
    sc = "".join("M%d 12a14 12 0 0 0 28 0" % x for x in range(40, 570, 28))
    d.add(path(sc, fill="#fffaf0", opacity=0.9))
    emit("ui", "panel", d, "ui/panel")

    d = Doc("ui-panel_ribbon", 560, 130)
    red = BTN["red"]
    d.add(path("M10 40H90L70 70L90 100H10L30 70Z", fill=red[3]))
    d.add(path("M550 40H470L490 70L470 100H550L530 70Z", fill=red[3]))
    d.add(path("M60 20H500V92H60Z", fill="#2a1208", opacity=0.3, filter=d.blur(4), transform="translate(0 6)"))
    d.add(path("M60 18Q280 2 500 18V94Q280 78 60 94Z",
               fill=d.lin([(0, red[0]), (0.45, red[1]), (1, red[2])], 0, 0, 0, 1),
               stroke=red[3], stroke_width=4, stroke_linejoin="round"))
    d.add(path("M80 30Q280 16 480 30", fill="none", stroke="#ffffff", stroke_width=5, stroke_linecap="round",
               opacity=0.45))
    emit("ui", "panel_ribbon", d, "ui/panel_ribbon")

    d = Doc("ui-top_bar", 720, 200)
    d.add(path("M0 0H720V150Q690 176 660 156Q630 190 600 160Q560 186 520 158Q470 192 430 160Q390 184 350 158"
               "Q300 190 260 160Q220 184 180 156Q140 190 100 160Q60 182 30 156Q14 168 0 160Z",
               fill="#2a1208", opacity=0.35, filter=d.blur(5), transform="translate(0 8)"))
    d.add(path("M0 0H720V150Q690 176 660 156Q630 190 600 160Q560 186 520 158Q470 192 430 160Q390 184 350 158"
               "Q300 190 260 160Q220 184 180 156Q140 190 100 160Q60 182 30 156Q14 168 0 160Z",
               fill=d.lin([(0, "#fff6ea"), (1, "#ffd6e6")], 0, 0, 0, 1)))
    d.add(path("M0 0H720V132Q360 150 0 132Z", fill=d.lin([(0, "#8a4a22"), (1, "#5a2d12")], 0, 0, 0, 1)))
    d.add(path("M0 126Q360 144 720 126", fill="none", stroke="#c98a5a", stroke_width=3, opacity=0.6))
    emit("ui", "top_bar", d, "ui/top_bar")

    d = Doc("ui-moves_badge", 160, 160)
    d.add(circle(80, 86, 70, fill="#2a1208", opacity=0.35, filter=d.blur(4)))
    d.add(circle(80, 80, 72, fill=BROWN))
    d.add(circle(80, 80, 64, fill=d.rad([(0, "#fffaf0"), (0.8, "#fde6c0"), (1, "#e9c48a")], 0.45, 0.35, 0.7)))
    d.add(path(star_path(80, 80, 64, 58, 16, 3, 3), fill="none", stroke="#e9c48a", stroke_width=3))
    emit("ui", "moves_badge", d, "ui/moves_badge")

    d = Doc("ui-target_slot", 120, 120)
    d.add(rect(6, 10, 108, 106, 26, fill="#2a1208", opacity=0.3, filter=d.blur(3)))
    d.add(rect(6, 6, 108, 106, 26, fill="#fff6e6", stroke="#c9935a", stroke_width=3))
    d.add(rect(14, 14, 92, 90, 20, fill="#f6dfb8", opacity=0.6))
    emit("ui", "target_slot", d, "ui/target_slot")

    d = Doc("ui-progress_bar_frame", 420, 48)
    d.add(rect(2, 4, 416, 42, 21, fill="#2a1208", opacity=0.3, filter=d.blur(2)))
    d.add(rect(2, 2, 416, 42, 21, fill=BROWN))
    d.add(rect(7, 7, 406, 32, 16, fill="#3b1e0c"))
    d.add(rect(7, 7, 406, 14, 7, fill="#000000", opacity=0.25))
    emit("ui", "progress_bar_frame", d, "ui/progress_bar_frame")

    d = Doc("ui-progress_bar_fill", 406, 32)
    d.add(rect(0, 0, 406, 32, 16, fill=d.lin([(0, "#ffc2dc"), (0.5, "#ff6fa8"), (1, "#d9246c")], 0, 0, 0, 1)))
    d.add(rect(10, 4, 386, 9, 4.5, fill="#ffffff", opacity=0.45))
    stripes_d = "".join("M%d 32L%d 0" % (x, x + 16) for x in range(-10, 420, 24))
    d.add(g(path(stripes_d, stroke="#ffffff", stroke_width=7, opacity=0.14),
            clip_path=d.clip(rect(0, 0, 406, 32, 16))))
    emit("ui", "progress_bar_fill", d, "ui/progress_bar_fill")

    d = Doc("ui-badge", 48, 48)
    d.add(circle(24, 25, 21, fill=BTN["red"][3]))
    d.add(circle(24, 23, 19, fill=d.lin([(0, "#ff8a8a"), (1, "#d62030")], 0, 0, 0, 1), stroke="#ffffff",
                 stroke_width=3))
    emit("ui", "badge", d, "ui/badge")


def gold_star(doc, cx, cy, r, empty=False):
    d = star_path(cx, cy, r, r * 0.5, 5, r * 0.14, r * 0.08)
    if empty:
        return [path(d, fill="#6b4a32", stroke="#3b2414", stroke_width=r * 0.08),
                path(star_path(cx, cy + r * 0.06, r * 0.7, r * 0.35, 5, r * 0.1, r * 0.05), fill="#4e3322")]
    fill = doc.rad([(0, "#fffbe0"), (0.45, "#ffd93a"), (1, "#e08a0a")], 0.42, 0.35, 0.7)
    return [path(d, fill="#2a1208", opacity=0.35, filter=doc.blur(r * 0.08), transform="translate(0 %s)" % f(r * 0.1)),
            path(d, fill=fill, stroke="#a85e04", stroke_width=r * 0.08, stroke_linejoin="round"),
            path(star_path(cx, cy, r * 0.62, r * 0.31, 5, r * 0.08, r * 0.04), fill="#ffe98a", opacity=0.6),
            ellipse(cx - r * 0.32, cy - r * 0.3, r * 0.2, r * 0.1, fill="#ffffff", opacity=0.85,
                    transform="rotate(-35 %s %s)" % (f(cx - r * 0.32), f(cy - r * 0.3)))]


def make_icons():
    d = Doc("ui-star_gold", 72, 72)
    d.add(*gold_star(d, 36, 37, 32))
    emit("ui", "star_gold", d, "Prefabs/PlayScene/UI/StarGold")
    d = Doc("ui-star_empty", 72, 72)
    d.add(*gold_star(d, 36, 37, 32, empty=True))
    emit("ui", "star_empty", d, "ui/star_empty")

    d = Doc("ui-heart", 72, 72)
    hd = "M36 64C18 52 6 41 7 26C8 15 16 9 25 9C30 9 34 12 36 16C38 12 42 9 47 9C56 9 64 15 65 26C66 41 54 52 36 64Z"
    d.add(path(hd, fill="#2a1208", opacity=0.3, filter=d.blur(2), transform="translate(0 3)"))
    d.add(path(hd, fill=d.rad([(0, "#ffb0b0"), (0.5, "#f2464f"), (1, "#a8101e")], 0.35, 0.3, 0.8), stroke="#74101a",
               stroke_width=2.5))
    d.add(ellipse(22, 22, 7, 4, fill="#ffffff", opacity=0.8, transform="rotate(-35 22 22)"))
    emit("ui", "heart", d, "ui/heart")

    d = Doc("ui-coin", 72, 72)
    d.add(circle(36, 39, 30, fill="#2a1208", opacity=0.3, filter=d.blur(2)))
    d.add(circle(36, 36, 31, fill="#a86a04"))
    d.add(circle(36, 35, 28, fill=d.rad([(0, "#fff6c0"), (0.6, "#ffcc2a"), (1, "#e0900a")], 0.4, 0.35, 0.7)))
    d.add(circle(36, 35, 20, fill="none", stroke="#c27a04", stroke_width=2.5))
    d.add(path(star_path(36, 35.5, 12, 5.5, 5, 1.5, 1), fill="#e89a0a"))
    d.add(ellipse(26, 23, 7, 3.5, fill="#ffffff", opacity=0.8, transform="rotate(-35 26 23)"))
    emit("ui", "coin", d, "ui/coin")

    def round_icon(name, colors, glyph, size=96):
        light, mid, dark, deep = colors
        c = size / 2
        d = Doc("ui-" + name, size, size)
        d.add(circle(c, c + 3, c - 4, fill="#2a1208", opacity=0.35, filter=d.blur(2.5)))
        d.add(circle(c, c, c - 4, fill=deep))
        d.add(circle(c, c - 1.5, c - 8, fill=d.lin([(0, light), (0.5, mid), (1, dark)], 0, 0, 0, 1)))
        d.add(ellipse(c, c * 0.55, c * 0.55, c * 0.22, fill="#ffffff", opacity=0.35))
        d.add(g(glyph, transform="matrix(%s 0 0 %s 0 0)" % (f(size / 96), f(size / 96))))
        emit("ui", name, d, "ui/" + name)

    white = dict(fill="none", stroke="#ffffff", stroke_width=9, stroke_linecap="round", stroke_linejoin="round")
    shade = dict(fill="none", stroke="#000000", stroke_opacity=0.25, stroke_width=9, stroke_linecap="round",
                 stroke_linejoin="round", transform="translate(0 2.5)")
    def glyph(dd, solid=None):
        out = [path(dd, **shade), path(dd, **white)]
        if solid:
            out += [path(solid, fill="#000000", opacity=0.25, transform="translate(0 2.5)"),
                    path(solid, fill="#ffffff")]
        return out
    round_icon("close", BTN["red"], glyph("M33 33L63 63M63 33L33 63"), 88)
    round_icon("plus", BTN["green"], glyph("M48 28V68M28 48H68"), 56)
    round_icon("tick", BTN["green"], glyph("M28 50L42 64L68 34"), 64)
    round_icon("pause", BTN["orange"], glyph("M38 32V64M58 32V64"))
    round_icon("play", BTN["green"], glyph("", "M38 28L70 48L38 68Z"))
    round_icon("back", BTN["orange"], glyph("M56 30L38 48L56 66"))
    gear = rounded_poly([(48 + (34 if k % 2 == 0 else 25) * math.cos(math.radians(k * 22.5 - 11.25)),
                          48 + (34 if k % 2 == 0 else 25) * math.sin(math.radians(k * 22.5 - 11.25)))
                         for k in range(16)], 2) + circle_path(48, 48, 10)
    round_icon("settings", BTN["blue"], [path(gear, fill="#000000", opacity=0.25, transform="translate(0 2.5)",
                                              fill_rule="evenodd"), path(gear, fill="#ffffff", fill_rule="evenodd")])
    speaker = "M24 40H34L48 28V68L34 56H24Z"
    waves = "M58 38Q64 48 58 58M65 31Q76 48 65 65"
    cross = "M60 38L76 58M76 38L60 58"
    round_icon("sound_on", BTN["blue"], glyph(waves, speaker))
    round_icon("sound_off", BTN["grey"], glyph(cross, speaker))
    note = "M36 64a8 7 0 1 1 0.1 0M62 58a8 7 0 1 1 0.1 0"
    stem = "M43 62V30L69 24V56"
    round_icon("music_on", BTN["blue"], glyph(stem, note))
    round_icon("music_off", BTN["grey"], glyph(stem + "M24 24L72 72", note))

    d = Doc("ui-lock", 80, 88)
    d.add(path("M22 40V28Q22 10 40 10Q58 10 58 28V40", fill="none", stroke="#5d6774", stroke_width=11))
    d.add(path("M22 40V28Q22 10 40 10Q58 10 58 28V40", fill="none", stroke=d.lin([(0, "#f4f7fa"), (1, "#8f9aa8")],
                                                                                     0, 0, 1, 0), stroke_width=7))
    d.add(rect(10, 36, 60, 46, 10, fill="#2a1208", opacity=0.3, filter=d.blur(2), transform="translate(0 3)"))
    d.add(rect(10, 36, 60, 46, 10, fill=d.lin([(0, "#ffe58a"), (0.5, "#f2b51e"), (1, "#c27a04")], 0, 0, 0, 1),
               stroke="#7a4a04", stroke_width=2.5))
    d.add(path("M40 52a6 6 0 1 1 0.1 0Z M37 56H43L44 70H36Z", fill="#5a3404"))
    d.add(rect(16, 40, 48, 8, 4, fill="#ffffff", opacity=0.45))
    emit("ui", "lock", d, "ui/lock")


def booster_base(doc, size=112):
    c = size / 2
    return [circle(c, c + 3, c - 3, fill="#2a1208", opacity=0.35, filter=doc.blur(3)),
            circle(c, c, c - 3, fill=BROWN),
            circle(c, c, c - 8, fill=doc.rad([(0, "#fffaf0"), (0.75, "#fde0b8"), (1, "#e3b070")], 0.45, 0.35, 0.7))]


def make_boosters():
    # single breaker: a lollipop mallet
    d = Doc("ui-booster_single", 112, 112)
    d.add(*booster_base(d))
    d.add(rect(52, 48, 9, 48, 4.5, fill=d.lin([(0, "#e8b27a"), (1, "#a8683a")], 0, 0, 1, 0), stroke=BROWN,
               stroke_width=2, transform="rotate(35 56 56)"))
    d.add(g([rect(26, 22, 52, 30, 12, fill=d.lin([(0, "#ffb0d0"), (1, "#e0487e")], 0, 0, 0, 1), stroke="#8a1f48",
                  stroke_width=2.5),
             rect(34, 22, 8, 30, 0, fill="#ffffff", opacity=0.7), rect(60, 22, 8, 30, 0, fill="#ffffff", opacity=0.7),
             rect(30, 26, 44, 6, 3, fill="#ffffff", opacity=0.45)], transform="rotate(35 56 56)"))
    emit("ui", "booster_single", d, "ui/booster_single")

    def arrow_booster(name, vertical):
        d = Doc("ui-" + name, 112, 112)
        d.add(*booster_base(d))
        inner, _ = cookie_body(d, "orange", sprinkles=False)
        d.add(g(inner, transform="matrix(0.62 0 0 0.62 25 24)"))
        ar = "M56 10L44 24H51V88H61V24H68Z M56 102L44 88H68Z" if vertical else \
            "M10 56L24 44V51H88V61H24V68Z M102 56L88 44V68Z"
        d.add(path(ar, fill="#ffffff", stroke=BROWN, stroke_width=3, stroke_linejoin="round"))
        emit("ui", name, d, "ui/" + name)
    arrow_booster("booster_row", False)
    arrow_booster("booster_column", True)

    d = Doc("ui-booster_rainbow", 112, 112)
    d.add(*booster_base(d))
    for k, c in enumerate(COLORS):
        a0 = -90 + k * 60
        d.add(path(ring_sector(56, 56, 13, 36, a0, a0 + 60), fill=PALETTE[c][1]))
    d.add(path(circle_path(56, 56, 36) + circle_path(56, 56, 13), fill="none", stroke=BROWN, stroke_width=2.5))
    d.add(ellipse(44, 36, 10, 5, fill="#ffffff", opacity=0.7, transform="rotate(-35 44 36)"))
    d.add(path(star_path(84, 28, 12, 3, 4, 1, 0.6), fill="#ffffff", stroke="#e0a040", stroke_width=1))
    emit("ui", "booster_rainbow", d, "ui/booster_rainbow")

    # oven: swaps two pieces
    d = Doc("ui-booster_oven", 112, 112)
    d.add(*booster_base(d))
    d.add(rect(22, 24, 68, 64, 10, fill=d.lin([(0, "#f4f7fa"), (1, "#9aa5b1")], 0, 0, 0, 1), stroke="#3d4652",
               stroke_width=3))
    d.add(rect(30, 40, 52, 38, 6, fill=d.rad([(0, "#ffd36a"), (0.7, "#ff8a1e"), (1, "#b8480a")], 0.5, 0.7, 0.8),
               stroke="#3d4652", stroke_width=2.5))
    d.add(rect(34, 44, 44, 8, 4, fill="#ffffff", opacity=0.35))
    for x in (36, 50, 64):
        d.add(circle(x, 32, 3.2, fill="#3d4652"))
    d.add(rect(70, 29, 12, 6, 3, fill="#e3222e"))
    d.add(path("M40 66Q56 54 72 66M68 60L73 67L65 69", fill="none", stroke="#ffffff", stroke_width=3,
               stroke_linecap="round", stroke_linejoin="round"))
    emit("ui", "booster_oven", d, "ui/booster_oven")

    # five extra moves: "+5" drawn as shapes so that no font is needed
    d = Doc("ui-booster_five_moves", 112, 112)
    d.add(*booster_base(d))
    glyph5 = "M24 56H44M34 46V66 M78 34H60L58 52Q64 48 70 50Q80 54 78 64Q74 76 58 72"
    d.add(path(glyph5, fill="none", stroke=BROWN, stroke_width=15, stroke_linecap="round", stroke_linejoin="round"))
    d.add(path(glyph5, fill="none", stroke=d.lin([(0, "#b8f27e"), (1, "#3f9a2a")], 0, 0, 0, 1),
               stroke_width=9, stroke_linecap="round", stroke_linejoin="round"))
    emit("ui", "booster_five_moves", d, "ui/booster_five_moves")

    d = Doc("ui-booster_bomb", 112, 112)
    d.add(*booster_base(d))
    inner = [bomb_glow(d, "orange")]
    body, _ = cookie_body(d, "orange", sprinkles=False)
    inner += body + bomb_ring(d, "orange") + cookie_gloss(d, "orange")
    d.add(g(inner, transform="matrix(0.86 0 0 0.86 13 13)"))
    emit("ui", "booster_bomb", d, "ui/booster_bomb")

    d = Doc("ui-booster_slot", 132, 132)
    d.add(circle(66, 70, 60, fill="#2a1208", opacity=0.35, filter=d.blur(3)))
    d.add(circle(66, 66, 61, fill=BROWN))
    d.add(circle(66, 66, 55, fill="#3b1e0c"))
    d.add(circle(66, 66, 55, fill="none", stroke="#c98a5a", stroke_width=3, opacity=0.7))
    emit("ui", "booster_slot", d, "ui/booster_slot")


def make_map():
    def level_button(name, colors, ring=False, locked=False):
        size = 140 if ring else 120
        c = size / 2
        d = Doc("ui-" + name, size, size)
        if ring:
            d.add(circle(c, c, c, fill=d.rad([(0, "#ffffff", 0.9), (0.6, "#fff1a8", 0.7), (1, "#ffd93a", 0)])))
        light, mid, dark, deep = colors
        d.add(circle(c, c + 5, 50, fill="#2a1208", opacity=0.35, filter=d.blur(3)))
        d.add(circle(c, c + 3, 50, fill=deep))
        d.add(circle(c, c, 50, fill=d.lin([(0, DOUGH[0]), (1, DOUGH[2])], 0, 0, 0, 1), stroke=DOUGH[3],
                     stroke_width=2))
        d.add(circle(c, c, 41, fill=d.rad([(0, light), (0.55, mid), (1, dark)], 0.4, 0.32, 0.8), stroke=deep,
                     stroke_width=1.5, stroke_opacity=0.6))
        d.add(ellipse(c - 12, c - 22, 18, 8, fill="#ffffff", opacity=0.55, transform="rotate(-20 %s %s)" %
                      (f(c - 12), f(c - 22))))
        if locked:
            d.add(g([path("M-12 -2V-10Q-12 -24 0 -24Q12 -24 12 -10V-2", fill="none", stroke="#ffffff", stroke_width=6),
                     rect(-18, -4, 36, 28, 6, fill="#ffffff"), circle(0, 8, 4, fill="#8a8a8a")],
                    transform="translate(%s %s)" % (f(c), f(c))))
        emit("ui", name, d, "ui/" + name)
    level_button("map_level_open", ("#ffd6ea", "#ff7fb0", "#d9246c", "#7a1038"))
    level_button("map_level_current", ("#fff6ad", "#ffd93a", "#eba70d", "#8a5a04"), ring=True)
    level_button("map_level_locked", BTN["grey"], locked=True)
    d = Doc("ui-map_path_dot", 28, 28)
    d.add(circle(14, 15, 10, fill="#2a1208", opacity=0.3, filter=d.blur(1.5)))
    d.add(circle(14, 13, 10, fill="#fffaf0", stroke="#c98a5a", stroke_width=2.5))
    emit("ui", "map_path_dot", d, "ui/map_path_dot")


def make_backgrounds():
    # play screen: a warm bakery wall with a soft pattern; the board sits in the middle
    d = Doc("ui-background_play", 720, 1280)
    d.add(rect(0, 0, 720, 1280, fill=d.lin([(0, "#f2b27a"), (0.5, "#e08f58"), (1, "#b8653a")], 0, 0, 0, 1)))
    pid = d.uid("p")
    d.defs.append('<pattern id="%s" width="120" height="120" patternUnits="userSpaceOnUse">%s%s%s</pattern>' % (
        pid, circle(30, 30, 10, fill="#ffffff", opacity=0.08), circle(90, 90, 10, fill="#ffffff", opacity=0.08),
        path(star_path(90, 30, 7, 3, 4, 0.5, 0.5), fill="#ffffff", opacity=0.1)))
    d.add(rect(0, 0, 720, 1280, fill="url(#%s)" % pid))
    d.add(rect(0, 0, 720, 1280, fill=d.rad([(0, "#000000", 0), (0.7, "#000000", 0), (1, "#3b1405", 0.35)],
                                            0.5, 0.5, 0.75)))
    emit("ui", "background_play", d, "ui/background_play")

    # map: a mint meadow of candy; repeats seamlessly top to bottom so the map can stack copies
    d = Doc("ui-background_map", 720, 1280)
    d.add(rect(0, 0, 720, 1280, fill="#bfeccb"))
    blobs = [(120, 160, 140, "#d7f5dc"), (560, 420, 170, "#a8e2b8"), (180, 760, 160, "#d7f5dc"),
             (600, 1060, 150, "#a8e2b8"), (80, 1180, 90, "#a8e2b8"), (640, 40, 90, "#d7f5dc")]
    for x, y, r, c in blobs:
        for dy in (-1280, 0, 1280):
            if -r < y + dy < 1280 + r:
                d.add(ellipse(x, y + dy, r, r * 0.7, fill=c, opacity=0.9))
    rnd = random.Random(7)
    cols = [PALETTE[c][1] for c in COLORS] + ["#ffffff"]
    for k in range(70):
        x, y = rnd.uniform(20, 700), rnd.uniform(20, 1260)
        d.add(rect(x - 6, y - 2, 12, 4, 2, fill=cols[k % len(cols)], opacity=0.55,
                   transform="rotate(%d %s %s)" % (rnd.randint(0, 179), f(x), f(y))))
    emit("ui", "background_map", d, "ui/background_map")


def make_tutorial():
    # the tutorial's pointing arrow: a plump candy arrow pointing down, white rim for any background
    d = Doc("ui-hand_arrow", 90, 110)
    tip = "M45 104L8 62H28V8H62V62H82Z"
    d.add(path(tip, fill="#2a1208", opacity=0.35, transform="translate(0 4)", filter=d.blur(2)))
    d.add(path(tip, fill=d.lin([(0, "#fff1a8"), (1, "#ffb02a")], 0, 0, 0, 1), stroke="#ffffff", stroke_width=6,
               stroke_linejoin="round"))
    d.add(path(tip, fill="none", stroke=BROWN, stroke_width=2.5, stroke_linejoin="round"))
    d.add(rect(34, 14, 8, 40, 4, fill="#ffffff", opacity=0.6))
    emit("ui", "hand_arrow", d, "ui/hand_arrow")


MAP_THEMES = [  # name, ground, light blobs, dark blobs, sprinkle colours
    ("meadow", "#bfeccb", "#d7f5dc", "#a8e2b8", None),
    ("caramel", "#f6d49a", "#fbe4b8", "#e8b66e", ["#b8652a", "#ffffff", "#e3222e"]),
    ("frost", "#cfe8ff", "#eaf5ff", "#a9d2f5", ["#ffffff", "#7fb6ff", "#dcb2ff"]),
    ("berry", "#f7c6dc", "#fde0ec", "#eaa2c4", ["#a8101e", "#ffffff", "#7a1038"]),
    ("cocoa", "#c89a78", "#dab394", "#a77552", ["#fff6e6", "#ffd93a", "#5a2d12"]),
]


def make_map_themes():
    """Map backgrounds, one per stretch of levels; each repeats top to bottom, so copies stack."""
    for n, (name, ground, light, dark, sprinkles) in enumerate(MAP_THEMES):
        d = Doc("ui-map_" + name, 720, 1280)
        d.add(rect(0, 0, 720, 1280, fill=ground))
        rnd = random.Random(11 + n)
        for k in range(7):
            x, y, r = rnd.uniform(40, 680), rnd.uniform(0, 1280), rnd.uniform(90, 180)
            for dy in (-1280, 0, 1280):
                if -r < y + dy < 1280 + r:
                    d.add(ellipse(x, y + dy, r, r * 0.7, fill=light if k % 2 else dark, opacity=0.9))
        cols = sprinkles or [PALETTE[c][1] for c in COLORS] + ["#ffffff"]
        for k in range(70):
            x, y = rnd.uniform(20, 700), rnd.uniform(20, 1260)
            d.add(rect(x - 6, y - 2, 12, 4, 2, fill=cols[k % len(cols)], opacity=0.55,
                       transform="rotate(%d %s %s)" % (rnd.randint(0, 179), f(x), f(y))))
        # a few treats beside the path tell the stretches apart
        for k in range(3):
            x = rnd.choice((rnd.uniform(50, 150), rnd.uniform(570, 670)))
            y = 200 + k * 420 + rnd.uniform(-60, 60)
            d.add(ellipse(x, y + 40, 46, 12, fill="#2a1208", opacity=0.2, filter=d.blur(3)))
            d.add(circle(x, y, 40, fill=dark, stroke=BROWN, stroke_width=3))
            d.add(circle(x, y, 26, fill=light, stroke=BROWN, stroke_width=2, opacity=0.9))
            d.add(ellipse(x - 12, y - 16, 12, 6, fill="#ffffff", opacity=0.6))
        emit("ui", "map_" + name, d, "ui/map_" + name)

    # the marker over the current level: a cookie-shaped pin
    d = Doc("ui-map_person", 96, 120)
    d.add(ellipse(48, 112, 26, 7, fill="#2a1208", opacity=0.3, filter=d.blur(2)))
    pin = "M48 108Q14 70 14 44A34 34 0 0 1 82 44Q82 70 48 108Z"
    d.add(path(pin, fill=d.lin([(0, "#ff8ab8"), (1, "#d9246c")], 0, 0, 0, 1), stroke=BROWN, stroke_width=3))
    d.add(circle(48, 44, 22, fill=d.lin([(0, DOUGH[0]), (1, DOUGH[2])], 0, 0, 0, 1), stroke=DOUGH[3], stroke_width=2))
    for x, y in ((40, 38), (55, 42), (46, 53)):
        d.add(circle(x, y, 3.5, fill="#5a2d12"))
    d.add(ellipse(34, 26, 10, 5, fill="#ffffff", opacity=0.6, transform="rotate(-30 34 26)"))
    emit("ui", "map_person", d, "ui/map_person")


def make_title():
    # the title's name plate: a cookie with a bite out of it and the game's name on a ribbon
    d = Doc("ui-title_logo", 600, 360)
    d.add(ellipse(300, 330, 220, 22, fill="#2a1208", opacity=0.3, filter=d.blur(5)))
    d.add(circle(300, 150, 130, fill=d.lin([(0, DOUGH[0]), (1, DOUGH[2])], 0, 0, 0, 1), stroke=DOUGH[3],
                 stroke_width=5))
    d.add(circle(410, 60, 50, fill="#ffb3d1"))
    for x, y in ((250, 110), (330, 150), (280, 200), (220, 170), (350, 220)):
        d.add(circle(x, y, 11, fill="#5a2d12"))
    d.add(path("M40 230Q300 300 560 230L540 320Q300 380 60 320Z", fill=d.lin([(0, "#ff8ab8"), (1, "#d9246c")]),
               stroke=BROWN, stroke_width=5))
    d.add(path("M70 262Q300 322 530 262", fill="none", stroke="#ffffff", stroke_width=3, opacity=0.6))
    emit("ui", "title_logo", d, "ui/title_logo")

    # a sugar sparkle that turns slowly behind the logo
    d = Doc("ui-title_burst", 720, 720)
    rays = []
    for k in range(16):
        a0, a1 = math.radians(k * 22.5 - 4), math.radians(k * 22.5 + 4)
        rays.append("M360 360L%s %sL%s %sZ" % (f(360 + 360 * math.cos(a0)), f(360 + 360 * math.sin(a0)),
                                               f(360 + 360 * math.cos(a1)), f(360 + 360 * math.sin(a1))))
    d.add(path("".join(rays), fill=d.rad([(0, "#ffffff", 0.7), (1, "#ffffff", 0)])))
    emit("ui", "title_burst", d, "ui/title_burst")


EXTRA += [make_tutorial, make_map_themes, make_title]


CAKES = [  # sponge, cream, icing, topping
    ("#f6d08a", "#fff6e6", "#ff9fc2", "strawberry"),
    ("#7a4424", "#f3dcb6", "#5a2d12", "cherry"),
    ("#fff1b0", "#ffffff", "#b4f08a", "star"),
    ("#f6d08a", "#dcb2ff", "#a666ea", "candle"),
    ("#ffd6a8", "#fff6e6", "#9ad8ff", "cherry"),
    ("#e6a650", "#fff6e6", "#ffd93a", "strawberry"),
]


def make_cakes():
    """Win popup cakes "cake_N_4": tiered cakes in different flavours."""
    for n, (sponge, cream, icing, top) in enumerate(CAKES, start=1):
        name = "cake_%d_4" % n
        d = Doc(name, 260, 260)
        d.add(ellipse(130, 236, 104, 14, fill="#2a1208", opacity=0.3, filter=d.blur(4)))
        d.add(ellipse(130, 226, 112, 20, fill="#f4f7fa", stroke="#9aa5b1", stroke_width=3))
        for (w, y0, h) in ((190, 150, 70), (130, 92, 62)):
            x0 = 130 - w / 2
            side = "M%s %sV%sA%s 16 0 0 0 %s %sV%sZ" % (f(x0), f(y0), f(y0 + h), f(w / 2), f(x0 + w), f(y0 + h), f(y0))
            d.add(path(side,
                       fill=d.lin([(0, sponge), (1, "#b0703a")], 0, 0, 1, 0), stroke=BROWN, stroke_width=3))
            d.add(path("M%s %sH%s" % (f(x0 + 4), f(y0 + h * 0.55), f(x0 + w - 4)), stroke=cream, stroke_width=8))
            # icing top with drips: outline pass first, then the fill over it, so the shapes merge
            drips = [rect(x0, y0 - 2, w, 10, 0)]
            for k, x in enumerate(range(int(x0) + 10, int(x0 + w) - 10, 22)):
                drips.append(rect(x, y0, 12, 12 + (k * 7) % 16, 6))
            d.add(g(drips, fill=BROWN, stroke=BROWN, stroke_width=5))
            d.add(ellipse(130, y0 - 2, w / 2 + 1.5, 17.5, fill=BROWN))
            d.add(g(drips, fill=icing))
            d.add(ellipse(130, y0 - 2, w / 2, 16, fill=icing, stroke=BROWN, stroke_width=2.5))
            d.add(ellipse(130 - w * 0.18, y0 - 6, w * 0.2, 5, fill="#ffffff", opacity=0.55))
        if top == "strawberry":
            d.add(path("M130 84Q112 70 114 56Q118 46 130 50Q142 46 146 56Q148 70 130 84Z", fill="#e3222e", stroke=BROWN,
                       stroke_width=2.5))
            d.add(path("M120 52L130 44L140 52L130 56Z", fill="#5cc83c", stroke="#2a5a14", stroke_width=2))
        elif top == "cherry":
            d.add(circle(130, 70, 14, fill=d.rad([(0, "#ff8a8a"), (1, "#a8101e")], 0.35, 0.3, 0.8), stroke=BROWN,
                         stroke_width=2.5))
            d.add(path("M132 56Q136 40 148 36", fill="none", stroke="#5b7a1e", stroke_width=4, stroke_linecap="round"))
        elif top == "star":
            d.add(*gold_star(d, 130, 62, 22))
        else:
            d.add(rect(124, 42, 12, 40, 4, fill="#9ad8ff", stroke=BROWN, stroke_width=2.5))
            d.add(path("M130 16Q140 30 130 40Q120 30 130 16Z", fill="#ffb02a", stroke="#c2600a", stroke_width=2))
        for x, y in ((70, 200), (110, 190), (160, 196), (196, 186), (96, 130), (150, 126)):
            d.add(circle(x, y, 4, fill="#ffffff", opacity=0.8))
        emit("cakes", name, d, "Cakes/" + name)


EXTRA += [make_buttons, make_panels, make_icons, make_boosters, make_map, make_backgrounds, make_cakes]


# ---------------------------------------------------------------------------------------------
# Pictures that only the level editor shows (tile set images without a game sprite).

def make_editor():
    d = cell_doc("editor-none_tile")
    d.add(rect(0, 0, 100, 100, fill="#4a3b33"))
    d.add(path("M0 0H100V100H0Z", fill="none", stroke="#2e241f", stroke_width=6))
    d.add(path("M26 26L74 74M74 26L26 74", stroke="#8c7a6e", stroke_width=8, stroke_linecap="round"))
    emit("editor", "none_tile", d)

    d = cell_doc("editor-pass_through_tile")
    d.add(rect(0, 0, 100, 100, fill="#6b5a4e"))
    d.add(rect(5, 5, 90, 90, 6, fill="none", stroke="#d9c7b4", stroke_width=3, stroke_dasharray="8 6"))
    for y in (22, 50):
        d.add(path("M34 %dL50 %dL66 %d" % (y, y + 16, y), fill="none", stroke="#fff3de", stroke_width=7,
                   stroke_linecap="round", stroke_linejoin="round"))
    emit("editor", "pass_through_tile", d)

    # a cookie of a colour drawn at random: all six colours around a question mark
    d = cell_doc("editor-random_item")
    sh = circle_path(50, 50, 40)
    d.add(shadow(d, sh))
    d.add(path(sh, fill=d.lin([(0, DOUGH[0]), (1, DOUGH[2])], 0, 0, 0, 1), stroke=DOUGH[3], stroke_width=1.8))
    for k, c in enumerate(COLORS):
        a0 = -90 + k * 60
        d.add(path(ring_sector(50, 50, 0.1, 33, a0, a0 + 60), fill=PALETTE[c][1]))
    d.add(circle(50, 50, 22, fill="#ffffff", stroke="#744219", stroke_width=2))
    d.add(path("M42 44Q42 35 50.5 35Q59 35 59 43Q59 48 52 51V55M52 62V63", fill="none", stroke="#744219",
               stroke_width=5, stroke_linecap="round", stroke_linejoin="round"))
    d.add(gloss(d, sh, cx=36, cy=28, rx=18, ry=9, rot=-35, op=0.6))
    emit("editor", "random_item", d)


EXTRA += [make_editor]


# ---------------------------------------------------------------------------------------------

def write_all():
    for c in COLORS:
        for k in ("plain", "column", "row", "bomb", "x"):
            make_cookie(c, k)
    make_rainbow()
    for mod in EXTRA:
        mod()
    # drop pictures that are no longer generated, so renamed pieces do not linger
    for d, _, files in os.walk(ART):
        for fn in files:
            rel = os.path.relpath(os.path.join(d, fn), ART).replace(os.sep, "/")
            if fn.endswith(".svg") and rel not in FILES:
                os.remove(os.path.join(d, fn))
    for rel, txt in FILES.items():
        p = os.path.join(ART, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as fh:
            fh.write(txt)
    man = {"sprites": {k: SPRITES[k] for k in sorted(SPRITES)}}
    with open(os.path.join(ART, "sprites.json"), "w") as fh:
        json.dump(man, fh, indent=1)
        fh.write("\n")
    print("%d files, %d sprites" % (len(FILES), len(SPRITES)))


if __name__ == "__main__":
    write_all()
