#!/usr/bin/env bash
# --screenshot writes through a fresh temporary of its own: a link at a guessable name next to the
# target is never followed, a target that is a link, a pipe or a folder is refused with a clear error
# and a non-zero exit, and a screenshot written again keeps the file's permissions.
#   screenshot_test.sh path/to/crumble source-dir
set -euo pipefail

crumble=${1:?usage: screenshot_test.sh path/to/crumble source-dir}
src=${2:?usage: screenshot_test.sh path/to/crumble source-dir}
# shellcheck source=support/needs_window.sh
source "$src/tests/support/needs_window.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/crumble-screenshot-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Drawn off screen; never touch the user's profile or sprite cache.
export CRUMBLE_DATA_DIR="$work/data"
export XDG_CACHE_HOME="$work/cache"
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/game.log" ] && tail -n 20 "$work/game.log" >&2
    exit 1
}
shoot() {
    "$crumble" --assets "$src" --level 1 --seed 7 --screenshot "$1" --after 0 >"$work/game.log" 2>&1
}
is_png() {
    [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]
}

shots="$work/shots"
mkdir -p "$shots"
printf 'keep me' >"$work/victim"

# A link where a careless writer would put its temporary.
ln -s "$work/victim" "$shots/a.png.part"
shoot "$shots/a.png" || fail "a new screenshot was not written"
is_png "$shots/a.png" || fail "a.png is not a PNG"
[ ! -L "$shots/a.png" ] && [ -L "$shots/a.png.part" ] && [ "$(cat "$work/victim")" = "keep me" ] ||
    fail "the link at a.png.part was written through or moved"

chmod 0640 "$shots/a.png"
shoot "$shots/a.png" || fail "an existing screenshot was not replaced"
is_png "$shots/a.png" || fail "the replaced a.png is not a PNG"
[ "$(stat -c %a "$shots/a.png")" = 640 ] || fail "the replaced a.png lost its mode 0640"

ln -s "$work/victim" "$shots/link.png"
mkfifo "$shots/pipe.png"
mkdir -p "$shots/folder.png/inside"
for name in link pipe folder; do
    if shoot "$shots/$name.png"; then fail "$name.png was written over instead of refused"; fi
    grep -q -- "--screenshot $shots/$name.png: cannot be written" "$work/game.log" || fail "no clear error for $name.png"
done
[ -L "$shots/link.png" ] && [ -p "$shots/pipe.png" ] && [ -d "$shots/folder.png/inside" ] ||
    fail "a refused target was changed"
[ "$(cat "$work/victim")" = "keep me" ] || fail "a link was followed to the victim file"
leftover=$(find "$shots" -maxdepth 1 -name '.*.tmp.*')
[ -z "$leftover" ] || fail "temporaries left behind: $leftover"
echo "ok"
