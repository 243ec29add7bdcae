#!/bin/sh
# The standalone program where its streams and files are not what it expects (run under with_x_server.sh, no
# audio server needed): started with standard output closed, a script run with its echo ends cleanly;
# a FIFO under the results file's name or under the settings file's temporary name neither freezes the
# program nor takes its output; a settings file that cannot be read is told and left as it is.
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
# No audio server runs: the title says so, and standard error says what to do about it.
wait_for 300 xdotool search --name '^Tarragon [(]no audio: .+[)]$' || fail "the title does not say there is no audio"
grep -q 'running without audio. To have audio, start JACK or PulseAudio, then press OK in File > Preferences.$' \
  "$WORK/app.log" || fail "the no-audio line does not say what to do"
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

# settings.ini links to a FIFO: the start says so, in one line on standard error and in a message over
# the window (a zenity first on PATH notes what it is asked to show), both naming the file; OK in
# Preferences then says the save failed and leaves the link and the FIFO as they are.
rm -rf "$SETTINGS"
mkdir -p "$SETTINGS" "$WORK/bin"
mkfifo "$WORK/kept.fifo"
ln -s "$WORK/kept.fifo" "$SETTINGS/settings.ini"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "$ZENITY_LOG"\n' > "$WORK/bin/zenity"
chmod +x "$WORK/bin/zenity"
ZENITY_LOG="$WORK/zenity.log" PATH="$WORK/bin:$PATH" "$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS="$PIDS $APP_PID"
unread="The settings could not be read from $SETTINGS/settings.ini: Not a regular file."
wait_for 300 grep -qF "$unread" "$WORK/zenity.log" || fail "no message says the settings could not be read"
[ "$(grep -cF "could not be read" "$WORK/app.log")" = 1 ] && grep -qF "Tarragon: $unread" "$WORK/app.log" ||
  fail "standard error does not say once that the settings could not be read"
xdotool mousemove 400 300 key ctrl+comma
wait_for 300 xdotool search --onlyvisible --name '^Preferences$' || fail "Preferences did not open"
DIALOG=$(xdotool search --onlyvisible --name '^Preferences$' | head -n 1)
xdotool mousemove --window "$DIALOG" 236 434 click 1 # OK
wait_for 300 grep -qF "could not be saved in $SETTINGS/settings.ini" "$WORK/zenity.log" ||
  fail "no message says the settings could not be saved"
xdotool mousemove --window "$DIALOG" 100 100 key Escape
wait_for 300 sh -c "! xdotool search --onlyvisible --name '^Preferences$'" || fail "Preferences did not close"
xdotool mousemove 400 300 key ctrl+q
expect_clean_exit "$APP_PID" "Ctrl+Q after a refused save"
[ -L "$SETTINGS/settings.ini" ] && [ -p "$WORK/kept.fifo" ] || fail "the link or its FIFO was replaced"
echo "PASS"
