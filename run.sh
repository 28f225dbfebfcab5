#!/usr/bin/env bash
# Builds the game (Release, into build/) and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/crumble "$@"
