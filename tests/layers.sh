#!/usr/bin/env bash
# The include check of the layers, as the build runs it (the compiler lists each file's includes):
# a copy of the source tree passes, and upward includes put into it fail the build, each named with
# the file, the header and what the layer may use, however the include is spelt: "x/y.h", <x/y.h>
# or "../x/y.h".
set -euo pipefail
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir "$tmp/tree"
cp -r "$src/CMakeLists.txt" "$src/cmake" "$src/src" "$src/tools" "$tmp/tree/"
cmake -S "$tmp/tree" -B "$tmp/build" -G Ninja -DCRUMBLE_TESTS=OFF -DCRUMBLE_SDL=OFF >"$tmp/configure.log" 2>&1 ||
    { echo "FAIL: the copy does not configure"; cat "$tmp/configure.log"; exit 1; }
cmake --build "$tmp/build" --target crumble_layers -j 4 >"$tmp/clean.log" 2>&1 ||
    { echo "FAIL: the source tree does not pass the check"; tail -20 "$tmp/clean.log"; exit 1; }

# The level reader reaching up into the board, a header of the core reaching into a backend, a
# board file reaching into the designer's tools, the board reaching the screens through angle
# brackets and through a relative path, and the headless program reaching the window's side.
t="$tmp/tree/src"
echo '#include "board/board.h"' >>"$t/level/level_data.h"
echo '#include "platform/headless/headless.h"' >>"$t/platform/object.h"
echo '#include "tools/replay.h"' >>"$t/board/board_grid.cpp"
echo '#include <ui/ui_top.h>' >>"$t/board/board_hint.cpp"
echo '#include "../progress/booster.h"' >>"$t/board/board_match.cpp"
echo '#include "platform/sdl/sdl_backend.h"' >>"$t/app/command_line.cpp"
echo '#include "app/window.h"' >>"$tmp/tree/tools/check.cpp"
if cmake --build "$tmp/build" --target crumble_layers -j 4 >"$tmp/err" 2>&1; then
    echo "FAIL: upward includes passed the check"; exit 1
fi
for want in 'level/level_data.h: includes "board/board.h": layer level may use only level, kinds, platform' \
            'platform/object.h: includes "platform/headless/headless.h": layer platform may use only platform' \
            'board/board_grid.cpp: includes "tools/replay.h"' \
            'board/board_hint.cpp: includes "ui/ui_top.h": layer board may use only' \
            'board/board_match.cpp: includes "progress/booster.h": layer board may use only' \
            'app/command_line.cpp: includes "platform/sdl/sdl_backend.h": layer app may use only' \
            'tools/check.cpp: includes "app/window.h": layer app may use only'; do
    grep -qF "$want" "$tmp/err" || { echo "FAIL: not reported: $want"; cat "$tmp/err"; exit 1; }
done
echo "layers: 2 passed, 0 failed"
