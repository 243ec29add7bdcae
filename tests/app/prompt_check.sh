#!/bin/sh
# The standalone program's preset prompts under an X server (run under with_x_server.sh), with a stand-in for
# the chooser: a `zenity` first on PATH, which clicks and drags in the editor while it is open, or waits.
#  1. While "Save preset..." is open, COMPACT and a knob drag reach nothing (the layout switch would
#     free the preset bar waiting for the answer); the answer "Pad" is saved as Pad.trpreset.
#     The chooser is attached to the main window, so it stays above it, and is titled "Save preset".
#  2. A script whose menu step opens a chooser that never answers: the step fails at the step timeout,
#     the chooser is ended, and the run goes on to its end.
#  3. Ctrl+Q while a chooser is open quits at once, as the window's close button does, and ends the
#     chooser.
# Usage: prompt_check.sh <path of Tarragon>
set -u
APP=$1
WORK=$(mktemp -d)
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR" "$WORK/bin"
chmod 700 "$XDG_RUNTIME_DIR"
PRESETS="$XDG_DATA_HOME/Marble Works/Tilted Rake/Presets"
export PATH="$WORK/bin:$PATH" CHOOSER_DIR="$WORK" CHOOSER_ANSWER="$PRESETS/Pad"
unset MWUI_SCRIPT MWUI_OUT MWUI_STEP_TIMEOUT
APP_PID=

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
  [ -f "$WORK/chooser.pid" ] && kill "$(cat "$WORK/chooser.pid")" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- app log"; cat "$WORK/app.log" 2>/dev/null
  echo "--- results"; cat "$WORK/out/results.jsonl" 2>/dev/null
  exit 1
}

. "$(dirname "$0")/wait_for.sh"

cat > "$WORK/bin/zenity" <<'EOF'
#!/bin/sh
# Messages and questions are answered at once; a file selection does what chooser-mode says.
case " $* " in *" --file-selection "*) ;; *) exit 0 ;; esac
printf '%s\n' "$@" > "$CHOOSER_DIR/chooser.args"
echo $$ > "$CHOOSER_DIR/chooser.pid.new" && mv "$CHOOSER_DIR/chooser.pid.new" "$CHOOSER_DIR/chooser.pid"
case $(cat "$CHOOSER_DIR/chooser-mode") in
interfere)
  # COMPACT (the editor sits under the 24-pixel menu bar), then a drag up on the CUTOFF knob.
  xdotool mousemove 654 51 click 1 sleep 0.1 mousemove 124 184 mousedown 1 mousemove 124 160 \
    mousemove 124 130 mouseup 1
  sleep 0.5
  echo "$CHOOSER_ANSWER"
  ;;
*) exec sleep 60 ;;
esac
EOF
chmod +x "$WORK/bin/zenity"

# No audio server runs here, so the title may say that the program runs without audio.
MAIN_TITLE='^Tarragon( [(]no audio: .+[)])?$'

start_app() {
  rm -f "$WORK/chooser.pid"
  "$APP" > "$WORK/app.log" 2>&1 &
  APP_PID=$!
  wait_for 300 xdotool search --name "$MAIN_TITLE" || fail "the main window did not appear"
  sleep 0.5
}

window_geometry() {
  xdotool search --name "$MAIN_TITLE" getwindowgeometry | sed -n 's/.*Geometry: //p'
}

# The preset menu's lowest rows are "Save preset..." and "Load preset...": its bottom, found by its colour,
# goes to $bottom once the menu is on the screen.
preset_menu_shown() {
  import -window root "$WORK/menu.png"
  bottom=$(convert "$WORK/menu.png" -crop 1x676+125+0 txt:- | grep -i '#F8F8F6' | tail -1 | sed 's/^0,\([0-9]*\):.*/\1/')
  [ -n "$bottom" ]
}

chooser_gone() {
  [ -f "$WORK/chooser.pid" ] && ! kill -0 "$(cat "$WORK/chooser.pid")" 2>/dev/null
}

# 1. A user at the chooser, clicking in the editor behind it.
echo interfere > "$WORK/chooser-mode"
start_app
[ "$(window_geometry)" = "869x676" ] || fail "the editor does not open expanded: $(window_geometry)"
xdotool mousemove 230 42 click 1
wait_for 300 preset_menu_shown || fail "the preset menu did not open"
xdotool mousemove 180 $((bottom - 30)) click 1
wait_for 300 chooser_gone || fail "the chooser did not run to its end"
# The title may say that the program runs without audio.
main_window=$(xdotool search --name '^Tarragon( [(].+[)])?$' | head -1)
grep -qx -- "--attach=$main_window" "$WORK/chooser.args" || fail "the chooser is not attached to the main window: $(cat "$WORK/chooser.args")"
grep -qx -- "--title=Save preset" "$WORK/chooser.args" || fail "the chooser's title does not say what it is for: $(cat "$WORK/chooser.args")"
sleep 0.5
kill -0 "$APP_PID" 2>/dev/null || fail "the program died once the chooser answered"
[ "$(window_geometry)" = "869x676" ] || fail "COMPACT reached the editor while the chooser was open"
[ -f "$PRESETS/Pad.trpreset" ] || fail "the answer was not saved as Pad.trpreset"
[ ! -e "$PRESETS/Pad" ] || fail "a file was saved under the name as typed"
xdotool key ctrl+q
wait_for 300 sh -c "! kill -0 $APP_PID" || fail "still running after Ctrl+Q"
wait "$APP_PID" || fail "exit status $? after Ctrl+Q"
APP_PID=

# 2. The automation driver meets a chooser that never answers.
echo wait > "$WORK/chooser-mode"
printf 'click id:tr-preset-name\nmenu "Save preset..."\nmark after\nquit\n' > "$WORK/save.mwui"
# The step timeout also caps the menu step's wait for its menu (at most 2 s): 3 s leaves a busy machine
# the whole 2 s.
MWUI_SCRIPT="$WORK/save.mwui" MWUI_OUT="$WORK/out" MWUI_STEP_TIMEOUT=3 start_app
wait_for 300 sh -c "! kill -0 $APP_PID" || fail "the run stalled: still running 30 s later"
wait "$APP_PID" || fail "exit status $? after the run"
APP_PID=
results="$WORK/out/results.jsonl"
grep -q '"step":"menu \\"Save preset...\\"","ok":false,.*"detail":"a modal dialog stayed open; cancelled after the step timeout"' \
  "$results" || fail "the menu step did not fail at the step timeout"
grep -q '"step":"mark after","ok":true' "$results" || fail "the run did not go on after the chooser"
grep -q '"done":true,"passed":3,"failed":1,"skipped":0' "$results" || fail "wrong summary"
chooser_gone || fail "the chooser was not ended"

# 3. Ctrl+Q while the chooser is open.
echo wait > "$WORK/chooser-mode"
start_app
xdotool mousemove 230 42 click 1
wait_for 300 preset_menu_shown || fail "the preset menu did not open (Ctrl+Q)"
xdotool mousemove 180 $((bottom - 30)) click 1
wait_for 300 test -f "$WORK/chooser.pid" || fail "the chooser did not open"
kill -0 "$(cat "$WORK/chooser.pid")" 2>/dev/null || fail "the chooser is not running"
xdotool mousemove 400 300 key ctrl+q
wait_for 300 sh -c "! kill -0 $APP_PID" || fail "Ctrl+Q did not quit while the chooser was open"
wait "$APP_PID" || fail "exit status $? after Ctrl+Q with the chooser open"
APP_PID=
chooser_gone || fail "the chooser outlived the program"
echo "PASS"
