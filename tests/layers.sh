#!/usr/bin/env bash
# The include check of the layers: the source tree passes, and an upward include in a copy of it fails
# with the file, the include and what the layer may use.
set -euo pipefail
bin=$1
src=$2
table="$(dirname "$bin")/crumble_layers.cmake"
check="$src/cmake/check_layers.cmake"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake -DROOT="$src" -DTABLE="$table" -P "$check"

cp -r "$src/src" "$src/tools" "$tmp/"
# The level reader reaching up into the board, a header of the core reaching into a backend, and
# a board file reaching into the designer's tools.
echo '#include "board/board.h"' >> "$tmp/src/level/level_data.h"
echo '#include "platform/sdl/sdl_backend.h"' >> "$tmp/src/platform/object.h"
echo '#include "tools/replay.h"' >> "$tmp/src/board/board_grid.cpp"
if cmake -DROOT="$tmp" -DTABLE="$table" -P "$check" 2>"$tmp/err"; then
    echo "FAIL: upward includes passed the check"; exit 1
fi
for want in 'level/level_data.h: includes "board/board.h": layer level may use only level, kinds, platform' \
            'platform/object.h: includes "platform/sdl/sdl_backend.h"' \
            'board/board_grid.cpp: includes "tools/replay.h"'; do
    grep -qF "$want" "$tmp/err" || { echo "FAIL: not reported: $want"; cat "$tmp/err"; exit 1; }
done
echo "layers: 2 passed, 0 failed"
