# Shared by the standalone's benchmarks (sourced, not run): a private work folder with settings and runtime
# folders, an Xvfb of its own and a JACK dummy server of its own (none when jackd is missing). The including
# script sets SESSION_NAME and SCREEN, may set APP_PID; everything started is ended on exit.
WORK=$(mktemp -d)
export JACK_DEFAULT_SERVER="tarragon-$SESSION_NAME-$$"
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
XVFB_PID= JACKD_PID= APP_PID=

cleanup() {
  for pid in $APP_PID $JACKD_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/../tests/app/wait_for.sh"

display=:$((90 + $$ % 400))
Xvfb "$display" -screen 0 "$SCREEN" -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=$display
wait_for 50 xdpyinfo || { echo "Xvfb did not start"; exit 1; }

audio="none"
if command -v jackd > /dev/null; then
  jackd --no-realtime -d dummy -r 48000 -p 256 > "$WORK/jackd.log" 2>&1 &
  JACKD_PID=$!
  jack_wait -w -t 10 > /dev/null 2>&1 && audio="JACK dummy 48 kHz, 256 frames"
fi
