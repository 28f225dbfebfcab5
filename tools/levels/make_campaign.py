#!/usr/bin/env python3
"""Writes the campaign, levels 2 to 100 of data/levels/, and its planned difficulty (curve.json).

Boards are drawn as text below: a shape ('#' a cell, '-' no cell, '=' a pass-through cell) and
overlays for the pieces, the waffles and the cages. Moves and star scores come from
campaign_tuning.json, which --tune rewrites by playing each level with `crumble sim` (the look-ahead
bot, see PLAYER) until its win rate sits in the level's planned band.

Usage: tools/levels/make_campaign.py [--out data/levels] [--tune --crumble build/crumble]
                                     [--only 7,8] [--plays 150]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_levels import GID, TILE_PX, dumps, tileset_body  # noqa: E402  the one shared tileset

COLOURS = ["blue", "green", "orange", "purple", "red", "yellow"]
COLOUR_OF = {"b": 1, "g": 2, "o": 3, "u": 4, "r": 5, "y": 6}
PIECES = {
    ".": "random_item", "R": "rainbow", "M": "marshmallow", "G": "generic_gingerbread",
    "K": "generic_rock_candy", "C": "collectible_1", "D": "collectible_2",
    "1": "chocolate_1", "2": "chocolate_2", "3": "chocolate_3", "4": "chocolate_4",
    "5": "chocolate_5", "6": "chocolate_6",
}
PIECES.update({k: COLOURS[v - 1] for k, v in COLOUR_OF.items()})

# ---- shapes -------------------------------------------------------------------------------------

SHAPES = {
    "full": ["#########"] * 9,
    "round": ["--#####--", "-#######-"] + ["#########"] * 5 + ["-#######-", "--#####--"],
    "diamond": ["---###---", "--#####--", "-#######-", "#########", "#########", "#########",
                "-#######-", "--#####--", "---###---"],
    "hourglass": ["#########", "-#######-", "--#####--", "---###---", "--#####--", "-#######-",
                  "#########", "#########", "#########"],
    # A hole in the middle that pieces fall past: the cells under it fill diagonally.
    "donut": ["#########", "#########", "#########", "###---###", "###---###", "####-####",
              "#########", "#########", "#########"],
    # Pass-through cells split the board; pieces fall through the gap.
    "bridge": ["#########", "#########", "#########", "==#####==", "#########", "#########",
               "#########", "#########", "#########"],
    "pillar": ["#########", "#########", "####=####", "####=####", "####=####", "#########",
               "#########", "#########", "#########"],
    # Ledges that hide pockets beneath them, filled only from the side.
    "pockets": ["#########", "#########", "#########", "#--###--#", "#########", "#########",
                "#########", "#########", "#########"],
    "stairs": ["#####----", "######---", "#######--", "########-", "#########", "#########",
               "#########", "#########", "#########"],
    "ramp": ["----#####", "---######", "--#######", "-########", "#########", "#########",
             "#########", "#########", "#########"],
    "arch": ["#########", "#########", "#########", "#########", "#########", "###---###",
             "###---###", "##-----##", "##-----##"],
    "towers": ["##-###-##", "##-###-##", "##-###-##", "#########", "#########", "#########",
               "#########", "#########", "#########"],
    "vase": ["-#######-", "--#####--", "-#######-", "#########", "#########", "#########",
             "#########", "-#######-", "--#####--"],
    "wide": ["#########"] * 8,
    "tall": ["########"] * 9,
    "lopsided": ["#########", "#########", "#########", "#########", "#######--", "#######--",
                 "#######--", "#######--", "#######--"],
    "crown": ["#-#-#-#-#", "#########", "#########", "#########", "#########", "#########",
              "#########", "-#######-", "--#####--"],
    "split": ["####=####", "####=####", "####=####", "####=####", "#########", "#########",
              "#########", "#########", "#########"],
}

# ---- overlays (9 x 9; cut to the board's size). Pieces: the letters of PIECES. ------------------

P = {
    "none": ["........."] * 9,
    "centre": [".........", ".........", ".........", "...XXX...", "...XXX...", "...XXX...",
               ".........", ".........", "........."],
    "ring": [".........", ".........", "..XXXXX..", "..X...X..", "..X...X..", "..X...X..",
             "..XXXXX..", ".........", "........."],
    "floor": [".........", ".........", ".........", ".........", ".........", ".........",
              ".........", "XXXXXXXXX", "XXXXXXXXX"],
    "floor1": [".........", ".........", ".........", ".........", ".........", ".........",
               ".........", ".........", "XXXXXXXXX"],
    "sides": [".........", ".........", "X.......X", "X.......X", "X.......X", "X.......X",
              "X.......X", ".........", "........."],
    "corners": ["XX.....XX", "X.......X", ".........", ".........", ".........", ".........",
                ".........", "X.......X", "XX.....XX"],
    "belt": [".........", ".........", ".........", ".........", "XXXXXXXXX", ".........",
             ".........", ".........", "........."],
    "twobelts": [".........", ".........", ".........", "XXXXXXXXX", ".........", ".........",
                 "XXXXXXXXX", ".........", "........."],
    "cross": [".........", "....X....", "....X....", "....X....", ".XXXXXXX.", "....X....",
              "....X....", "....X....", "........."],
    "x": [".........", ".X.....X.", "..X...X..", "...X.X...", "....X....", "...X.X...",
          "..X...X..", ".X.....X.", "........."],
    "checks": [".........", ".........", ".X.X.X.X.", ".........", ".X.X.X.X.", ".........",
               ".X.X.X.X.", ".........", "........."],
    "lowhalf": [".........", ".........", ".........", ".........", ".........", "XXXXXXXXX",
                "XXXXXXXXX", "XXXXXXXXX", "XXXXXXXXX"],
    "midblock": [".........", ".........", "..XXXXX..", "..XXXXX..", "..XXXXX..", "..XXXXX..",
                 "..XXXXX..", ".........", "........."],
    "all": ["XXXXXXXXX"] * 9,
    "leftwall": [".........", ".........", ".........", "XX.......", "XX.......", "XX.......",
                 "XX.......", "XX.......", "XX......."],
    "pair": [".........", ".........", ".........", ".XX...XX.", ".XX...XX.", ".........",
             ".........", ".........", "........."],
    "bottomcorners": [".........", ".........", ".........", ".........", ".........",
                      ".........", "XX.....XX", "XX.....XX", "XXX...XXX"],
    "dots": [".........", "..X...X..", ".........", ".........", "....X....", ".........",
             ".........", "..X...X..", "........."],
}


def overlay(name_or_rows, ch, width, height):
    """An overlay pattern with its X cells turned into `ch`, cut to the board's size."""
    rows = P[name_or_rows] if isinstance(name_or_rows, str) else name_or_rows
    out = []
    for i in range(height):
        row = rows[i] if i < len(rows) else "." * width
        row = (row + "." * width)[:width]
        out.append(row.replace("X", ch) if isinstance(name_or_rows, str) else row)
    return out


def stack(width, height, *layers):
    """Overlays laid one on another: a later one's non-'.' cells win."""
    out = [["."] * width for _ in range(height)]
    for layer in layers:
        for i, row in enumerate(layer):
            for j, c in enumerate(row):
                if c != ".":
                    out[i][j] = c
    return ["".join(r) for r in out]


# ---- the level list -----------------------------------------------------------------------------

def colours(n):
    """The first n colours on, with equal weights."""
    flags = ["1" if k < n else "0" for k in range(6)]
    weights = ["10" if k < n else "0" for k in range(6)]
    return {"cookies": ",".join(flags), "cookies_weight": ",".join(weights)}


NAMES_A = ["Sugar", "Honey", "Caramel", "Cocoa", "Vanilla", "Maple", "Ginger", "Butter", "Almond",
           "Cherry", "Toffee", "Lemon", "Praline", "Mocha", "Hazelnut", "Cinnamon", "Berry", "Fudge",
           "Marzipan", "Biscuit"]
NAMES_B = ["Lane", "Steps", "Garden", "Bridge", "Corner", "Tower", "Hollow", "Market", "Meadow",
           "Harbour", "Crossing", "Alley", "Terrace", "Square", "Orchard", "Mill", "Arcade", "Yard",
           "Cellar", "Gate"]


def title(n):
    return "%s %s" % (NAMES_A[n % len(NAMES_A)], NAMES_B[(n * 7 + n // len(NAMES_A)) % len(NAMES_B)])


# target kind numbers
SCORE, COOKIE, MARSH, WAFFLE, COLLECT, LINE, BOMB, XB, CAGE, RAINBOW, GINGER, CHOC, ROCK = range(1, 14)


def describe(kind, amount, colour):
    def many(word, plural=None):
        return "%d %s" % (amount, word if amount == 1 else plural or word + "s")
    return {
        SCORE: "reach %d points" % amount,
        COOKIE: "collect " + many("%s cookie" % COLOURS[colour - 1]),
        MARSH: "pop " + many("marshmallow"),
        WAFFLE: "clear " + many("waffle layer"),
        COLLECT: "bring down " + many("cherry", "cherries"),
        LINE: "use " + many("striped breaker"),
        BOMB: "use " + many("bomb breaker"),
        XB: "use " + many("X breaker"),
        CAGE: "break " + many("cage"),
        RAINBOW: "use " + many("rainbow"),
        GINGER: "catch " + many("gingerbread man", "gingerbread men"),
        CHOC: "crack " + many("chocolate layer"),
        ROCK: "crack " + many("rock candy", "rock candies"),
    }[kind]


def join(parts):
    return parts[0] if len(parts) == 1 else ", ".join(parts[:-1]) + " and " + parts[-1]


# Each entry: number -> dict(shape|tiles, items, waffles, cages, targets [(kind, amount|None, colour)],
# colours, extra properties, lesson). A None amount is every such piece the board holds.
CAMPAIGN = {}


def level(n, shape="full", items=None, waffles=None, cages=None, targets=(), ncolours=5, lesson=None,
          cake=None, **extra):
    CAMPAIGN[n] = dict(shape=shape, items=items, waffles=waffles, cages=cages, targets=list(targets),
                       ncolours=ncolours, lesson=lesson, cake=cake or (n % 6) + 1, extra=extra)


# Tutorial boards: the swaps the tutorial asks for (cells in reading order) are real moves of
# the drawn board, each on cells that the earlier steps' lines leave alone.
# 2 (7 wide, its top corner cut): (1,3) down makes a row of four in row 2; (2,5) down a row of four
# in row 3.
level(2, shape=["--#####", "-######"] + ["#######"] * 7,
      items=[".......",
             "...b...",
             ".bbgbr.",
             "...rrgr",
             ".......",
             ".......",
             ".......",
             ".......",
             "......."],
      targets=[(LINE, 3, 0)], ncolours=4,
      lesson="A line of four makes a striped breaker")
# 3 (8 wide): (1,6) down, (4,6) down, (2,2) down and then (3,2) down each make a row of three.
level(3, shape=["########"] * 9,
      items=["........",
             "......y.",
             "..o.yyr.",
             "oou.....",
             "uur...g.",
             "....ggb.",
             "........",
             "........",
             "........"],
      waffles=["........",
               "........",
               "111.111.",
               "111.....",
               "111.....",
               "....111.",
               "........",
               "........",
               "........"],
      targets=[(WAFFLE, None, 0)], ncolours=4,
      lesson="Waffles under the pieces break when a line is made on them")
# 4: (4,0) right makes an L with column 1 and row 4 (a bomb breaker); (5,7) right a column of three.
# Pieces fall through the three pass-through cells of row 3.
level(4, shape=["#########", "#########", "#########", "###===###"] + ["#########"] * 5,
      items=[".........",
             ".........",
             ".b.......",
             ".b.......",
             "bgbb.....",
             ".......yg",
             "........y",
             "........y",
             "........."],
      targets=[(BOMB, 1, 0), (COOKIE, 15, 2)], ncolours=5,
      lesson="Lines that cross in an L make a bomb breaker")
# 5: (4,6) right makes a column of five in column 7: a rainbow.
level(5,
      items=[".........",
             ".........",
             ".......r.",
             ".......r.",
             "......rg.",
             ".......r.",
             ".......r.",
             ".........",
             "........."],
      targets=[(RAINBOW, 1, 0), (COOKIE, 20, 3)], ncolours=5,
      lesson="Five in a line make a rainbow; swap it with any cookie")
# 6: (5,0) right makes a row of three; the five-moves start booster opens here.
level(6, shape="round",
      items=[".........",
             ".........",
             ".........",
             ".........",
             ".........",
             "ogoo.....",
             ".........",
             ".........",
             "........."],
      targets=[(COOKIE, 18, 3), (COOKIE, 18, 2)], ncolours=5,
      lesson="Two colours at once; five extra moves can be taken at the start")
level(7, shape="full", cages=overlay("sides", "c", 9, 9), targets=[(CAGE, None, 0)],
      lesson="Cages pin a piece until a line is made through it")
level(8, shape="round", items=overlay("centre", "M", 9, 9), targets=[(MARSH, None, 0)],
      lesson="Marshmallow breaks when a line is made next to it")
# 9: a T of red one swap away: (1,4) down makes row 2 and column 4 meet at (2,4).
level(9, shape="diamond",
      items=[".........",
             "....r....",
             "...rgr...",
             "....r....",
             "....r....",
             ".........",
             ".........",
             ".........",
             "........."],
      targets=[(XB, 1, 0), (COOKIE, 20, 5)], ncolours=5,
      lesson="A T or a plus of lines makes an X breaker; the rainbow start booster opens here")
level(10, shape="full", items=overlay("twobelts", "1", 9, 9), targets=[(CHOC, None, 0)],
      lesson="Chocolate breaks a layer at a time next to a line")
level(11, shape="hourglass", targets=[(SCORE, 5000, 0)],
      lesson="Every piece scores, the first star on the bar marks the goal, and pieces that fall into new lines score more")
level(12, shape="full", items=overlay("pair", "K", 9, 9), targets=[(ROCK, None, 0)],
      lesson="Rock candy cracks when a cookie of its own colour goes off beside it, or under a breaker; the bomb start booster opens here")
level(13, shape="donut", cages=overlay("corners", "c", 9, 9), targets=[(CAGE, None, 0), (COOKIE, 20, 2)])
level(14, shape="full", items=overlay([".........", ".........", ".........", "..C...C..", ".........",
                                       ".........", ".........", ".........", "........."], "C", 9, 9),
      targets=[(COLLECT, 2, 1)], lesson="Lines under the cherries bring them down to the arrows at the bottom",
      collectible_collect_marker="0,1,2,3,4,5,6,7,8", collectible_max_on_board=2)
level(15, shape="round", waffles=overlay("midblock", "2", 9, 9), targets=[(WAFFLE, None, 0)],
      lesson="Thick waffles need two lines on them")
level(16, shape="full", targets=[(GINGER, 4, 0)], gingerbread="1,1,1,1,1,0",
      gingerbread_weight="1,1,1,1,1,0", gingerbread_max_on_board=2, gingerbread_generate_marker="2,6",
      lesson="Gingerbread climbs after each move; match its colour beside it before it escapes")
level(17, shape="bridge", items=overlay("floor1", "M", 9, 9), targets=[(MARSH, None, 0), (LINE, 2, 0)])
level(18, shape="pockets", items=overlay("floor1", "1", 9, 9), targets=[(CHOC, None, 0), (COOKIE, 20, 5)])
level(19, shape="vase", cages=overlay("ring", "c", 9, 9), waffles=overlay("centre", "1", 9, 9),
      targets=[(CAGE, None, 0), (WAFFLE, None, 0)])
level(20, shape="full", items=stack(9, 9, overlay("corners", "K", 9, 9), overlay("belt", "M", 9, 9)),
      targets=[(ROCK, None, 0), (MARSH, None, 0)])

# From here on the lessons mix. A rotation of shapes and obstacle sets, every tenth level a
# harder board of several targets, the one after it a breather.
ROTATION = ["stairs", "arch", "towers", "pillar", "lopsided", "crown", "ramp", "split", "wide", "tall",
            "donut", "hourglass", "diamond", "bridge", "pockets", "vase", "round", "full"]


def ends(shape):
    """Two columns a quarter in from each side whose bottom cell can be reached straight down (or, on
    a board without such columns, any bottom cell): where exits and ovens stand."""
    rows = SHAPES[shape]
    bottom = [j for j, c in enumerate(rows[-1]) if c == "#" and all(r[j] in "#=" for r in rows)]
    bottom = bottom or [j for j, c in enumerate(rows[-1]) if c == "#"]
    return sorted({bottom[len(bottom) // 4], bottom[(3 * len(bottom)) // 4]})


def themed(n):
    shape = ROTATION[(n * 5) % len(ROTATION)]
    w, h = len(SHAPES[shape][0]), len(SHAPES[shape])
    k = n % 13
    hard = n % 10 == 0
    # Later levels ask for more rather than allow fewer moves: six colours (fewer lines fall by
    # chance), thicker obstacles, more of each target.
    colours5 = 6 if n >= 80 or (n >= 40 and (n % 3 == 0 or hard)) else 5
    thick = "3" if n >= 80 else "2" if n >= 40 else "12"[n % 2]
    cake = (n % 6) + 1
    if k == 0:
        level(n, shape, waffles=overlay(["ring", "midblock", "lowhalf"][n % 3], "2" if n >= 40 else "12"[n % 2], w, h),
              targets=[(WAFFLE, None, 0)] + ([(COOKIE, 25, 1 + n % 5)] if hard else []), ncolours=colours5)
    elif k == 1:
        level(n, shape, cages=overlay(["sides", "checks", "x"][n % 3], "c", w, h),
              targets=[(CAGE, None, 0), (COOKIE, 20 + (n // 10 if n < 40 else n // 4), 1 + n % 5)], ncolours=colours5)
    elif k == 2:
        level(n, shape, items=overlay(["centre", "floor1", "pair"][n % 3], "M", w, h),
              targets=[(MARSH, None, 0), (LINE, 2 + n // 20, 0)], ncolours=colours5,
              marshmallow_more_than_target=0)
    elif k == 3:
        level(n, shape, items=overlay(["twobelts", "floor", "ring"][n % 3], thick, w, h),
              targets=[(CHOC, None, 0)] + ([(COOKIE, 10 + n // 4, 1 + n % 5)] if n >= 40 else []),
              ncolours=colours5)
    elif k == 4:
        level(n, shape, items=overlay(["pair", "dots", "bottomcorners"][n % 3], "K", w, h),
              targets=[(ROCK, None, 0), (COOKIE, 18 if n < 40 else 2 * n // 3, 1 + (n + 2) % 5)], ncolours=colours5)
    elif k == 5:
        # Cherries need open columns down to their exits.
        shape = ["full", "round", "bridge", "split", "towers", "pillar"][n % 6]
        w, h = len(SHAPES[shape][0]), len(SHAPES[shape])
        # Cherries that slide aside on their way down still find an exit: every bottom cell is one.
        starts = ends(shape)
        cherries = ["." * w] * h
        cherries[3] = "".join("C" if j in starts else "." for j in range(w))
        exits = [j for j, c in enumerate(SHAPES[shape][-1]) if c == "#"]
        # Later on more cherries than start on the board: new ones come down as others leave.
        level(n, shape, items=cherries, targets=[(COLLECT, len(starts) + n // 30, 1)], ncolours=colours5,
              collectible_collect_marker=",".join(map(str, exits)), collectible_generate_marker="",
              collectible_max_on_board=2)
    elif k == 6:
        level(n, shape, targets=[(GINGER, 4 + n // 25, 0), (COOKIE, 15, 1 + n % 5)], ncolours=colours5,
              gingerbread="1,1,1,1,1,0", gingerbread_weight="1,1,1,1,1,0", gingerbread_max_on_board=2,
              gingerbread_generate_marker=",".join(map(str, ends(shape))))
    elif k == 7:
        level(n, shape, targets=[(BOMB, 2 + n // 90, 0), (LINE, 2 + n // 50, 0)], ncolours=colours5)
    elif k == 8:
        # Waffles where this shape has cells: a round board has none in its corners.
        spots = ["floor", "cross", "corners"][n % 3]
        if spots == "corners" and SHAPES[shape][0][0] != "#":
            spots = "bottomcorners" if SHAPES[shape][-1][0] == "#" else "cross"
        level(n, shape, waffles=overlay(spots, "2" if n >= 60 else "1", w, h),
              cages=overlay(["dots", "pair", "belt"][n % 3], "c", w, h),
              targets=[(WAFFLE, None, 0), (CAGE, None, 0)], ncolours=colours5)
    elif k == 9:
        level(n, shape, targets=[(RAINBOW, 1, 0), (XB, 1 + n // 60, 0)], ncolours=colours5)
    elif k == 10:
        level(n, shape, items=stack(w, h, overlay("dots", "K", w, h), overlay("belt", "M", w, h)),
              targets=[(ROCK, None, 0), (MARSH, None, 0), (COOKIE, 20 if n < 40 else 20 + n // 4, 1 + n % 5)],
              ncolours=colours5)
    elif k == 11:
        level(n, shape, items=overlay(["floor1", "twobelts", "dots"][n % 3], "3" if n >= 40 else "2", w, h),
              waffles=overlay("ring" if n >= 40 else "centre", "2", w, h),
              targets=[(CHOC, None, 0), (WAFFLE, None, 0)], ncolours=colours5)
    elif n % 2 == 0:
        level(n, shape, targets=[(COOKIE, 25 + n // 5, 1 + n % 5), (SCORE, 4000 + 60 * n, 0)],
              ncolours=colours5)
    else:
        level(n, shape, targets=[(COOKIE, 25 + n // 5, 1 + n % 5), (COOKIE, 25 + n // 5, 1 + (n + 2) % 5)],
              ncolours=colours5)
    CAMPAIGN[n]["cake"] = cake


for n in range(21, 101):
    themed(n)


# ---- the planned curve --------------------------------------------------------------------------

def band(n):
    """The planned win rate of the look-ahead bot (PLAYER) on level n: (low, high)."""
    if n <= 10:
        return 0.90, 1.0
    base = 0.92 - 0.50 * (n - 10) / 90  # towards 0.42 at level 100
    wave = {0: -0.16, 9: -0.06, 1: +0.08, 5: -0.08, 6: +0.04}.get(n % 10, 0.0)
    centre = base + wave
    return round(max(0.05, centre - 0.1), 2), round(min(1.0, centre + 0.1), 2)


# ---- writing the files --------------------------------------------------------------------------

def board_layers(plan):
    shape = SHAPES[plan["shape"]] if isinstance(plan["shape"], str) else plan["shape"]
    h, w = len(shape), len(shape[0])
    items = plan["items"] or ["." * w] * h
    waffles = plan["waffles"] or ["." * w] * h
    cages = plan["cages"] or ["." * w] * h
    tile, waffle, item, cage = [], [], [], []
    counts = {WAFFLE: 0, CAGE: 0, MARSH: 0, CHOC: 0, ROCK: 0}
    for i in range(h):
        for j in range(w):
            t = shape[i][j]
            cell = t == "#"
            if cell:
                tile.append(GID["light_tile" if (i + j) % 2 == 0 else "dark_tile"])
            elif t == "=":
                tile.append(GID["pass_through_tile"])
            else:
                tile.append(0)
            c = items[i][j] if cell else "."
            item.append(GID[PIECES[c]] if cell else 0)
            if c == "M":
                counts[MARSH] += 1
            elif c in "123456":
                counts[CHOC] += int(c)
            elif c == "K":
                counts[ROCK] += 1
            wf = waffles[i][j] if cell else "."
            waffle.append(GID["waffle_" + wf] if wf in "123" else 0)
            counts[WAFFLE] += int(wf) if wf in "123" else 0
            cg = cell and cages[i][j] == "c"
            cage.append(GID["cage_1"] if cg else 0)
            counts[CAGE] += 1 if cg else 0
    out = []
    for name, data in (("tile_layer", tile), ("waffle_layer", waffle), ("item_layer", item), ("cage_layer", cage)):
        out.append({"data": data, "height": h, "name": name, "opacity": 1, "type": "tilelayer",
                    "visible": True, "width": w, "x": 0, "y": 0})
    return out, w, h, counts


def level_doc(n, plan, tuning):
    layers, w, h, counts = board_layers(plan)
    targets = []
    for kind, amount, colour in plan["targets"]:
        targets.append((kind, counts[kind] if amount is None else amount, colour))
        if targets[-1][1] <= 0:
            raise SystemExit("level %d: a target of nothing (%s): its overlay misses the board" % (n, describe(*targets[-1])))
    t = tuning.get(str(n), {})
    moves = t.get("moves", 30)
    stars = t.get("stars", [1000, 3000, 6000])
    props = {}
    props.update(colours(plan["ncolours"]))
    props["moves"] = moves
    for slot in range(4):
        if slot < len(targets):
            kind, amount, colour = targets[slot]
            props["target_%d" % (slot + 1)] = "%d,%d" % (kind, amount) + (",%d" % colour if colour else "")
        else:
            props["target_%d" % (slot + 1)] = ""
    props["score_1_star"], props["score_2_star"], props["score_3_star"] = stars
    props["cake"] = plan["cake"]
    goal = join([describe(*t_) for t_ in targets])
    goal = goal[0].upper() + goal[1:]
    text = "%s: %s" % (title(n), goal)
    if plan["lesson"]:
        text += ". " + plan["lesson"]
    props["target_text"] = text
    for k, v in plan["extra"].items():
        props[k] = v
    props = dict(sorted(props.items()))
    ts = {"firstgid": 1}
    ts.update(tileset_body())
    return {
        "height": h, "infinite": False, "layers": layers, "nextobjectid": 1, "orientation": "orthogonal",
        "properties": props,
        "propertytypes": {k: ("int" if isinstance(v, int) else "string") for k, v in props.items()},
        "renderorder": "right-down", "tiledversion": "1.1.6", "tileheight": TILE_PX, "tilesets": [ts],
        "tilewidth": TILE_PX, "type": "map", "version": 1, "width": w,
    }


def write(out, n, tuning):
    doc = level_doc(n, CAMPAIGN[n], tuning)
    path = os.path.join(out, "%d.json" % n)
    with open(path, "w", encoding="utf-8") as f:
        f.write(dumps(doc, doc["width"]))
    return path


# The player the curve is planned for: the sim's look-ahead bot, with few enough rollouts that a
# test can play a sample of levels 150 times each in a couple of minutes. curve.json names it as the
# `crumble sim` arguments, which the test and measure_curve.py read back.
PLAYER = ["--bot", "mcts", "--rollouts", "16"]
PLAYER_TEXT = "crumble sim " + " ".join(PLAYER)
# No campaign level gets more than MAX_MOVES moves, nor fewer than min_moves(n): a level is made
# harder by its targets and obstacles, not by a budget a person finds mean.
MAX_MOVES = 60


def min_moves(n):
    return 15 if n <= 10 else 12


def sim(crumble, paths, plays, seed, jobs=6):
    """One `crumble sim` run over level files: its JSON."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "run.json")
        subprocess.run([crumble, "sim", "--level"] + list(paths) + PLAYER + [
            "--plays", str(plays), "--seed", str(seed), "--jobs", str(jobs), "--json", out],
            check=True, stdout=subprocess.DEVNULL)
        with open(out) as f:
            return json.load(f)


def percentile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))] if values else 0


def by_level(run):
    return {int(os.path.basename(m["level"]).split(".")[0]): m for m in run["levels"]}


def stars_of(n, level):
    """Star scores from a run's winning scores: the 10th percentile less a fifth, the 50th and the
    90th (a score target's amount is the first star, so the star bar shows that goal)."""
    wins = [row[4] for row in level["results"] if row[1]]
    least = max([a for kind, a, _ in CAMPAIGN[n]["targets"] if kind == SCORE] + [0])
    s1 = least or max(100, int(percentile(wins, 0.1) * 0.8) // 100 * 100)
    s2 = max(s1 + 100, percentile(wins, 0.5) // 100 * 100)
    s3 = max(s2 + 100, percentile(wins, 0.9) // 100 * 100)
    return [s1, s2, s3]


def within(level, budget):
    """Win rate at every move budget up to `budget`, from one run at that budget: the share of plays
    won with at most M moves made. The bot's choices do not look at the moves left until the last
    few (its rollouts stop where the moves do), so a play with fewer moves is close to the first
    moves of this one; the rates found are a starting point that a real run confirms."""
    used = [budget - row[3] for row in level["results"] if row[1]]
    plays = len(level["results"])
    return {m: sum(u <= m for u in used) / plays for m in range(1, budget + 1)}


def tune(ns, tuning, crumble, plays):
    """Moves for each level in `ns` whose win rate sits in the middle of its band, then star scores
    from the wins. One run at a generous budget finds where each level's rate crosses the band's
    middle; runs at the chosen moves confirm, stepping a move or more while a level is off."""
    goal = {n: sum(band(n)) / 2 for n in ns}
    with tempfile.TemporaryDirectory() as tmp:
        budget = {n: min(MAX_MOVES, max(30, tuning.get(str(n), {}).get("moves", 30) + 15)) for n in ns}
        for n in ns:
            tuning[str(n)] = {"moves": budget[n], "stars": [100, 200, 300]}
        wide = by_level(sim(crumble, [write(tmp, n, tuning) for n in ns], plays, seed=7))
        moves = {}
        for n in ns:
            rate = within(wide[n], budget[n])
            moves[n] = min(range(min_moves(n), budget[n] + 1), key=lambda m: (abs(rate[m] - goal[n]), m))
        tried = {n: {} for n in ns}
        todo = list(ns)
        for _ in range(6):
            for n in todo:
                tuning[str(n)] = {"moves": moves[n], "stars": [100, 200, 300]}
            run = by_level(sim(crumble, [write(tmp, n, tuning) for n in todo], plays, seed=1))
            again = []
            for n in todo:
                m = run[n]
                tried[n][moves[n]] = m
                low, high = band(n)
                off = m["win_rate"] - goal[n]
                # Near an edge, a fresh sample may well fall outside: aim for the middle half.
                step = 0 if abs(off) <= (high - low) / 4 else -1 if off > 0 else 1
                # Far off, a bigger step: a few moves more or less.
                nxt = moves[n] + step * (1 + int(abs(off) // 0.12))
                if step and min_moves(n) <= nxt <= MAX_MOVES and nxt not in tried[n]:
                    moves[n] = nxt
                    again.append(n)
            todo = again
            if not todo:
                break
        for n in ns:
            best = min(tried[n], key=lambda k: (abs(tried[n][k]["win_rate"] - goal[n]), k))
            m = tried[n][best]
            tuning[str(n)] = {"moves": best, "stars": stars_of(n, m)}
            low, high = band(n)
            print("level %d: %d moves, win rate %.2f (band %.2f-%.2f)%s" % (
                n, best, m["win_rate"], low, high, "" if low <= m["win_rate"] <= high else "  <- off"),
                flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(HERE, "..", "..", "data", "levels"))
    ap.add_argument("--only", default="", help="comma list of level numbers")
    ap.add_argument("--tune", action="store_true", help="fit moves and stars by play (needs --crumble)")
    ap.add_argument("--crumble", default=os.path.join(HERE, "..", "..", "build", "crumble"))
    ap.add_argument("--plays", type=int, default=150)
    args = ap.parse_args()
    only = [int(x) for x in args.only.split(",") if x] or sorted(CAMPAIGN)
    tuning_path = os.path.join(HERE, "campaign_tuning.json")
    tuning = json.load(open(tuning_path)) if os.path.exists(tuning_path) else {}
    if args.tune:
        tune(only, tuning, args.crumble, args.plays)
    for n in only:
        write(args.out, n, tuning)
    if args.tune:
        with open(tuning_path, "w") as f:
            json.dump(dict(sorted(tuning.items(), key=lambda kv: int(kv[0]))), f, indent=1)
            f.write("\n")
    curve = {"player": PLAYER_TEXT,
             "levels": [{"level": n, "low": band(n)[0], "high": band(n)[1]} for n in range(1, 101)]}
    with open(os.path.join(args.out, "curve.json"), "w") as f:
        f.write(json.dumps(curve, indent=1) + "\n")


if __name__ == "__main__":
    main()
