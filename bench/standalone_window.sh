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
SCREEN=1280x1024x24
. "$(dirname "$0")/desktop_session.sh"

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
