#!/bin/sh
# Idle cost of the standalone program with its editor open and nothing moving: how often the UI thread
# wakes up and how much of a core it and the whole process use, over a few seconds. Runs the program
# under its own Xvfb, on a JACK dummy server (or without audio when jackd is missing).
# Usage: bench/idle_wakeups.sh <path of Tarragon> [seconds, default 10]
# Prints one line per figure; see bench/README.md.
set -u
APP=$1
SECONDS_TO_COUNT=${2:-10}
SCREEN=1024x768x24
. "$(dirname "$0")/desktop_session.sh"

"$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!
wait_for 100 xdotool search --name '^Tarragon$' || { echo "the window did not appear"; cat "$WORK/app.log"; exit 1; }
sleep 2 # let the first frames and the audio start settle

# CPU time in nanoseconds of the UI thread (schedstat's first field), and of the whole process (user and
# system clock ticks of /proc/PID/stat, which keep the time of threads that ended meanwhile).
ui_ns() { awk '{print $1}' "/proc/$APP_PID/task/$APP_PID/schedstat"; }
all_ns() { sed 's/.*) //' "/proc/$APP_PID/stat" | awk -v hz="$(getconf CLK_TCK)" '{printf "%.0f", ($12 + $13) * 1e9 / hz}'; }
# Every time the UI thread went to sleep and was woken again is one context switch.
switches() { awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print v + n}' "/proc/$APP_PID/task/$APP_PID/status"; }

ui0=$(ui_ns); all0=$(all_ns); sw0=$(switches); t0=$(date +%s.%N)
sleep "$SECONDS_TO_COUNT"
ui1=$(ui_ns); all1=$(all_ns); sw1=$(switches); t1=$(date +%s.%N)

awk -v t0="$t0" -v t1="$t1" -v u0="$ui0" -v u1="$ui1" -v s0="$sw0" -v s1="$sw1" -v a0="$all0" -v a1="$all1" \
    -v audio="$audio" 'BEGIN {
  span = t1 - t0
  printf "span                 %.1f s (audio: %s)\n", span, audio
  printf "UI thread wake-ups   %.1f per second\n", (s1 - s0) / span
  printf "UI thread CPU        %.3f %% of a core\n", 100 * (u1 - u0) / 1e9 / span
  printf "whole process CPU    %.3f %% of a core\n", 100 * (a1 - a0) / 1e9 / span
}'
