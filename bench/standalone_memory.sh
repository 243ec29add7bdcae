#!/bin/sh
# Standalone memory: starts the program under its own Xvfb on a JACK dummy server (or without audio when
# jackd is missing) and reads its resident memory (VmRSS in /proc/PID/status) with the editor open and
# idle, then after the UI automation driver showed every flavor in turn.
# Usage: bench/standalone_memory.sh <build folder> [idle seconds, default 10]
set -u
BUILD=$1
IDLE=${2:-10}
APP=$(realpath "$BUILD/app/Tarragon")
SESSION_NAME=memory SCREEN=1280x1024x24
. "$(dirname "$0")/desktop_session.sh"

# The driver reads its script 1.5 s after the editor opens; it waits out the idle span first, so the
# reading after IDLE seconds sees the editor as the user left it.
{
  echo "wait $IDLE"
  for flavor in acid sand scream liquid chaos gate twin comb wah chip cream; do
    echo "open flavor-$flavor"
    echo "wait 0.3"
  done
  echo "mark shown"
  echo "wait 30"
} > "$WORK/flavors.mwui"

rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$APP_PID/status"; }

MWUI_SCRIPT="$WORK/flavors.mwui" MWUI_OUT="$WORK/out" "$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!
sleep 1
opened=$(rss)
sleep "$((IDLE - 1))"
idle=$(rss)
sleep 8 # the driver's start, its idle wait's rest and eleven flavors
all=$(rss)
load=$(cut -d' ' -f1 /proc/loadavg)
grep -q shown "$WORK"/out/* 2>/dev/null || echo "the driver did not show every flavor (see $WORK/out)"
echo "standalone memory (VmRSS), audio: $audio, load $load"
echo "editor open, 1 s after start: $opened MiB"
awk -v v="$idle" -v s="$IDLE" 'BEGIN { printf "editor open, %s s after start: %s MiB (target 80, %s)\n", s, v, v <= 80 ? "met" : "MISSED" }'
awk -v v="$all" 'BEGIN { printf "after every flavor was shown: %s MiB (target 150, %s)\n", v, v <= 150 ? "met" : "MISSED" }'
