#!/usr/bin/env bash
# Loads the built bundle into Ardour 7 without a display: the VST3 scanner must list the plug-in; a session
# renders noise through it with the parameters set (the low CUTOFF must take the highs away) and saves; a
# second process reloads the session, finds the same values and renders the same sound.
# Usage: run_ardour_test.sh <work dir> <bundle> <plug-in name> CUTOFF=300 [NAME=VALUE...]
# The first setting must be the cutoff (in Hz); the "open" render runs it at 20 kHz.
# Ardour exits 0 even when a script fails, so every step is judged by its output lines.
set -uo pipefail
work=$1
bundle=$2
name=$3
shift 3
settings=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
open_cutoff=20000

fail() {
  echo "FAIL: $*"
  exit 1
}

rm -rf "$work"
mkdir -p "$work/home" "$work/config/ardour7/export" "$work/cache" "$work/plugins"
cp -r "$bundle" "$work/plugins/"
# Ardour trusts a scan cache only when it is newer than the module; the scanner stamps the cache with the
# module's own time, so a module built a moment ago would never count as scanned.
find "$work/plugins" -exec touch -h -d "2020-01-01" {} +
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7
cat >"$XDG_CONFIG_HOME/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config>
  <Option name="hide-dummy-backend" value="0"/>
  <Option name="plugin-path-vst3" value="$work/plugins"/>
</Config></Ardour>
XML

/usr/lib/ardour7/ardour-vst3-scanner -f -v "$work/plugins/$(basename "$bundle")" >"$work/scan.log" 2>&1
grep -q "Found Plugin: $name" "$work/scan.log" || fail "the scanner did not find '$name' (see $work/scan.log)"
grep -q '^\[ERROR\]' "$work/scan.log" && fail "the scanner reported an error (see $work/scan.log)"
echo "scan: found $name"

timeout 60 ardour7-lua -- "$here/render.lua" "$work/session" "$name" "$open_cutoff" "${settings[@]}" \
  >"$work/render.log" 2>&1
grep -q '^RENDER OK' "$work/render.log" || fail "render (see $work/render.log)"
grep '^set ' "$work/render.log"

timeout 60 ardour7-lua -- "$here/check.lua" "$work/session" "${settings[@]}" >"$work/check.log" 2>&1
grep -q '^CHECK OK' "$work/check.log" || fail "reload (see $work/check.log)"
grep '^after reload' "$work/check.log"

# RMS of one frequency band of a render.
band_rms() {
  sox "$work/session/$1.wav" -n sinc "$2" stat 2>&1 | awk '/^RMS +amplitude/ {print $3}'
}
open_high=$(band_rms open 4000-8000)
set_high=$(band_rms set 4000-8000)
set_low=$(band_rms set 60-200)
reloaded_high=$(band_rms reloaded 4000-8000)
echo "4-8 kHz RMS: open $open_high, CUTOFF 300 Hz $set_high, reloaded $reloaded_high; 60-200 Hz RMS $set_low"
awk -v o="$open_high" -v s="$set_high" -v l="$set_low" -v r="$reloaded_high" 'BEGIN {
  if (o < 1e-4) { print "FAIL: the open render is silent"; exit 1 }
  if (l < 1e-4) { print "FAIL: the low band is silent with CUTOFF 300 Hz"; exit 1 }
  if (s > o * 0.1) { print "FAIL: CUTOFF 300 Hz left the 4-8 kHz band within 20 dB"; exit 1 }
  if (r > o * 0.1) { print "FAIL: the reloaded session does not filter as saved"; exit 1 }
}' || exit 1
echo "ARDOUR VST3 OK"
