# Sourced by the program's checks: waits up to $1 tenths of a second for the command after it to succeed,
# trying it every tenth of a second. The bound is time, not tries: on a busy machine one try of a slow
# command (a screen capture) can take seconds.
wait_for() {
  wait_for_until=$(($(date +%s) + ($1 + 9) / 10))
  shift
  while ! "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -ge "$wait_for_until" ] && return 1
    sleep 0.1
  done
}
