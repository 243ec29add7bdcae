#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarragon need.
# Idempotent: prints nothing and touches nothing when everything is already there.
set -euo pipefail

packages=(
  # toolchain and build
  cmake ninja-build g++ pkg-config clang-14 libclang-rt-14-dev clang-format
  # libraries
  libcairo2-dev libfreetype-dev libharfbuzz-dev libpng-dev libx11-dev libxext-dev libxtst-dev libstb-dev
  liblz4-dev libfontconfig-dev
  librtaudio-dev librtmidi-dev nlohmann-json3-dev libsndfile1-dev
  # a system font with CJK glyphs, for preset names the embedded fonts cannot draw
  fonts-wqy-microhei
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev locales
  # real peers: audio server, X server, a VST3 host, audio and image analysis
  jackd2 xvfb xauth x11-utils x11-apps xdotool imagemagick sox ardour
  # window managers, for how the program's windows live among other windows (icewm nests its clients
  # two levels inside its frames)
  openbox icewm
  # the desktop's file chooser behind the preset files' save and load prompts
  zenity
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
echo "Installing ${#missing[@]} missing package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
