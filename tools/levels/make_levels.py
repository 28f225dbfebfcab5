#!/usr/bin/env python3
"""Writes the shared tileset and the hand-designed sample levels of data/levels/.

The committed .json files are the source of truth; this script only saves typing when a sample level is
redesigned. Boards are drawn as text below. Levels open in Tiled: older JSON map form, one embedded
tileset (firstgid 1) whose tiles are single pictures tiles/<name>.png, properties as a plain object.

Usage: tools/levels/make_levels.py [--out data/levels] [--only tileset,1,999]
"""
import argparse
import json
import os

COLOURS = ["blue", "green", "orange", "purple", "red", "yellow"]


def item_tile_names():
    # Index = ITEM_TYPE value; index 0 (NONE) has no tile. Must match src/level/tile_names.h.
    names = ["", "random_item", "rainbow"]
    for c in COLOURS:
        names += [c, c + "_column_breaker", c + "_row_breaker", c + "_bomb_breaker"]
    names.append("marshmallow")
    names.append("generic_gingerbread")
    names += [c + "_gingerbread" for c in COLOURS]
    names += ["chocolate_%d" % n for n in range(1, 7)]
    names.append("generic_rock_candy")
    names += [c + "_rock_candy" for c in COLOURS]
    names += [c + "_x_breaker" for c in COLOURS]
    names += ["collectible_%d" % n for n in range(1, 21)]
    assert len(names) == 74
    return names


ITEMS = item_tile_names()
# Tile id k < 73 is ITEM_TYPE k + 1, so an item layer value equals its ITEM_TYPE number.
TILESET = ITEMS[1:] + ["none_tile", "pass_through_tile", "light_tile", "dark_tile",
                       "waffle_1", "waffle_2", "waffle_3", "cage_1"]
assert len(TILESET) == 81
GID = {name: i + 1 for i, name in enumerate(TILESET)}
TILE_PX = 95


def tileset_body():
    tiles = {}
    for i, name in enumerate(TILESET):
        tiles[str(i)] = {"image": "tiles/%s.png" % name, "imageheight": TILE_PX, "imagewidth": TILE_PX}
    return {
        "columns": 0,
        "grid": {"height": 1, "orientation": "orthogonal", "width": 1},
        "margin": 0,
        "name": "crumble",
        "spacing": 0,
        "tilecount": len(TILESET),
        "tileheight": TILE_PX,
        "tiles": tiles,
        "tilewidth": TILE_PX,
    }


# Item map letters; other cells are named in a level's "specials".
ITEM_LETTERS = {
    ".": "random_item", "b": "blue", "g": "green", "o": "orange", "p": "purple", "r": "red", "y": "yellow",
    "R": "rainbow", "M": "marshmallow", "G": "generic_gingerbread", "K": "generic_rock_candy",
    "1": "chocolate_1", "2": "chocolate_2", "3": "chocolate_3",
    "C": "collectible_1", "D": "collectible_2",
}


def grid(rows, width, height):
    rows = [r.replace(" ", "") for r in rows]
    assert len(rows) == height, rows
    for r in rows:
        assert len(r) == width, r
    return rows


def layers(level):
    w, h = level["width"], level["height"]
    tiles = grid(level["tiles"], w, h)
    items = grid(level["items"], w, h)
    waffles = grid(level.get("waffles", ["." * w] * h), w, h)
    cages = grid(level.get("cages", ["." * w] * h), w, h)
    specials = level.get("specials", {})
    tile_data, waffle_data, item_data, cage_data = [], [], [], []
    for i in range(h):
        for j in range(w):
            t = tiles[i][j]
            playable = t == "#"
            if playable:
                tile_data.append(GID["light_tile" if (i + j) % 2 == 0 else "dark_tile"])
            elif t == "p":
                tile_data.append(GID["pass_through_tile"])
            else:
                assert t == "-", t
                tile_data.append(0)
            if (i, j) in specials:
                item_data.append(GID[specials[(i, j)]])
            elif playable:
                item_data.append(GID[ITEM_LETTERS[items[i][j]]])
            else:
                assert items[i][j] == "-", (i, j)
                item_data.append(0)
            wf = waffles[i][j]
            waffle_data.append(0 if wf == "." else GID["waffle_" + wf])
            cage_data.append(GID["cage_1"] if cages[i][j] == "c" else 0)
    out = []
    for name, data in (("tile_layer", tile_data), ("waffle_layer", waffle_data),
                       ("item_layer", item_data), ("cage_layer", cage_data)):
        out.append({"data": data, "height": h, "name": name, "opacity": 1, "type": "tilelayer",
                    "visible": True, "width": w, "x": 0, "y": 0})
    return out


def level_map(level):
    props = dict(sorted(level["properties"].items()))
    types = {k: ("int" if isinstance(v, int) else "string") for k, v in props.items()}
    ts = {"firstgid": 1}
    ts.update(tileset_body())
    return {
        "height": level["height"],
        "infinite": False,
        "layers": layers(level),
        "nextobjectid": 1,
        "orientation": "orthogonal",
        "properties": props,
        "propertytypes": types,
        "renderorder": "right-down",
        "tiledversion": "1.1.6",
        "tileheight": TILE_PX,
        "tilesets": [ts],
        "tilewidth": TILE_PX,
        "type": "map",
        "version": 1,
        "width": level["width"],
    }


def dumps(doc, row_width=None):
    """Indented JSON with each layer's data written one board row per line."""
    text = json.dumps(doc, indent=1, ensure_ascii=False)
    if not row_width:
        return text + "\n"
    # Re-emit "data" arrays compactly, one row per line.
    out, lines, k = [], text.split("\n"), 0
    while k < len(lines):
        line = lines[k]
        if line.strip() == '"data": [':
            indent = line[: len(line) - len(line.lstrip())]
            values = []
            k += 1
            while lines[k].strip() not in ("]", "],"):
                values.append(lines[k].strip().rstrip(","))
                k += 1
            close = lines[k].strip()
            rows = [", ".join(values[r: r + row_width]) for r in range(0, len(values), row_width)]
            out.append(indent + '"data": [')
            out.extend(indent + " " + r + ("," if n + 1 < len(rows) else "") for n, r in enumerate(rows))
            out.append(indent + close)
        else:
            out.append(line)
        k += 1
    return "\n".join(out) + "\n"


FULL9 = ["#########"] * 9

LEVELS = {
    # A first board: plain matching towards two colour targets. The tutorial's one swap (the top
    # cookie of column 5 down) lines up three blue cookies on every seed.
    1: {
        "width": 9, "height": 9,
        "tiles": FULL9,
        "items": [".....b...",
                  "...bbr..."] + ["........."] * 7,
        "properties": {
            "cookies": "1,1,1,1,1,0", "cookies_weight": "10,10,10,10,10,0",
            "moves": 25,
            "target_1": "2,15,1", "target_2": "2,15,5", "target_3": "", "target_4": "",
            "score_1_star": 1500, "score_2_star": 3000, "score_3_star": 4500,
            "cake": 1, "target_text": "Collect 15 blue and 15 red cookies",
        },
    },
    # Waffles in the middle of a board with cut corners.
    2: {
        "width": 9, "height": 9,
        "tiles": ["--#####--",
                  "-#######-",
                  "#########",
                  "#########",
                  "#########",
                  "#########",
                  "#########",
                  "-#######-",
                  "--#####--"],
        "items": ["--.....--",
                  "-.......-",
                  ".........",
                  ".........",
                  ".........",
                  ".........",
                  ".........",
                  "-.......-",
                  "--.....--"],
        "waffles": [".........",
                    ".........",
                    "..11111..",
                    "..12221..",
                    "..12221..",
                    "..12221..",
                    "..11111..",
                    ".........",
                    "........."],
        "properties": {
            "cookies": "1,1,1,1,1,0", "cookies_weight": "10,10,10,10,10,0",
            "moves": 25,
            "target_1": "4,34", "target_2": "", "target_3": "", "target_4": "",
            "score_1_star": 2000, "score_2_star": 4000, "score_3_star": 6000,
            "cake": 2, "target_text": "Clear all the waffles",
        },
    },
    # A narrow 7 x 8 board: cages on the sides and marshmallow in the middle.
    3: {
        "width": 7, "height": 8,
        "tiles": ["#######"] * 8,
        "items": [".......",
                  ".......",
                  ".......",
                  "..MMM..",
                  "..MMM..",
                  ".......",
                  ".......",
                  "......."],
        "cages": [".......",
                  ".......",
                  "c.....c",
                  "c.....c",
                  "c.....c",
                  "c.....c",
                  ".......",
                  "......."],
        "properties": {
            "cookies": "1,1,1,1,0,1", "cookies_weight": "10,10,10,10,0,10",
            "moves": 22,
            "target_1": "9,8", "target_2": "3,6", "target_3": "", "target_4": "",
            "score_1_star": 1500, "score_2_star": 3000, "score_3_star": 4500,
            "marshmallow_more_than_target": "",
            "cake": 3, "target_text": "Break 8 cages and 6 marshmallows",
        },
    },
    # Chocolate behind a pass-through gap; two breakers placed to get the player started.
    4: {
        "width": 9, "height": 9,
        "tiles": ["#########",
                  "#########",
                  "#########",
                  "###ppp###",
                  "#########",
                  "#########",
                  "#########",
                  "#########",
                  "#########"],
        "items": [".........",
                  ".........",
                  ".........",
                  "...---...",
                  ".........",
                  ".12...21.",
                  ".23...32.",
                  ".........",
                  "........."],
        "specials": {(1, 1): "blue_column_breaker", (1, 7): "red_row_breaker"},
        "properties": {
            "cookies": "1,1,1,1,1,0", "cookies_weight": "10,10,12,10,8,0",
            "moves": 28,
            "target_1": "12,16", "target_2": "6,2", "target_3": "", "target_4": "",
            "score_1_star": 2500, "score_2_star": 5000, "score_3_star": 7500,
            "cake": 4, "target_text": "Crack the chocolate and use 2 striped breakers",
        },
    },
    # Bring two collectibles down to the exits under columns 2 and 6; rock candy guards the middle.
    5: {
        "width": 9, "height": 9,
        "tiles": ["#########",
                  "#########",
                  "#########",
                  "#########",
                  "#########",
                  "#########",
                  "#########",
                  "-#######-",
                  "--#####--"],
        "items": ["..C...C..",
                  ".........",
                  ".........",
                  "...KKK...",
                  ".........",
                  ".........",
                  ".........",
                  "-.......-",
                  "--.....--"],
        "properties": {
            "cookies": "1,1,1,1,1,1", "cookies_weight": "10,10,10,10,10,10",
            "moves": 30,
            "target_1": "5,2,1", "target_2": "13,3", "target_3": "", "target_4": "",
            "score_1_star": 2000, "score_2_star": 4000, "score_3_star": 6000,
            "collectible_collect_marker": "2,6", "collectible_collect_node_marker": "",
            "collectible_generate_marker": "", "collectible_max_on_board": 2,
            "cake": 5, "target_text": "Bring 2 cups down and break 3 rock candies",
        },
    },
    # The debug board: one of nearly everything, plenty of moves.
    999: {
        "width": 9, "height": 9,
        "tiles": ["#########",
                  "#########",
                  "#########",
                  "#########",
                  "####p####",
                  "#########",
                  "#########",
                  "#########",
                  "#########"],
        "items": ["R...C....",
                  ".........",
                  "..M...K..",
                  ".........",
                  ".1..-..3.",
                  ".........",
                  "....b....",
                  "G.......G",
                  "........."],
        "specials": {(1, 0): "green_column_breaker", (1, 8): "orange_row_breaker",
                     (3, 0): "purple_bomb_breaker", (3, 8): "yellow_x_breaker",
                     (5, 4): "red_bomb_breaker"},
        "waffles": [".........",
                    ".........",
                    ".........",
                    ".........",
                    ".........",
                    ".........",
                    "..123....",
                    ".........",
                    "........."],
        "cages": [".........",
                  ".........",
                  ".........",
                  ".........",
                  ".........",
                  "..c...c..",
                  ".........",
                  ".........",
                  "........."],
        "properties": {
            "cookies": "1,1,1,1,1,1", "cookies_weight": "10,10,10,10,10,10",
            "gingerbread": "1,1,1,0,0,0", "gingerbread_weight": "1,1,1,0,0,0",
            "gingerbread_max_on_board": 3, "gingerbread_generate_marker": "0,8",
            "moves": 99,
            "target_1": "2,20,3", "target_2": "4,6", "target_3": "11,2", "target_4": "5,1,1",
            "score_1_star": 1000, "score_2_star": 2000, "score_3_star": 3000,
            "collectible_collect_marker": "1,7", "collectible_generate_marker": "4",
            "collectible_max_on_board": 1, "marshmallow_more_than_target": 2,
            "cake": 1, "target_text": "Debug level",
        },
    },
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "data", "levels"))
    ap.add_argument("--only", default="", help="comma list of tileset and level numbers to write")
    args = ap.parse_args()
    only = set(filter(None, args.only.split(",")))
    os.makedirs(args.out, exist_ok=True)
    if not only or "tileset" in only:
        ts = {"type": "tileset", "version": 1, "tiledversion": "1.1.6"}
        ts.update(tileset_body())
        with open(os.path.join(args.out, "tileset.json"), "w", encoding="utf-8") as f:
            f.write(dumps(ts))
    for number, level in LEVELS.items():
        if only and str(number) not in only:
            continue
        with open(os.path.join(args.out, "%d.json" % number), "w", encoding="utf-8") as f:
            f.write(dumps(level_map(level), level["width"]))


if __name__ == "__main__":
    main()
