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

scripts/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

case "$1" in
  run)
    exec scripts/install-and-run.sh "$root/build"
    ;;
  test)
    ctest --preset release -j "$(nproc)"
    ;;
  *) usage ;;
esac
