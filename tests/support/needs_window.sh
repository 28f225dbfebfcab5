# Sourced by scripts that open the game window: a build without one (configured with CRUMBLE_SDL=OFF)
# has no crumble-window beside crumble, and those scripts report skipped there.
if [ ! -x "$(dirname "$crumble")/crumble-window" ]; then
    echo "skipped: this build has no game window (crumble-window is not beside $crumble)"
    exit 77
fi
