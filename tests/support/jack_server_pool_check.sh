#!/bin/sh
# The JACK server names of the checks and benchmarks (jack_server_pool.sh, or a stand-in sourced the same
# way), against JACK's machine-wide registry of 8 servers:
# - runs whose servers are killed one after the other (a test's timeout) leave no run after them unable
#   to start a server: each name's next server takes back the entry its killed one left;
# - two runs at once get different names;
# - when the registry is full of other names' entries, the failure says why and what to do.
# Servers are killed here on purpose, so this runs with a /dev/shm of its own (JACK keeps its registry
# there): the machine's registry is never touched. Skipped (77) where no private mount can be made.
# Usage: jack_server_pool_check.sh <pool script>
set -u
POOL=$1
if [ "${2:-}" != --private-shm ]; then
  unshare --map-root-user --mount true 2> /dev/null || { echo "SKIP: no private mount namespace"; exit 77; }
  exec unshare --map-root-user --mount sh -c 'mount -t tmpfs tmpfs /dev/shm && exec "$@"' sh \
    "$0" "$POOL" --private-shm
fi
WORK=$(mktemp -d)
# Every server started, also in the subshells, is listed in $WORK/servers and ended on exit.
trap 'for pid in $(cat "$WORK/servers" 2> /dev/null); do kill -KILL "$pid" 2> /dev/null; done; rm -rf "$WORK"' EXIT
FAILURES=0
bad() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}
. "$POOL"

# Starts a server of the name claimed ($JACK_DEFAULT_SERVER) and waits until it runs; its log is $1.
start_server() {
  jackd --no-realtime -d dummy -r 48000 -p 256 > "$1" 2>&1 &
  SERVER_PID=$!
  echo "$SERVER_PID" >> "$WORK/servers"
  timeout 15 jack_wait -w -t 10 > /dev/null 2>&1
}

# --- the registry full of other names' entries: the failure says why and what to do, and what it says
# to do (with no server left running) lets the next server start
for other in 1 2 3 4 5 6 7 8; do
  JACK_DEFAULT_SERVER=other-$other start_server "$WORK/other.log" || bad "other server $other did not start"
  kill -KILL "$SERVER_PID"
  wait "$SERVER_PID" 2> /dev/null
done
(
  claim_jack_server_name || exit 1
  start_server "$WORK/full.log" && exit 2
  jackd_start_failure "$WORK/full.log"
) > "$WORK/full.txt" 2>&1
case $(cat "$WORK/full.txt") in
  *registry*"Too many servers already active"*other-1*other-8*"remove /dev/shm/jack-shm-registry"*) ;;
  *) bad "a full registry's failure does not say why and what to do: $(cat "$WORK/full.txt")" ;;
esac
rm /dev/shm/jack-shm-registry
(
  claim_jack_server_name || exit 1
  start_server "$WORK/after.log"
) || bad "no server started after the registry was removed: $(tail -n 3 "$WORK/after.log")"
for pid in $(cat "$WORK/servers"); do
  kill -KILL "$pid" 2> /dev/null
done
rm -f /dev/shm/jack-shm-registry

# --- twelve runs in a row, each killed with its server still running: every one can start its server
run=1
while [ "$run" -le 12 ]; do
  (
    claim_jack_server_name || exit 1
    start_server "$WORK/run.log" || exit 2
    kill -KILL "$SERVER_PID"
    wait "$SERVER_PID" || :
  ) > "$WORK/claim.log" 2>&1
  status=$?
  if [ "$status" -ne 0 ]; then
    bad "run $run after $((run - 1)) killed runs: $([ "$status" -eq 1 ] && cat "$WORK/claim.log" ||
      head -n 2 "$WORK/run.log")"
    break
  fi
  run=$((run + 1))
done

# --- two runs at once: the second does not get the name the first holds
(
  claim_jack_server_name && echo "$JACK_DEFAULT_SERVER" > "$WORK/first"
  . "$(dirname "$0")/../app/wait_for.sh"
  wait_for 300 test -e "$WORK/second"
) &
holder=$!
. "$(dirname "$0")/../app/wait_for.sh"
wait_for 300 test -s "$WORK/first" || bad "the first run claimed no name"
(claim_jack_server_name && echo "$JACK_DEFAULT_SERVER" > "$WORK/second")
[ "$(cat "$WORK/first")" != "$(cat "$WORK/second" 2> /dev/null)" ] ||
  bad "two runs at once both got $(cat "$WORK/first")"
touch "$WORK/second"
wait "$holder"

[ "$FAILURES" -eq 0 ] || exit 1
echo "PASS"
