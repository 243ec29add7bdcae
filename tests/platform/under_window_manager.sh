#!/bin/sh
# Runs a command on the current display (DISPLAY, from with_x_server.sh) with a window manager managing it:
#   under_window_manager.sh <window manager> <command> [arguments...]
# The window manager starts first and the command runs once the manager announces itself on the root
# (_NET_SUPPORTING_WM_CHECK); the command's exit status is the script's.
wm=$1
shift
"$wm" > /dev/null 2>&1 &
wm_pid=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; do
  i=$((i + 1))
  if [ $i -gt 100 ]; then
    echo "$wm did not start" >&2
    kill "$wm_pid" 2> /dev/null
    exit 1
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$wm_pid" 2> /dev/null
wait "$wm_pid" 2> /dev/null
exit $status
