#!/usr/bin/env bash
# Loads the built bundle into Ardour 7 without a display: the VST3 scanner must list the plug-in; a session
# renders white noise through it with the parameters set (a CUTOFF of a few hundred Hz must take the highs
# away) and saves; a second process reloads the session, finds the same values and renders the same sound.
# Usage: run_ardour_test.sh <work dir> <bundle> <plug-in name> NAME=VALUE...
# Ardour exits 0 even when a script fails, so every step is judged by its output lines.
set -uo pipefail
work=$1
bundle=$2
name=$3
shift 3
settings=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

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

# Runs one Lua session script; its log must end the run with "<TAG> OK". luasession 7.3 sometimes dies in
# its own threads (a heap abort during export or teardown, with no fault in the plug-in under valgrind):
# a run that died before saying either "<TAG> OK" or "<TAG> FAIL" is tried again, up to three times. The
# time limit only catches a host that hangs: on a busy machine a run that ends well can take minutes.
run_session() {
  local tag=$1 log=$2
  shift 2
  for attempt in 1 2 3; do
    [[ $tag == RENDER ]] && rm -rf "$work/session"
    [[ $tag == CHECK ]] && rm -f "$work/session/reloaded.wav"
    timeout 240 ardour7-lua -- "$@" >"$log" 2>&1
    grep -q "^$tag OK" "$log" && return 0
    grep -q "^$tag FAIL" "$log" && return 1
    echo "$tag: the host died before finishing (attempt $attempt)"
  done
  return 1
}

run_session RENDER "$work/render.log" "$here/render.lua" "$work/session" "$name" "${settings[@]}" ||
  fail "render (see $work/render.log)"
grep '^set ' "$work/render.log"

run_session CHECK "$work/check.log" "$here/check.lua" "$work/session" "${settings[@]}" ||
  fail "reload (see $work/check.log)"
grep '^after reload' "$work/check.log"

# RMS of one frequency band of a render.
band_rms() {
  sox "$work/session/$1.wav" -n sinc "$2" stat 2>&1 | awk '/^RMS +amplitude/ {print $3}'
}
# The noise source holds about eight times more RMS in 4-8 kHz than in 60-200 Hz; a cutoff of a few
# hundred Hz must turn that around.
set_high=$(band_rms set 4000-8000)
set_low=$(band_rms set 60-200)
reloaded_high=$(band_rms reloaded 4000-8000)
reloaded_low=$(band_rms reloaded 60-200)
echo "RMS 4-8 kHz / 60-200 Hz: set $set_high / $set_low, reloaded $reloaded_high / $reloaded_low"
awk -v sh="$set_high" -v sl="$set_low" -v rh="$reloaded_high" -v rl="$reloaded_low" 'BEGIN {
  if (sl < 1e-4 || rl < 1e-4) { print "FAIL: the low band is silent"; exit 1 }
  if (sh > sl) { print "FAIL: the set CUTOFF left the 4-8 kHz band louder than 60-200 Hz"; exit 1 }
  if (rh > rl) { print "FAIL: the reloaded session does not filter as saved"; exit 1 }
}' || exit 1
echo "ARDOUR VST3 OK"
