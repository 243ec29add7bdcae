#!/bin/sh
# The standalone program when its JACK server goes away and comes back (run under with_x_server.sh): the main
# window's title says that audio stopped, Apply and OK in Preferences neither crash nor hang while the
# server is gone, and once it is back OK brings the audio and MIDI ports back. Once with a server that
# ends normally, once with one that is killed outright.
# Usage: standalone_server_loss_check.sh <path of Tarragon>
set -u
APP=$1
. "$(dirname "$0")/check_common.sh"

wait_ports() {
  wait_for 300 sh -c 'timeout 5 jack_lsp | grep -q "^Tarragon:outport 1$"' || fail "the audio ports did not appear ($1)"
  wait_for 300 sh -c 'timeout 5 jack_lsp | grep -q "^Tarragon-midi:midi_in$"' || fail "the MIDI port did not appear ($1)"
}

# Presses a button of the Preferences dialog: $1 is its x in the dialog (OK 236, Apply 326).
press_in_preferences() {
  xdotool mousemove 400 300 key ctrl+comma
  wait_for 300 xdotool search --onlyvisible --name '^Preferences$' || fail "Preferences did not open ($2)"
  dialog=$(xdotool search --onlyvisible --name '^Preferences$' | head -n 1)
  xdotool mousemove --window "$dialog" "$1" 434 click 1
  sleep 0.5
  kill -0 "$APP_PID" 2>/dev/null || fail "the program died ($2)"
  if [ "$1" -eq 236 ]; then
    wait_for 300 sh -c "! xdotool search --onlyvisible --name '^Preferences$'" || fail "OK did not close Preferences ($2)"
  fi
}

close_preferences() {
  dialog=$(xdotool search --onlyvisible --name '^Preferences$' | head -n 1)
  xdotool mousemove --window "$dialog" 416 434 click 1 # Cancel
  wait_for 300 sh -c "! xdotool search --onlyvisible --name '^Preferences$'" || fail "Preferences did not close ($1)"
}

start_jackd
"$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS="$PIDS $APP_PID"
wait_ports "first start"
wait_audio_running "first start"
wait_for 300 xdotool search --name '^Tarragon$' || fail "the main window did not appear"

for signal in TERM KILL; do
  [ "$signal" = KILL ] && JACKD_KILLED=1
  kill -s "$signal" "$JACKD_PID"
  wait "$JACKD_PID" 2>/dev/null
  wait_for 600 xdotool search --name '^Tarragon [(]audio stopped: .+[)]$' || {
    # Rare and not understood yet: what the program's threads were doing says where the loss stuck.
    echo "--- the program's threads"
    timeout 60 gdb -p "$APP_PID" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' | head -n 200
    fail "the title does not say that audio stopped (SIG$signal)"
  }
  kill -0 "$APP_PID" 2>/dev/null || fail "the program died with the server (SIG$signal)"

  press_in_preferences 326 "Apply without a server, SIG$signal"
  close_preferences "SIG$signal"
  press_in_preferences 236 "OK without a server, SIG$signal"
  xdotool search --name '^Tarragon [(]audio stopped: .+[)]$' > /dev/null || fail "the message went (SIG$signal)"

  start_jackd
  press_in_preferences 236 "OK with the server back, SIG$signal"
  wait_ports "after the server came back, SIG$signal"
  wait_for 300 xdotool search --name '^Tarragon$' || fail "the title still says audio stopped (SIG$signal)"
done

xdotool mousemove 400 300 key ctrl+q
expect_clean_exit "$APP_PID" "Ctrl+Q"
echo "PASS"
