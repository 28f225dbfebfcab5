#!/usr/bin/env bash
# The window under a thread limit (ulimit -u, which counts every thread of the user's processes): a
# limit that leaves too few threads gives one clear line and a clean exit, a tight one runs with fewer
# sprite workers; never an abort in a thread that could not start. Needs an ordinary user to carry the
# limit (root is exempt), so it runs as nobody and reports skipped where it cannot.
#   thread_limit_test.sh path/to/crumble source-dir
set -euo pipefail

crumble=${1:?usage: thread_limit_test.sh path/to/crumble source-dir}
src=${2:?usage: thread_limit_test.sh path/to/crumble source-dir}
# shellcheck source=support/needs_window.sh
source "$src/tests/support/needs_window.sh"

if [ "$(id -u)" != 0 ] || ! command -v runuser >/dev/null || ! id nobody >/dev/null 2>&1; then
    skip_window "needs root and runuser to run the window as nobody under a thread limit"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/crumble-thread-limit.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 777 "$work"
# A build or source tree in a folder nobody may not enter (a fresh clone in a private temporary
# folder) is copied where nobody can read it: the two programs, the data and the art.
if ! runuser -u nobody -- test -x "$crumble" || ! runuser -u nobody -- test -r "$src/assets/art/sprites.json"; then
    mkdir -p "$work/bin" "$work/tree"
    cp "$crumble" "$(dirname "$crumble")/crumble-window" "$work/bin/"
    cp -r "$src/data" "$src/assets" "$work/tree/"
    chmod -R a+rX "$work/bin" "$work/tree"
    crumble="$work/bin/$(basename "$crumble")"
    src="$work/tree"
fi
if ! runuser -u nobody -- test -x "$crumble" || ! runuser -u nobody -- test -r "$src/assets/art/sprites.json"; then
    skip_window "nobody cannot reach the build or the source tree"
fi

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/out" ] && tail -n 20 "$work/out" >&2
    exit 1
}

# The window as nobody with `ulimit -u $1`, a fresh sprite cache each time (so pictures are made).
run() {
    rm -rf "$work/cache" "$work/shot.png"
    set +e
    runuser -u nobody -- env HOME="$work" XDG_CACHE_HOME="$work/cache" CRUMBLE_DATA_DIR="$work/data" \
        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS="detect_leaks=0" \
        bash -c "ulimit -u $1 && exec timeout 120 '$crumble' --assets '$src' --screenshot '$work/shot.png' --after 1" \
        >"$work/out" 2>&1
    status=$?
    set -e
    if grep -Eq 'terminate called|panicked|AddressSanitizer|Aborted' "$work/out"; then
        fail "ulimit -u $1: the window aborted"
    fi
}

run 3
[ "$status" = 1 ] || fail "ulimit -u 3: expected exit status 1, got $status"
grep -q "thread limit (ulimit -u) leaves" "$work/out" || fail "ulimit -u 3: no message about the limit"

run 6
[ "$status" = 0 ] || fail "ulimit -u 6: expected a screenshot and exit status 0, got $status"
[ -s "$work/shot.png" ] || fail "ulimit -u 6: no screenshot"
grep -q "worker threads instead of" "$work/out" || fail "ulimit -u 6: no word of fewer sprite workers"
echo "thread_limit: ok"
