# Sourced by scripts that open the game window. `skip_window REASON` reports the test skipped to
# CTest (exit 77); where CRUMBLE_REQUIRE_WINDOW_TESTS is set (CI sets it: it installs Xvfb and builds
# the window) a window test that cannot run fails instead, so a skip cannot hide there.
skip_window() {
    if [ -n "${CRUMBLE_REQUIRE_WINDOW_TESTS:-}" ]; then
        echo "FAIL: $* (CRUMBLE_REQUIRE_WINDOW_TESTS is set: the window tests must run here)"
        exit 1
    fi
    echo "skipped: $*"
    exit 77
}

# A build without the window (configured with CRUMBLE_SDL=OFF) has no crumble-window beside crumble.
if [ ! -x "$(dirname "$crumble")/crumble-window" ]; then
    skip_window "this build has no game window (crumble-window is not beside $crumble)"
fi
