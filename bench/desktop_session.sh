# Shared by the standalone's benchmarks (sourced, not run): a private work folder with settings and runtime
# folders, an X server of its own and a JACK dummy server of its own (none when jackd is missing). The
# including script sets SCREEN (<width>x<height>x<depth>), may set APP_PID; everything started is ended on
# exit.

# The benchmark runs itself again under an X server of its own, through the helper the tests use.
if [ -z "${TARRAGON_BENCH_X_SERVER:-}" ]; then
  export TARRAGON_BENCH_X_SERVER=1
  exec "$(dirname "$0")/../tests/support/with_x_server.sh" "$SCREEN" sh "$0" "$@"
fi

WORK=$(mktemp -d)
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
JACKD_PID= APP_PID=

cleanup() {
  for pid in $APP_PID $JACKD_PID; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/../tests/app/wait_for.sh"
. "$(dirname "$0")/../tests/support/jack_server_pool.sh"
claim_jack_server_name || exit 1

audio="none"
if command -v jackd > /dev/null; then
  jackd --no-realtime -d dummy -r 48000 -p 256 > "$WORK/jackd.log" 2>&1 &
  JACKD_PID=$!
  if jack_wait -w -t 10 > /dev/null 2>&1; then
    audio="JACK dummy 48 kHz, 256 frames"
  else
    jackd_start_failure "$WORK/jackd.log" >&2
  fi
fi
