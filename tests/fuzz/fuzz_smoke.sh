#!/usr/bin/env bash
# The bounded fuzz run CI makes for one target: replays its seed corpus, then a fixed number of mutated
# inputs from a fixed seed, so a run is repeatable. New inputs go to a scratch copy, never into the repo.
#   fuzz_smoke.sh <fuzz target> <seed corpus folder> <runs> [libFuzzer options...]
set -euo pipefail
target=$1 corpus=$2 runs=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$target" -runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 "$@" "$work" "$corpus"
