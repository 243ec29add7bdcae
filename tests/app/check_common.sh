# Shared by the standalone program's checks (sourced, not run): a private work folder, settings and
# runtime folders inside it, a JACK server name from the pool that no other run holds, and the helpers
# below. The including script sets APP and may add process ids to PIDS; everything listed there is ended
# on exit, the latest first. JACK's own tools run under `timeout`: jack_lsp has been seen to hang for good
# in its client close while the program's client came and went.
WORK=$(mktemp -d)
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
PIDS=

cleanup() {
  latestFirst=
  for pid in $PIDS; do
    latestFirst="$pid $latestFirst"
  done
  for pid in $latestFirst; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if [ -n "${JACKD_KILLED:-}" ]; then
    # A killed server leaves its entry in JACK's machine-wide registry (8 places); a server of the same
    # name takes it back and frees it when it ends normally.
    jackd --no-realtime -d dummy -r 48000 -p 256 > /dev/null 2>&1 &
    reclaim=$!
    jack_wait -w -t 5 > /dev/null 2>&1
    kill "$reclaim" 2>/dev/null && wait "$reclaim" 2>/dev/null
    rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_*
  fi
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- app log"; cat "$WORK/app.log" 2>/dev/null
  echo "--- jackd log"; cat "$WORK/jackd.log" 2>/dev/null
  exit 1
}

. "$(dirname "$0")/wait_for.sh"
. "$(dirname "$0")/../support/jack_server_pool.sh"
claim_jack_server_name || fail "no JACK server name"

# Waits for process $1 to exit by itself within 30 s and checks that its status was 0 ($2 names the cause).
expect_clean_exit() {
  wait_for 300 sh -c "! kill -0 $1" || fail "still running 30 s after $2"
  wait "$1"
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after $2"
}

start_jackd() {
  jackd --no-realtime -d dummy -r 48000 -p 256 > "$WORK/jackd.log" 2>&1 &
  JACKD_PID=$!
  PIDS="$PIDS $JACKD_PID"
  jack_wait -w -t 10 > /dev/null 2>&1 || fail "$(jackd_start_failure "$WORK/jackd.log")"
}

# Waits until the program's audio runs: every port of its audio client connected ($1 names the moment).
# The ports appear as soon as the client opens, while the program is still activating it and connecting
# them; a check that stops the server or looks at the connections before then races the program's start.
wait_audio_running() {
  wait_for 300 sh -c 'timeout 5 jack_lsp -c | awk "
    /^Tarragon:/ { ports++; open = 1; next }
    /^ / { if (open) connected++; open = 0; next }
    { open = 0 }
    END { exit !(ports >= 2 && connected == ports) }"' || fail "the audio ports were not connected ($1)"
}
