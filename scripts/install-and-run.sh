#!/usr/bin/env bash
# Installs the built VST3 bundle into ~/.vst3 and starts the standalone program.
set -euo pipefail
build=$1
bundle="$build/vst3/Tarragon.vst3"
standalone="$build/app/Tarragon"

if [[ -d "$bundle" ]]; then
  mkdir -p "$HOME/.vst3"
  rm -rf "$HOME/.vst3/Tarragon.vst3"
  cp -r "$bundle" "$HOME/.vst3/"
  echo "Installed $HOME/.vst3/Tarragon.vst3"
else
  echo "The VST3 bundle is not built yet."
fi

if [[ -x "$standalone" ]]; then
  exec "$standalone"
fi
echo "The standalone program is not built yet. Built so far:"
find "$build" -maxdepth 3 -type f -executable -not -path '*/CMakeFiles/*' | sed "s|^$build/|  |" | sort
