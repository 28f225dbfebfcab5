#!/usr/bin/env bash
# `crumble check` names a level designer's mistakes in levels that load: each small broken fixture
# gives its one line `file: member: what is wrong`, and exit status 1; the fixture they are made from,
# and the same with a score target, check clean.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# name|edit (Python on `doc`, a 9 x 6 board of random cookies; helpers: item, waffle, cage, tile, p)|expected line
cases=$(cat <<'EOF'
clean|pass|
waffles|waffle(0, 0, 1); waffle(0, 1, 2); p["target_1"] = "4,5"|101.json: property "target_1": asks for 5 waffle layers, but the board has 3
cages|cage(2, 2); p["target_2"] = "9,2"|102.json: property "target_2": asks for 2 cages, but the board has 1
no exit|item(0, 3, "collectible_1"); p["target_1"] = "5,1,1"|103.json: property "target_1": asks for collectibles, but no exit is on the board
exit off board|item(0, 3, "collectible_1"); p["target_1"] = "5,1,1"; p["collectible_collect_marker"] = "2,9"|104.json: property "collectible_collect_marker": column 9 is outside the board (0 to 8)
colour never drawn|p["target_1"] = "2,10,6"|105.json: property "target_1": asks for yellow cookies, a colour the level never draws
colour weight 0|p["cookies_weight"] = "10,10,10,10,0,0"; p["target_1"] = "2,10,5"|106.json: property "target_1": asks for red cookies, a colour the level never draws
no gingerbread|p["target_3"] = "11,3"|107.json: property "target_3": asks for 3 gingerbread, but the level makes none
gingerbread off board|p["gingerbread"] = "1,0,0,0,0,0"; p["gingerbread_weight"] = "1,0,0,0,0,0"; p["gingerbread_max_on_board"] = 1; p["gingerbread_generate_marker"] = "2,-1"|108.json: property "gingerbread_generate_marker": column -1 is outside the board (0 to 8)
exit cell off board|p["collectible_collect_node_marker"] = "54"|109.json: property "collectible_collect_node_marker": cell 54 is outside the board (0 to 53)
fixed line|item(3, 4, "green"); item(4, 4, "green"); item(5, 4, "green")|110.json: layer "item_layer" cell 31 (x 4, y 3): a line of three green cookies is drawn down from here
score target|p["target_4"] = "1,5000"|
cut off|tile(1, 3, 0); tile(1, 4, 0); tile(1, 5, 0); tile(0, 4, 0)|112.json: layer "tile_layer" cell 22 (x 4, y 2): no refill can reach this cell
tutorial not drawn|pass|6.json: layer "item_layer" cell 45 (x 0, y 5): tutorial step 1 swaps this cell with cell 46, but both must be drawn as cookies of two colours
tutorial no line|item(4, 6, "red"); item(4, 7, "blue")|5.json: layer "item_layer" cell 42 (x 6, y 4): tutorial step 1 swaps this cell with cell 43, but that swap makes no line on the board as drawn
EOF
)

python3 - "$src" "$tmp" "$cases" <<'PY'
import json, sys
src, out, cases = sys.argv[1:4]
sys.path.insert(0, src + "/tools/levels")
from make_levels import GID, tileset_body
W, H = 9, 6
def base():
    ts = {"firstgid": 1}
    ts.update(tileset_body())
    tiles = [GID["light_tile"] if (k // W + k % W) % 2 == 0 else GID["dark_tile"] for k in range(W * H)]
    layers = [{"name": n, "data": list(d), "width": W, "height": H, "type": "tilelayer"} for n, d in
              (("tile_layer", tiles), ("waffle_layer", [0] * (W * H)),
               ("item_layer", [GID["random_item"]] * (W * H)), ("cage_layer", [0] * (W * H)))]
    props = {"cookies": "1,1,1,1,1,0", "cookies_weight": "10,10,10,10,10,0", "moves": 20,
             "target_1": "2,10,1", "target_2": "", "target_3": "", "target_4": "",
             "score_1_star": 100, "score_2_star": 200, "score_3_star": 300, "cake": 1,
             "target_text": "A fixture"}
    return {"width": W, "height": H, "tilesets": [ts], "layers": layers, "properties": props}
numbers = iter(range(100, 200))
for line in cases.splitlines():
    name, edit, expected = line.split("|", 2)
    doc = base()
    L = {l["name"]: l["data"] for l in doc["layers"]}
    def item(i, j, n): L["item_layer"][i * W + j] = GID[n]
    def waffle(i, j, layers): L["waffle_layer"][i * W + j] = GID["waffle_%d" % layers]
    def cage(i, j): L["cage_layer"][i * W + j] = GID["cage_1"]
    def tile(i, j, v):
        L["tile_layer"][i * W + j] = v
        L["item_layer"][i * W + j] = 0
    p = doc["properties"]
    exec(edit)
    n = next(numbers)
    file = expected.split(":")[0] if expected else "%d.json" % n
    json.dump(doc, open("%s/%s" % (out, file), "w"))
PY
rc=0
"$bin" check "$tmp" >"$tmp/out" 2>"$tmp/err" || rc=$?
[ $rc -eq 1 ] || { echo "FAIL: status $rc for broken levels"; cat "$tmp/out" "$tmp/err"; exit 1; }
failed=0
while IFS='|' read -r name edit expected; do
    [ -n "$expected" ] || continue
    grep -qF "$tmp/$expected" "$tmp/err" || { echo "FAIL: $name: no line '$expected'"; failed=1; }
done <<<"$cases"
# Each fixture has its one problem and no other: one line per broken file, the clean one passes.
lines=$(wc -l <"$tmp/err")
[ "$lines" -eq 13 ] || { echo "FAIL: $lines problem lines, expected 13"; failed=1; }
grep -q "15 level files checked: 2 pass, 13 fail" "$tmp/out" || { echo "FAIL: summary"; failed=1; }
[ $failed -eq 0 ] || { cat "$tmp/err" "$tmp/out"; exit 1; }
echo "check_mistakes: 13 mistakes named, the clean fixtures pass"
