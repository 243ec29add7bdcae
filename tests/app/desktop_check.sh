#!/bin/sh
# The standalone program among other windows under a window manager: an X server of its own (run through
# tests/support/with_x_server.sh) with openbox (or the window manager named), and no audio server (the
# program runs without audio). As a user meets it:
# - keys go to the open menu or text field whenever the main window has the focus, wherever the pointer
#   is (over the menu bar, or off the window);
# - a click on a menu title shows the menu at once, without the pointer moving;
# - the window publishes its one size (min = max, following COMPACT and EXPAND), its class and process,
#   so a maximise request leaves it as it is;
# - About and Preferences belong to the main window (transient, modal dialogs), open centred over it and
#   stay above it, with the focus, after a click on it (also under a window manager that gives the focus to
#   the clicked window whatever dialog is modal for it: icewm).
# Every check runs and reports; the script fails when any did.
# Usage: with_x_server.sh 1600x1000x24 desktop_check.sh <path of Tarragon> [openbox|icewm]
set -u
APP=$1
WM=${2:-openbox}
. "$(dirname "$0")/check_common.sh"
APP_PID=
FAILURES=0
# No audio server runs here, so the title may say that the program runs without audio.
MAIN_TITLE='^Tarragon( [(]no audio: .+[)])?$'

bad() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}

# --- the desktop: the window manager says when it manages
case $WM in
openbox) openbox --sm-disable > "$WORK/wm.log" 2>&1 & ;;
*) "$WM" > "$WORK/wm.log" 2>&1 & ;;
esac
PIDS="$PIDS $!"
wait_for 300 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "$WM did not start"

# --- helpers
# "x y width height" of a window's inside, on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                          /^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print x, y, w, h}'
}
# The screen as a picture named $1.
shot() {
  import -window root "$WORK/$1.png"
}
# The colour "r,g,b" of picture $1 at (x, y) = ($2, $3).
pixel() {
  convert "$WORK/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# How many pixels of the area (x y width height) = ($3..$6) differ between pictures $1 and $2.
differing() {
  convert "$WORK/$1.png" -crop "${5}x${6}+${3}+${4}" +repage "$WORK/a.png"
  convert "$WORK/$2.png" -crop "${5}x${6}+${3}+${4}" +repage "$WORK/b.png"
  compare -metric AE -fuzz 3% "$WORK/a.png" "$WORK/b.png" null: 2>&1 | awk '{printf "%d", $1}'
}
# Moves the pointer to (x, y) inside the main window and rests there.
point() {
  xdotool mousemove $((MX + $1)) $((MY + $2))
  sleep 0.3
}
# Somewhere on the screen off the main window.
point_outside() {
  xdotool mousemove 5 5
  sleep 0.3
}
hex() {
  printf '0x%x' "$1"
}
visible_window() {
  xdotool search --onlyvisible --name "$1" | head -n 1
}
# The hints a window publishes, as "minWxminH maxWxmaxH".
size_hints() {
  xprop -id "$1" WM_NORMAL_HINTS | awk '/minimum size/ {min = $(NF-2) "x" $NF} /maximum size/ {max = $(NF-2) "x" $NF}
                                        END {print min, max}'
}
# Checks a dialog of title $1 (open) as the main window's: transient for it, a dialog, centred over it,
# and above it after a click on the main window (also by its pixels: $2 is a point of the dialog's
# background, colour $3).
check_dialog() {
  dialog=$(visible_window "^$1\$")
  [ -n "$dialog" ] || { bad "$1 did not open"; return; }
  xprop -id "$dialog" WM_TRANSIENT_FOR | grep -q "window id # $(hex "$MAIN")\$" ||
    bad "$1 is not transient for the main window: $(xprop -id "$dialog" WM_TRANSIENT_FOR)"
  xprop -id "$dialog" _NET_WM_WINDOW_TYPE | grep -q "= _NET_WM_WINDOW_TYPE_DIALOG" ||
    bad "$1 is not of the dialog type: $(xprop -id "$dialog" _NET_WM_WINDOW_TYPE)"
  set -- "$1" "$2" "$3" $(geometry "$dialog")
  dx=$(( ($4 + $6 / 2) - (MX + MW / 2) ))
  dy=$(( ($5 + $7 / 2) - (MY + MH / 2) ))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] ||
    bad "$1 is not centred over the main window: its centre is off by ($dx, $dy)"
  # A point of the main window's edges that the dialog does not cover (modal: the press changes nothing).
  for candidate in "15 300" "$((MW - 15)) 300" "15 $((MH - 15))" "$((MW - 15)) $((MH - 15))"; do
    cx=$((MX + ${candidate% *}))
    cy=$((MY + ${candidate#* }))
    if [ "$cx" -lt "$4" ] || [ "$cx" -ge $(($4 + $6)) ] || [ "$cy" -lt "$5" ] || [ "$cy" -ge $(($5 + $7)) ]; then
      break
    fi
  done
  xdotool mousemove "$cx" "$cy"
  sleep 0.3
  xdotool click 1
  sleep 0.5
  top=$(xprop -root _NET_CLIENT_LIST_STACKING | awk '{print $NF}')
  [ "$top" = "$(hex "$dialog")" ] || bad "$1 went below the main window after a click on it"
  xprop -root _NET_ACTIVE_WINDOW | grep -q "window id # $(hex "$dialog")\$" ||
    bad "$1 lost the focus to the blocked main window after a click on it"
  shot dialog_above
  colour=$(pixel dialog_above $(( $4 + ${2%,*} )) $(( $5 + ${2#*,} )))
  [ "$colour" = "$3" ] || bad "$1 is not shown above the main window after a click on it (saw $colour)"
}

# --- the program
"$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS="$PIDS $APP_PID"
wait_for 300 xdotool search --onlyvisible --name "$MAIN_TITLE" || fail "the main window did not appear"
MAIN=$(visible_window "$MAIN_TITLE")
wait_for 300 sh -c "xprop -root _NET_ACTIVE_WINDOW | grep -q '$(hex "$MAIN")\$'" || fail "the main window did not get the focus"
sleep 1
read -r MX MY MW MH <<EOF
$(geometry "$MAIN")
EOF

# --- what the window tells the window manager, and a maximise request
[ "$(size_hints "$MAIN")" = "${MW}x${MH} ${MW}x${MH}" ] ||
  bad "the size hints are not the window's size ${MW}x${MH}: '$(size_hints "$MAIN")'"
xprop -id "$MAIN" WM_CLASS | grep -q '= "tarragon", "Tarragon"$' || bad "WM_CLASS: $(xprop -id "$MAIN" WM_CLASS)"
xprop -id "$MAIN" _NET_WM_PID | grep -q "= $APP_PID\$" || bad "_NET_WM_PID: $(xprop -id "$MAIN" _NET_WM_PID)"
# openbox and icewm maximise on a double click on the title bar.
xdotool mousemove $((MX + MW / 2)) $((MY - 8)) click --repeat 2 --delay 100 1
sleep 0.8
set -- $(geometry "$MAIN")
[ "$3x$4" = "${MW}x${MH}" ] || bad "a maximise request made the window $3x$4 instead of ${MW}x${MH}"
# The window manager may have moved it while maximising: where the window is now counts from here.
read -r MX MY MW MH <<EOF
$(geometry "$MAIN")
EOF

# --- a click on File shows its menu with no pointer motion; Escape closes it with the pointer on the bar
menu_shown() {
  shot menu
  [ "$(differing before_menu menu $((MX + 8)) $((MY + 28)) 100 50)" -gt 500 ]
}
menu_gone() {
  shot after_escape
  [ "$(differing before_menu after_escape $((MX + 8)) $((MY + 28)) 100 50)" -lt 50 ]
}
point 31 12
shot before_menu
xdotool click 1
wait_for 300 menu_shown || bad "a click on File showed no menu until the pointer moved"
xdotool key Escape
wait_for 300 menu_gone || bad "Escape with the pointer over the menu bar did not close the menu"

# --- arrows and Return in a menu with the pointer off the window: File > Preferences...
point 31 12
xdotool click 1
sleep 0.3
point_outside
xdotool key Down
sleep 0.2
xdotool key Return
if wait_for 300 xdotool search --onlyvisible --name '^Preferences$'; then
  check_dialog Preferences 5,5 244,244,240
else
  bad "Down and Return with the pointer off the window did not choose Preferences..."
  xdotool key Escape
  sleep 0.3
  # Opened by the pointer instead, for the checks of the dialog.
  point 31 12
  xdotool click 1
  sleep 0.3
  point 40 38
  xdotool click 1
  wait_for 300 xdotool search --onlyvisible --name '^Preferences$'
  check_dialog Preferences 5,5 244,244,240
fi
# Cancel (the dialog's last button, at its bottom right).
prefs=$(visible_window '^Preferences$')
if [ -n "$prefs" ]; then
  set -- $(geometry "$prefs")
  xdotool mousemove $(($1 + 416)) $(($2 + 434)) click 1
  wait_for 300 sh -c "! xdotool search --onlyvisible --name '^Preferences\$'" || bad "Cancel did not close Preferences"
fi

# --- Help > About by the keys with the pointer on the menu bar
point 85 12
xdotool click 1
sleep 0.3
xdotool key Down
sleep 0.2
xdotool key Return
if wait_for 300 xdotool search --onlyvisible --name '^About$'; then
  check_dialog About 5,5 244,244,240
  about=$(visible_window '^About$')
  set -- $(geometry "$about")
  xdotool mousemove $(($1 + 235)) $(($2 + 126)) click 1
  wait_for 300 sh -c "! xdotool search --onlyvisible --name '^About\$'" || bad "OK did not close About"
else
  bad "Down and Return with the pointer over the menu bar did not choose About"
  xdotool key Escape
fi

# --- a knob's "Enter value..." field typed into with the pointer off the window: the preset bar then
# says the settings are no longer the preset's. The field opens above the knob, white.
point 125 204
point_outside
shot before_entry
point 125 204
xdotool click 3
sleep 0.3
point_outside
field_open() {
  shot entry
  [ "$(pixel entry $((MX + 70)) $((MY + 118)))" = "255,255,255" ]
}
value_taken() {
  shot entered
  [ "$(differing before_entry entered $((MX + 120)) $((MY + 45)) 220 18)" -gt 50 ]
}
xdotool key Down Return
wait_for 300 field_open || bad "Down and Return with the pointer off the window did not open the Enter value field"
xdotool key ctrl+a type 20
xdotool key Return
wait_for 300 value_taken || bad "the value typed with the pointer off the window did not reach the field"

# --- COMPACT and EXPAND: the window and its hints follow the editor. The compact editor's EXPAND sits
# in its perform panel, which PERFORM opens.
for step in "COMPACT 654 51 460" "PERFORM 416 42 460" "EXPAND 200 95 869"; do
  set -- $step
  point "$2" "$3"
  xdotool click 1
  if [ "$1" = PERFORM ]; then
    sleep 0.3
    continue
  fi
  wait_for 300 sh -c "xwininfo -id $MAIN | grep -q '^  Width: $4\$'" || bad "$1 did not make the window $4 wide"
  set -- "$1" "$2" "$3" "$4" $(geometry "$MAIN")
  [ "$(size_hints "$MAIN")" = "$7x$8 $7x$8" ] || bad "after $1 the size hints are '$(size_hints "$MAIN")', not $7x$8"
done

# --- Ctrl+Q with the pointer off the window
point_outside
xdotool key ctrl+q
expect_clean_exit "$APP_PID" "Ctrl+Q"

if [ "$FAILURES" -gt 0 ]; then
  echo "--- app log"
  cat "$WORK/app.log"
  exit 1
fi
echo "PASS"
