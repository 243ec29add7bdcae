#!/bin/sh
# Standalone memory: starts the program under its own Xvfb on a JACK dummy server (or without audio when
# jackd is missing) and reads its resident memory (VmRSS in /proc/PID/status) with the editor open and
# idle, then after the UI automation driver showed every flavor in turn. VmRSS counts the JACK server's
# shared segment the program maps as a client (RssShmem, about 100 MiB with the dummy server); the verdicts
# are on the program's own memory, VmRSS less RssShmem, and both figures are printed.
# Usage: bench/standalone_memory.sh <build folder> [idle seconds, default 10]
set -u
BUILD=$1
IDLE=${2:-10}
APP=$(realpath "$BUILD/app/Tarragon")
SCREEN=1280x1024x24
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

# "own shared total": MiB resident less the shared segments, RssShmem, VmRSS.
rss() {
  awk '/^VmRSS:/ { t = $2 } /^RssShmem:/ { s = $2 } END { printf "%.1f %.1f %.1f", (t - s) / 1024, s / 1024, t / 1024 }' \
    "/proc/$APP_PID/status"
}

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
report() { # name figures target
  echo "$2" | awk -v name="$1" -v target="$3" '{
    verdict = target == "" ? "" : sprintf(" (target %s, %s)", target, $1 <= target ? "met" : "MISSED")
    printf "%-36s %7.1f MiB own%s; VmRSS %.1f with %.1f of JACK shared memory\n", name, $1, verdict, $3, $2 }'
}
report "editor open, 1 s after start" "$opened" ""
report "editor open, $IDLE s after start" "$idle" 80
report "after every flavor was shown" "$all" 150
