#!/usr/bin/env python3
"""Checks the committed art: the sprite manifest, its SVG files and the level editor's tile images.

    python3 tools/art/check_art.py [REPO_ROOT]
Fails (exit 1) with one line per problem:
- the manifest does not parse, or an entry lacks a file or a positive pixel size;
- a listed file is missing, is not an SVG document, its width/height differ from the manifest,
  or it embeds a bitmap or links to another file;
- a resource path that the game loads as a single picture has no sprite;
- an SVG under assets/art is neither listed nor an editor-only picture;
- a level tile name has no 95 x 95 PNG in data/levels/tiles, or a PNG there is no tile name.
Needs only the Python standard library.
"""

import json
import os
import struct
import sys
import xml.etree.ElementTree as ET

SVG_NS = "{http://www.w3.org/2000/svg}"
COLOURS = ["blue", "green", "orange", "purple", "red", "yellow"]


def required_sprites():
    """Every template of the resource catalogue that is essentially one picture."""
    names = ["Prefabs/PlayScene/TileLayer/LightTile", "Prefabs/PlayScene/TileLayer/DarkTile",
             "Prefabs/PlayScene/TileLayer/NoneTile", "Prefabs/PlayScene/Mask", "Prefabs/Items/collectible_box",
             "Prefabs/Cookies/rainbow", "Prefabs/Items/marshmallow", "Prefabs/Items/gingerbread_generic",
             "Prefabs/Items/rock_candy_generic", "Prefabs/Items/column_row_breaker",
             "Prefabs/Items/generic_bomb_breaker", "Prefabs/Items/generic_x_breaker", "Prefabs/Items/cage_1",
             "Prefabs/PlayScene/UI/StarGold"]
    for c in COLOURS:
        names.append("Prefabs/Cookies/" + c)
        for kind in ("column", "row", "bomb", "x"):
            names.append("Prefabs/Cookies/%s_%s_breaker" % (c, kind))
    for n in range(1, 7):
        names += ["Prefabs/Items/gingerbread_%d" % n, "Prefabs/Items/chocolate_%d" % n,
                  "Prefabs/Items/rock_candy_%d" % n]
    names += ["Prefabs/Items/waffle_%d" % n for n in (1, 2, 3)]
    names += ["Prefabs/Items/collectible_%d" % n for n in range(1, 21)]
    # tile border pieces: side + first end + second end, in the side's folder
    ends = {
        "Top": ("top_", ("left_bevel_", "top_", "left_corner_"), ("right_bevel", "top", "right_corner")),
        "Bottom": ("bottom_", ("left_bevel_", "bottom_", "left_corner_"), ("right_bevel", "bottom", "right_corner")),
        "Left": ("left_", ("top_bevel_", "left_", "top_corner_"), ("bottom_bevel", "left", "bottom_corner")),
        "Right": ("right_", ("top_bevel_", "right_", "top_corner_"), ("bottom_bevel", "right", "bottom_corner")),
    }
    for folder, (s, firsts, seconds) in ends.items():
        for a in firsts:
            for b in seconds:
                names.append("Prefabs/PlayScene/TileLayer/%s/%s%s%s" % (folder, s, a, b))
    return names


def tile_names():
    names = ["none_tile", "pass_through_tile", "light_tile", "dark_tile", "waffle_1", "waffle_2", "waffle_3",
             "cage_1", "random_item", "rainbow"]
    names += COLOURS
    for kind in ("column", "row", "bomb", "x"):
        names += ["%s_%s_breaker" % (c, kind) for c in COLOURS]
    names += ["marshmallow", "generic_gingerbread"] + [c + "_gingerbread" for c in COLOURS]
    names += ["chocolate_%d" % n for n in range(1, 7)]
    names += ["generic_rock_candy"] + [c + "_rock_candy" for c in COLOURS]
    names += ["collectible_%d" % n for n in range(1, 21)]
    return names


def png_size(p):
    with open(p, "rb") as fh:
        head = fh.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_svg(p, want_w, want_h):
    try:
        root = ET.parse(p).getroot()
    except ET.ParseError as e:
        return ["does not parse as XML: %s" % e]
    if root.tag != SVG_NS + "svg":
        return ["root element is %s, not svg" % root.tag]
    errs = []
    try:
        w, h = float(root.get("width", "nan")), float(root.get("height", "nan"))
    except ValueError:
        w = h = float("nan")
    if not (abs(w - want_w) < 0.5 and abs(h - want_h) < 0.5):
        errs.append("size %sx%s differs from the manifest's %dx%d" % (root.get("width"), root.get("height"),
                                                                      want_w, want_h))
    for el in root.iter():
        if el.tag == SVG_NS + "image":
            errs.append("embeds or links an image")
            break
        for k, v in el.attrib.items():
            if k.endswith("href") and not v.startswith("#"):
                errs.append("links to %s" % v)
    return errs


def check_entry(art, name, entry, listed):
    f = entry.get("file") if isinstance(entry, dict) else None
    w = entry.get("width") if isinstance(entry, dict) else None
    h = entry.get("height") if isinstance(entry, dict) else None
    if not isinstance(f, str) or not isinstance(w, int) or not isinstance(h, int) or w <= 0 or h <= 0:
        return ["sprite %s: needs a file and a positive integer width and height" % name]
    p = os.path.normpath(os.path.join(art, f))
    if not p.startswith(art + os.sep):
        return ["sprite %s: file %s lies outside assets/art" % (name, f)]
    listed.add(p)
    if not os.path.isfile(p):
        return ["sprite %s: file %s is missing" % (name, f)]
    return ["sprite %s (%s): %s" % (name, f, e) for e in check_svg(p, w, h)]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    art = os.path.join(root, "assets", "art")
    tiles = os.path.join(root, "data", "levels", "tiles")
    problems = []
    tally = {"passed": 0, "failed": 0}

    def record(errs):
        problems.extend(errs)
        tally["failed" if errs else "passed"] += 1

    try:
        with open(os.path.join(art, "sprites.json")) as fh:
            sprites = json.load(fh)["sprites"]
        if not isinstance(sprites, dict):
            raise ValueError("'sprites' is not an object")
    except (OSError, ValueError, KeyError, TypeError) as e:
        print("assets/art/sprites.json: %s" % e)
        print("art check: 0 passed, 1 failed")
        return 1

    listed = set()
    for name, entry in sorted(sprites.items()):
        record(check_entry(art, name, entry, listed))

    for name in required_sprites():
        record([] if name in sprites else ["no sprite for resource path %s" % name])

    for d, _, files in os.walk(art):
        for fn in sorted(files):
            p = os.path.join(d, fn)
            if fn.endswith(".svg") and os.path.basename(d) != "editor":
                record([] if p in listed else ["%s is not listed in sprites.json" % os.path.relpath(p, root)])

    wanted = set(tile_names())
    for t in sorted(wanted):
        p = os.path.join(tiles, t + ".png")
        if not os.path.isfile(p):
            record(["tile %s: data/levels/tiles/%s.png is missing" % (t, t)])
            continue
        size = png_size(p)
        record([] if size == (95, 95) else ["tile %s: %s.png is %s, not a 95x95 PNG" % (t, t, size)])
    if os.path.isdir(tiles):
        for fn in sorted(os.listdir(tiles)):
            if fn.endswith(".png") and fn[:-4] not in wanted:
                record(["data/levels/tiles/%s is not a level tile name" % fn])

    for p in problems:
        print(p)
    print("art check: %d passed, %d failed" % (tally["passed"], tally["failed"]))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
