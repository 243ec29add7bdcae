#!/bin/sh
# Standalone start to window shown: starts the program N times under its own Xvfb, on a JACK dummy server
# (or without audio when jackd is missing), each time timing from its exec to the mapping of its window
# (tarragon-window-shown), and prints every run and the median. Each start is a new process with the
# same settings folder, as a user's second and later starts are.
# Usage: bench/standalone_window.sh <build folder> [runs, default 7]
set -u
BUILD=$1
RUNS=${2:-7}
APP=$BUILD/app/Tarragon
TIMER=$BUILD/bench/tarragon-window-shown
WORK=$(mktemp -d)
export JACK_DEFAULT_SERVER="tarragon-window-$$"
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
XVFB_PID= JACKD_PID=

cleanup() {
  for pid in $JACKD_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/../tests/app/wait_for.sh"

display=:$((90 + $$ % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=$display
wait_for 50 xdpyinfo || { echo "Xvfb did not start"; exit 1; }

audio="none"
if command -v jackd > /dev/null; then
  jackd --no-realtime -d dummy -r 48000 -p 256 > "$WORK/jackd.log" 2>&1 &
  JACKD_PID=$!
  jack_wait -w -t 10 > /dev/null 2>&1 && audio="JACK dummy 48 kHz, 256 frames"
fi

times=""
i=0
while [ "$i" -lt "$RUNS" ]; do
  i=$((i + 1))
  ms=$("$TIMER" Tarragon 10 "$APP" 2> "$WORK/timer.log") || { echo "run $i failed:"; cat "$WORK/timer.log"; exit 1; }
  echo "run $i: window shown after $ms ms"
  times="$times $ms"
  sleep 0.5 # let the previous copy's audio client leave the server
done
echo "$times" | tr ' ' '\n' | grep . | sort -n | awk -v audio="$audio" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
  {v[NR] = $1}
  END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "window shown after start: median %.1f ms of %d runs (min %.1f, max %.1f; target 250); audio: %s; load %s\n", m, NR, v[1], v[NR], audio, load
  }'
