#!/bin/sh
# The standalone program when another client destroys its main window (xdotool windowclose, as a session
# manager or a tool may; run under with_x_server.sh): it ends as if the user had closed the window, with exit
# status 0 and its JACK ports gone. Once while idle, once while a stand-in chooser (a `zenity` first on
# PATH that never answers) is open from "Load preset...": the chooser is ended too.
# Usage: standalone_window_destroyed_check.sh <path of Tarragon>
set -u
APP=$1
. "$(dirname "$0")/check_common.sh"
export XDG_DATA_HOME="$WORK/data" PATH="$WORK/bin:$PATH" CHOOSER_DIR="$WORK"
mkdir -p "$WORK/bin"
cat > "$WORK/bin/zenity" <<'CHOOSER'
#!/bin/sh
echo $$ > "$CHOOSER_DIR/chooser.pid.new" && mv "$CHOOSER_DIR/chooser.pid.new" "$CHOOSER_DIR/chooser.pid"
exec sleep 60
CHOOSER
chmod +x "$WORK/bin/zenity"

start_app() {
  "$APP" > "$WORK/app.log" 2>&1 &
  APP_PID=$!
  PIDS="$PIDS $APP_PID"
  wait_for 300 sh -c 'timeout 5 jack_lsp | grep -q "^Tarragon:outport 1$"' || fail "the audio ports did not appear ($1)"
  wait_audio_running "$1"
  wait_for 300 xdotool search --name '^Tarragon$' || fail "the main window did not appear ($1)"
}

destroy_main_window() {
  xdotool windowclose "$(xdotool search --name '^Tarragon$' | head -n 1)"
  expect_clean_exit "$APP_PID" "$1"
  wait_for 300 sh -c 'ports=$(timeout 5 jack_lsp) && ! printf "%s\n" "$ports" | grep -q "^Tarragon:"' || fail "the audio ports stayed ($1)"
}

start_jackd

start_app "idle"
destroy_main_window "the main window was destroyed"

start_app "with a chooser"
# The preset menu (the editor sits under the 24-pixel menu bar); End and Return choose its last item.
xdotool mousemove 230 42 click 1 sleep 0.3 key End sleep 0.1 key Return
wait_for 300 test -f "$WORK/chooser.pid" || fail "the chooser did not open"
destroy_main_window "the main window was destroyed while the chooser was open"
! kill -0 "$(cat "$WORK/chooser.pid")" 2>/dev/null || fail "the chooser outlived the program"
echo "PASS"
