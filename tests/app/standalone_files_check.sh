#!/bin/sh
# The standalone program where its streams and files are not what it expects (run under with_x_server.sh, no
# audio server needed): started with standard output closed, a script run with its echo ends cleanly;
# a FIFO under the results file's name or under the settings file's temporary name neither freezes the
# program nor takes its output.
# Usage: standalone_files_check.sh <path of Tarragon>
set -u
APP=$1
. "$(dirname "$0")/check_common.sh"
SETTINGS="$XDG_CONFIG_HOME/Tarragon"
printf 'wait 0.2\nmark a\nwait 0.2\nmark b\nquit\n' > "$WORK/run.mwui"

# Runs the script with the results in $1, standard output closed when $2 is "closed", and waits up to
# 30 s for its quit step to end the program.
run_script() {
  if [ "$2" = closed ]; then
    MWUI_SCRIPT="$WORK/run.mwui" MWUI_OUT="$1" "$APP" 2> "$WORK/app.log" >&- &
  else
    MWUI_SCRIPT="$WORK/run.mwui" MWUI_OUT="$1" "$APP" > "$WORK/app.log" 2>&1 &
  fi
  pid=$!
  PIDS="$PIDS $pid"
  wait_for 300 sh -c "! kill -0 $pid" || fail "the script run did not end within 30 s ($1)"
  wait "$pid" || fail "exit status $? after the script run ($1)"
}

# Standard output closed: the X connection must not take its place, or the echo corrupts it.
run_script "$WORK/closed-out" closed
grep -q '"done":true,"passed":5' "$WORK/closed-out/results.jsonl" || fail "no complete results with stdout closed"

# results.jsonl is a FIFO nobody reads: the run goes on with the echo alone.
mkdir -p "$WORK/fifo-out"
mkfifo "$WORK/fifo-out/results.jsonl"
run_script "$WORK/fifo-out" open
grep -q '^MWUI {"t":[0-9.]*,"done":true,"passed":5' "$WORK/app.log" || fail "no done line on standard output"
[ -p "$WORK/fifo-out/results.jsonl" ] || fail "the FIFO was replaced"

# settings.ini.writing is a FIFO: OK in Preferences saves anyway and the program stays responsive.
mkdir -p "$SETTINGS"
mkfifo "$SETTINGS/settings.ini.writing"
"$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS="$PIDS $APP_PID"
# No audio server runs: the title says so.
wait_for 300 xdotool search --name '^Tarragon [(]no audio: .+[)]$' || fail "the title does not say there is no audio"
xdotool mousemove 400 300 key ctrl+comma
wait_for 300 xdotool search --onlyvisible --name '^Preferences$' || fail "Preferences did not open"
DIALOG=$(xdotool search --onlyvisible --name '^Preferences$' | head -n 1)
xdotool mousemove --window "$DIALOG" 236 434 click 1 # OK
wait_for 300 sh -c "! xdotool search --onlyvisible --name '^Preferences$'" || fail "Preferences did not close after OK"
xdotool mousemove 400 300 key ctrl+q
expect_clean_exit "$APP_PID" "Ctrl+Q after saving the settings"
[ -f "$SETTINGS/settings.ini" ] && [ ! -L "$SETTINGS/settings.ini" ] || fail "settings.ini is not a regular file"
grep -q '^\[audio\]' "$SETTINGS/settings.ini" || fail "settings.ini was not written"
[ ! -e "$SETTINGS/settings.ini.writing" ] || fail "the temporary file was left"
echo "PASS"
