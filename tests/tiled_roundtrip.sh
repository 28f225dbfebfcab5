#!/usr/bin/env bash
# Every level opens in Tiled, and what Tiled saves (tiles and properties as arrays) is the same level:
# it checks clean and plays the same game as the file it came from.
set -euo pipefail
bin=$1
src=$2
if ! command -v tiled >/dev/null; then
    echo "tiled is not installed (./setup.sh --window-tests installs it)"; exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$tmp/runtime" "$tmp/saved"

levels=$(cd "$src/data/levels" && ls | grep -E '^[0-9]+\.json$' | sort -n)
# Tiled's own exporter reads each map and writes it again as Tiled 1.8 saves a map.
printf '%s\n' $levels | xargs -P 4 -I{} sh -c \
    'tiled --export-map json "$1/{}" "$2/{}" >/dev/null 2>"$2/{}.log" || { echo "FAIL: Tiled cannot open {}"; cat "$2/{}.log"; exit 255; }' \
    _ "$src/data/levels" "$tmp/saved"
rm -f "$tmp"/saved/*.log
count=$(ls "$tmp/saved" | wc -l)
[ "$count" -eq "$(printf '%s\n' $levels | wc -l)" ] || { echo "FAIL: Tiled saved $count levels"; exit 1; }
grep -q '"properties":\[' "$tmp/saved/2.json" && grep -q '"tiles":\[' "$tmp/saved/2.json" ||
    { echo "FAIL: Tiled did not save the array form, so this test reads nothing new"; exit 1; }

# The checker finds in the saved levels just what it finds in the originals.
"$bin" check "$src/data/levels" >"$tmp/a.out" 2>"$tmp/a.err" || true
"$bin" check "$tmp/saved" >"$tmp/b.out" 2>"$tmp/b.err" || true
sed -i "s|$src/data/levels/||; s|$tmp/saved/||" "$tmp/a.out" "$tmp/a.err" "$tmp/b.out" "$tmp/b.err"
cat "$tmp/a.out" "$tmp/a.err" >"$tmp/a"
cat "$tmp/b.out" "$tmp/b.err" >"$tmp/b"
grep -q " level files checked: " "$tmp/b" || { echo "FAIL: the saved levels were not checked"; cat "$tmp/b"; exit 1; }
diff "$tmp/a" "$tmp/b" || { echo "FAIL: the saved levels check otherwise than their originals"; exit 1; }

# Played with a seed and swaps, a saved level and its original give the same game.
for n in 2 7 14 16 55 100; do
    args=(--seed 5 --swap 4,4,up --swap 5,2,right --wait 3 --swap 6,6,left --swap 3,3,down)
    a=$("$bin" replay --level "$src/data/levels/$n.json" "${args[@]}" 2>&1)
    b=$("$bin" replay --level "$tmp/saved/$n.json" "${args[@]}" 2>&1)
    [ "$a" = "$b" ] || { echo "FAIL: level $n plays differently once Tiled saved it"; diff <(echo "$a") <(echo "$b"); exit 1; }
done
echo "tiled_roundtrip: $count levels open in Tiled and play the same once saved"
