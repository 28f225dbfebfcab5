#!/usr/bin/env bash
# Exports the level editor's tile images data/levels/tiles/<tile name>.png (95 x 95 px) from the SVG
# art. Item tiles show the piece over a light tile, so the board reads in the editor as in the game;
# tile, waffle and cage tiles are the layer's own picture. Needs rsvg-convert (librsvg2-bin).
#   tools/art/export_tiles.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
art="$root/assets/art"
out="$root/data/levels/tiles"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }

# rsvg only follows <image> links to files in or below the wrapper's folder, so work on a copy.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$art"/. "$tmp"/
mkdir -p "$out"

count=0
# render NAME SOURCE.svg [BASE.svg]: SOURCE drawn over BASE (if any) at one cell of 95 px
render() {
  local name=$1 src=$2 base=${3:-}
  [ -f "$tmp/$src" ] || { echo "missing art: $src (for tile $name)" >&2; exit 1; }
  [ -z "$base" ] || [ -f "$tmp/$base" ] || { echo "missing art: $base" >&2; exit 1; }
  local w="$tmp/.tile-$name.svg"
  {
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="95" height="95" viewBox="0 0 100 100">'
    [ -z "$base" ] || echo "<image href=\"$base\" width=\"100\" height=\"100\"/>"
    echo "<image href=\"$src\" width=\"100\" height=\"100\"/>"
    echo '</svg>'
  } >"$w"
  rsvg-convert -w 95 -h 95 "$w" -o "$out/$name.png"
  count=$((count + 1))
}

light=board/light_tile.svg

# tile layer
render none_tile editor/none_tile.svg
render pass_through_tile editor/pass_through_tile.svg
render light_tile board/light_tile.svg
render dark_tile board/dark_tile.svg
# waffle and cage layers
for n in 1 2 3; do render "waffle_$n" "items/waffle_$n.svg"; done
render cage_1 items/cage_1.svg

# item layer: the 73 item tile names
render random_item editor/random_item.svg "$light"
render rainbow cookies/rainbow.svg "$light"
colours=(blue green orange purple red yellow)
for c in "${colours[@]}"; do render "$c" "cookies/$c.svg" "$light"; done
for kind in column row bomb x; do
  for c in "${colours[@]}"; do render "${c}_${kind}_breaker" "cookies/${c}_${kind}_breaker.svg" "$light"; done
done
render marshmallow items/marshmallow.svg "$light"
render generic_gingerbread items/gingerbread_generic.svg "$light"
for i in "${!colours[@]}"; do
  render "${colours[$i]}_gingerbread" "items/gingerbread_$((i + 1)).svg" "$light"
done
for n in 1 2 3 4 5 6; do render "chocolate_$n" "items/chocolate_$n.svg" "$light"; done
render generic_rock_candy items/rock_candy_generic.svg "$light"
for i in "${!colours[@]}"; do
  render "${colours[$i]}_rock_candy" "items/rock_candy_$((i + 1)).svg" "$light"
done
for n in $(seq 1 20); do render "collectible_$n" "items/collectible_$n.svg" "$light"; done

echo "exported $count tile images to ${out#"$root"/}"
