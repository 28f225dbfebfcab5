#!/usr/bin/env bash
# Builds and runs every test with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh --window-tests
cmake --preset test >/dev/null
cmake --build --preset test
ctest --preset test
