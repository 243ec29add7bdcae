#!/bin/sh
# The helper that gives a command an X server of its own (with_x_server.sh, or any command used the same
# way: <helper> <screen> <command...>):
# - commands started at the same moment each get a server of their own, which lets them in;
# - the server has the screen asked for;
# - the command's exit status is the helper's;
# - the server ends with the command, and when the helper is stopped.
# Usage: x_server_check.sh <helper>
set -u
HELPER=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
bad() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}
. "$(dirname "$0")/../app/wait_for.sh"

# What a command sees of its server, as "<display> <server pid> <dimensions>"; fails when it cannot
# connect. The server is the Xvfb reading the cookie beside the command's (XAUTHORITY).
cat > "$WORK/report.sh" <<'EOF'
#!/bin/sh
dimensions=$(xdpyinfo | awk '/dimensions:/ {print $2}') || exit 1
[ -n "$dimensions" ] || exit 1
server=$(pgrep -f "^Xvfb .* $(dirname "$XAUTHORITY")/") || exit 1
echo "$DISPLAY $server $dimensions"
EOF
chmod +x "$WORK/report.sh"

# --- eight at once: each connects to a server of its own, of the size asked for. The starts wait for
# a lock held here and all go the moment it is let go.
STARTS=8
exec 8> "$WORK/go"
flock -x 8
i=0
while [ "$i" -lt "$STARTS" ]; do
  flock -s "$WORK/go" "$HELPER" 320x240x24 "$WORK/report.sh" > "$WORK/out.$i" 2> "$WORK/error.$i" 8>&- &
  eval "pid_$i=\$!"
  i=$((i + 1))
done
waiting() {
  [ "$(pgrep -c -f "^flock -s $WORK/go")" -eq "$STARTS" ]
}
wait_for 300 waiting || bad "the starts did not all wait for the go"
exec 8>&-
i=0
while [ "$i" -lt "$STARTS" ]; do
  eval "wait \$pid_$i" || bad "start $i of $STARTS at once failed: $(cat "$WORK/out.$i" "$WORK/error.$i")"
  i=$((i + 1))
done
cat "$WORK"/out.* > "$WORK/reports"
[ "$(awk '{print $1}' "$WORK/reports" | sort -u | wc -l)" -eq "$STARTS" ] ||
  bad "$STARTS starts at once did not get $STARTS displays of their own: $(tr '\n' ' ' < "$WORK/reports")"
awk '$3 != "320x240" {exit 1}' "$WORK/reports" || bad "a server's screen is not the 320x240 asked for"
for server in $(awk '{print $2}' "$WORK/reports"); do
  kill -0 "$server" 2> /dev/null && bad "server $server still runs after its command ended"
done

# --- exit statuses pass through
for status in 0 1 7; do
  "$HELPER" 320x240x24 sh -c "exit $status" 2> /dev/null
  seen=$?
  [ "$seen" -eq "$status" ] || bad "a command's exit status $status came out as $seen"
done

# --- a stopped helper ends its server and its command
"$HELPER" 320x240x24 sh -c "\"$WORK/report.sh\" > \"$WORK/stopped\" && exec sleep 60" &
helper=$!
wait_for 300 test -s "$WORK/stopped" || bad "the command to stop did not report its server"
kill -TERM "$helper"
wait "$helper"
status=$?
[ "$status" -eq 143 ] || bad "the stopped helper's exit status is $status, not 143"
read -r display server dimensions < "$WORK/stopped"
kill -0 "$server" 2> /dev/null && bad "server $server of $display still runs after its helper was stopped"
pgrep -f "^sleep 60$" -P "$helper" > /dev/null && bad "the stopped helper's command still runs"

[ "$FAILURES" -eq 0 ] || exit 1
echo "PASS"
