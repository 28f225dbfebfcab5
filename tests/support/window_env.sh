# Sourced by the scripts that drive the real window: a work folder removed at exit, a display server
# of our own, and an environment that never touches the user's profile or sound device.
#   work_prefix=NAME; source "$src/tests/support/window_env.sh"
# Sets $work, $DISPLAY; `fail MESSAGE` ends the test; $game_pid, when set, is killed at exit. Exits 77
# (reported skipped) when no display server can be started, or fails where CI requires the window.

# shellcheck source=needs_window.sh
source "$src/tests/support/needs_window.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/crumble-${work_prefix:-window}-test.XXXXXX")
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$work/game.log" ]; then
        echo "--- game log ---" >&2
        tail -n 40 "$work/game.log" >&2
    fi
    exit 1
}

export CRUMBLE_DATA_DIR="$work/data"
export XDG_CACHE_HOME="$work/cache"
export SDL_AUDIODRIVER=dummy
# X11 and D-Bus keep a few allocations that SDL never hands back at exit; the leak checker would
# report them as ours. Leaks of our own code are caught by the headless test programs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Xvfb picks a free display number itself (-displayfd), so tests run side by side never share one.
start_xvfb() {
    command -v Xvfb >/dev/null || return 1
    Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local n=""
    for _ in $(seq 1 100); do
        n=$(tr -dc '0-9' <"$work/display")
        if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ]; then
            export DISPLAY=":$n"
            return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    return 1
}
if ! start_xvfb && [ -z "${DISPLAY:-}" ]; then
    skip_window "no display server could be started (Xvfb missing or failing, no DISPLAY)"
fi
command -v xdotool >/dev/null || fail "xdotool is needed to drive the window (./setup.sh --window-tests)"

# wait_for_game_exit SECONDS: the game writes its screenshot and exits by itself; one that hangs or
# exits with a failure fails the test instead of leaving it stuck.
wait_for_game_exit() {
    for _ in $(seq 1 $(($1 * 10))); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not exit after its screenshot time"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    [ "$status" -eq 0 ] || fail "the game exited with status $status"
}
