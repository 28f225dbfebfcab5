#!/usr/bin/env bash
# Instructions per play, counted by valgrind's callgrind: the 30-swap 9 x 9 headless play without a
# log, the same with the event log, and the bare resolver, with the play's ratio over the bare one
# (the target is 5 times at most). A count is exact and repeatable for one binary whatever else the
# machine does, unlike a time.
#
#   tools/measure/instructions.sh [--no-build] [build-dir] [plays]
#
# build-dir defaults to build-c (a Release tree with CRUMBLE_BENCH=ON; configured here when it does
# not exist yet) and is brought up to date first, unless --no-build says to count the program as it
# is; plays (default 16, seeds 1..8 in turn) are played
# on one reused world after a warm-up. Only what runs inside TimedPlay and BarePlay is counted
# (bench/play_driver.h, bench/bare_resolver.h), so building the world and checking the plays are not.
#
# Needs valgrind. When it is missing and this runs as root, it installs it with apt-get itself;
# otherwise it stops and says so.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
rebuild=1
if [ "${1:-}" = --no-build ]; then
    rebuild=0
    shift
fi
build=${1:-$src/build-c}
plays=${2:-16}
case $plays in '' | *[!0-9]* | 0) echo "plays must be a positive whole number, not '$plays'" >&2; exit 2 ;; esac

if ! command -v valgrind >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "valgrind is missing: install it (apt-get install valgrind) or run this as root" >&2
        exit 1
    fi
    echo "valgrind is missing: installing it with apt-get" >&2
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq valgrind >/dev/null
fi

if [ $rebuild = 1 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRUMBLE_TESTS=OFF \
            -DCRUMBLE_BENCH=ON >/dev/null
    fi
    cmake --build "$build" -j6 --target crumble_bench >/dev/null
fi
bench=$build/crumble_bench
if [ ! -x "$bench" ]; then
    echo "no benchmark program at $bench" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count NAME FUNCTION: instructions per play of BM_CountedPlays/NAME, collected inside FUNCTION only.
count() {
    local name=$1 function=$2 out=$work/$1
    if ! CRUMBLE_COUNTED_PLAYS=$plays valgrind --tool=callgrind --callgrind-out-file="$out.cg" \
        --collect-atstart=no --toggle-collect="$function" \
        "$bench" --benchmark_filter="^BM_CountedPlays/$name/" --benchmark_format=json \
        >"$out.log" 2>&1; then
        echo "the $name plays failed under callgrind:" >&2
        tail -20 "$out.log" >&2
        exit 1
    fi
    # The benchmark says how many plays it made; a skipped one (a play that went wrong) says why.
    local made
    made=$(awk -F': *' '/"plays":/ { sub(/,$/, "", $2); printf "%d", $2 + 0 }' "$out.log")
    if grep -q '"error_occurred": true' "$out.log" || [ "$made" != "$plays" ]; then
        echo "the $name plays did not all run (made: ${made:-none}):" >&2
        tail -20 "$out.log" >&2
        exit 1
    fi
    local total
    total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out.cg")
    if [ -z "$total" ] || [ "$total" -eq 0 ]; then
        echo "callgrind counted nothing inside $function: was it inlined or renamed?" >&2
        exit 1
    fi
    echo $((total / plays))
}

headless=$(count headless 'crumble::bench::TimedPlay*')
logged=$(count log 'crumble::bench::TimedPlay*')
bare=$(count bare 'crumble::bench::BarePlay*')

printf 'instructions a play (%s plays each, callgrind):\n' "$plays"
printf '  headless play, no log  %12d\n' "$headless"
printf '  headless play, logged  %12d\n' "$logged"
printf '  bare resolver          %12d\n' "$bare"
awk -v h="$headless" -v l="$logged" -v b="$bare" 'BEGIN {
    printf "  headless / bare        %12.2f   (target 5 at most)\n", h / b
    printf "  logged / headless      %12.2f   (target 1.5 at most)\n", l / h
}'
