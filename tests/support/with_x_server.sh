#!/bin/sh
# Runs a command under an X server of its own: Xvfb picks a free display itself and says which
# (-displayfd), so commands started at the same moment never pick the same one, and only clients holding
# the fresh cookie made here may connect. The command gets DISPLAY and XAUTHORITY; its exit status is the
# script's; the server ends with the command, and also when the script is stopped (TERM, INT, HUP).
#   with_x_server.sh <width>x<height>x<depth> <command> [arguments...]
set -u
if [ $# -lt 2 ]; then
  echo "usage: with_x_server.sh <width>x<height>x<depth> <command> [arguments...]" >&2
  exit 2
fi
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/x-server.XXXXXX") || exit 1
server_pid=
command_pid=

end_all() {
  [ -n "$command_pid" ] && kill "$command_pid" 2> /dev/null && wait "$command_pid" 2> /dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2> /dev/null && wait "$server_pid" 2> /dev/null
  rm -rf "$dir"
}
trap end_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# -noreset: by default an X server resets when its last client leaves and refuses connections meanwhile,
# so a check whose connections come and go (one suite's closing before the next one's opens, a one-off
# xprop before the program connects) would now and then find no server.
# The server reads every cookie of its file whatever display it names; the clients' file names the
# display, which is known only once the server runs.
cookie=$(mcookie)
: > "$dir/server-auth"
: > "$dir/auth"
xauth -q -f "$dir/server-auth" add :0 . "$cookie" || exit 1
Xvfb -displayfd 9 -auth "$dir/server-auth" -screen 0 "$screen" -nolisten tcp -noreset \
  9> "$dir/display" > "$dir/xvfb.log" 2>&1 &
server_pid=$!

# The number arrives with its newline once the server accepts connections; a server that gave up says
# why in its log. Bounded by time, as the server may start slowly on a busy machine.
until_time=$(($(date +%s) + 30))
until [ "$(wc -l < "$dir/display")" -ge 1 ]; do
  if ! kill -0 "$server_pid" 2> /dev/null || [ "$(date +%s)" -ge "$until_time" ]; then
    echo "with_x_server.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(cat "$dir/display")
XAUTHORITY="$dir/auth"
export DISPLAY XAUTHORITY
xauth -q add "$DISPLAY" . "$cookie" || exit 1

# In the background so that a stop signal reaches the traps at once; stdin stays the command's.
"$@" 0<&0 &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=
exit "$status"
