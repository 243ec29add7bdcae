#!/bin/sh
# The standalone program on a JACK dummy server under an X server (run under with_x_server.sh):
# its audio ports exist and are connected, its MIDI input exists and takes notes, a second start exits
# at once, and it quits cleanly through Ctrl+Q and through the File menu.
# Usage: standalone_check.sh <path of Tarragon>
set -u
APP=$1
. "$(dirname "$0")/check_common.sh"
APP_PID= SEQ_PID=

start_app() {
  "$APP" > "$WORK/app.log" 2>&1 &
  APP_PID=$!
  PIDS="$PIDS $APP_PID"
  wait_for 300 sh -c 'timeout 5 jack_lsp | grep -q "^Tarragon:outport 1$"' || fail "the audio ports did not appear"
  wait_audio_running "$1"
  wait_for 300 xdotool search --name '^Tarragon$' || fail "the main window did not appear"
}

start_jackd

start_app "first start"
ports=$(timeout 5 jack_lsp -c)
for pair in "Tarragon:outport 0|system:playback_1" "Tarragon:outport 1|system:playback_2" \
            "Tarragon:inport 0|system:capture_1" "Tarragon:inport 1|system:capture_2"; do
  port=${pair%%|*}
  peer=${pair#*|}
  echo "$ports" | awk -v p="$port" -v q="   $peer" '$0 == p {inside = 1; next} /^[^ ]/ {inside = 0} inside && $0 == q {found = 1} END {exit !found}' \
    || fail "$port is not connected to $peer"
done
timeout 5 jack_lsp | grep -q '^Tarragon-midi:midi_in$' || fail "no MIDI input port"
timeout 5 jack_lsp -t Tarragon-midi:midi_in | grep -q midi || fail "the MIDI input is not a MIDI port"

jack_midiseq seq 4800 0 60 1200 2400 64 1200 > /dev/null 2>&1 &
SEQ_PID=$!
PIDS="$PIDS $SEQ_PID"
wait_for 300 timeout 5 jack_connect seq:out Tarragon-midi:midi_in || fail "cannot connect the sequencer"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "the program died while receiving notes"

# A second start finds the first and exits at once.
start=$(date +%s)
"$APP" > "$WORK/second.log" 2>&1 || fail "the second start exited with an error"
[ $(( $(date +%s) - start )) -le 2 ] || fail "the second start took too long"
grep -q "already running" "$WORK/second.log" || fail "the second start did not say the program runs"
kill -0 "$APP_PID" 2>/dev/null || fail "the first copy ended when the second started"

xdotool mousemove 400 300 key ctrl+q
expect_clean_exit "$APP_PID" "Ctrl+Q"
kill "$SEQ_PID" 2>/dev/null; wait "$SEQ_PID" 2>/dev/null

# Again, quitting through File > Quit (the menu opens below the bar: Preferences..., a separator, Quit).
start_app "second start"
xdotool mousemove 30 12 click 1
sleep 0.3
xdotool mousemove 40 63 click 1
expect_clean_exit "$APP_PID" "File > Quit"
echo "PASS"
