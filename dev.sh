#!/usr/bin/env bash
# The two developer commands:
#   ./dev.sh run    install what is missing, build, install Tarragon.vst3 into ~/.vst3, start the standalone
#   ./dev.sh test   install what is missing, build, run the whole test suite
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

usage() {
  echo "usage: ./dev.sh run|test" >&2
  exit 2
}
[[ $# -eq 1 ]] || usage

[[ $1 == run || $1 == test ]] || usage

scripts/setup-deps.sh
cmake --preset release >/dev/null

case "$1" in
  run)
    # What install-and-run.sh installs and starts, and nothing else: the tests and benchmarks are
    # most of the build.
    cmake --build --preset release --target tarragon_vst3_bundle tarragon_app
    exec scripts/install-and-run.sh "$root/build"
    ;;
  test)
    cmake --build --preset release
    ctest --preset release -j "$(nproc)"
    ;;
esac
