# Sourced by the checks and benchmarks that run a JACK server (or a program that looks for one): the
# server's name comes from a small fixed pool. JACK keeps a machine-wide registry of 8 servers; a server
# that is killed (a test's timeout, a crash, Ctrl+C twice) leaves its entry behind, and only a later server
# of the same name takes it back. With names of their own each run would use up an entry for good; with
# the pool the next run reclaims it, and the checks never hold more than the pool's size.
JACK_SERVER_POOL="tarragon-1 tarragon-2 tarragon-3 tarragon-4"
JACK_SERVER_LOCKS="${TMPDIR:-/tmp}/tarragon-jack-servers-$(id -u)"

# Exports JACK_DEFAULT_SERVER as a name of the pool that no other run holds, and holds it (a lock on
# descriptor 7, which the processes started from here inherit: the name stays taken while any of them,
# a server among them, still runs). Waits up to 30 s for a name to come free; fails saying why.
claim_jack_server_name() {
  mkdir -p "$JACK_SERVER_LOCKS" || return 1
  claim_until=$(($(date +%s) + 30))
  while :; do
    for name in $JACK_SERVER_POOL; do
      exec 7> "$JACK_SERVER_LOCKS/$name.lock"
      if flock -n 7; then
        JACK_DEFAULT_SERVER=$name
        export JACK_DEFAULT_SERVER
        return 0
      fi
      exec 7>&-
    done
    if [ "$(date +%s)" -ge "$claim_until" ]; then
      echo "every JACK server name of the pool ($JACK_SERVER_POOL) stayed taken by other runs for 30 s" \
        "(their locks are in $JACK_SERVER_LOCKS)"
      return 1
    fi
    sleep 0.1
  done
}

# Says why jackd did not start, from its log ($1), and what to do when the cause is the full registry.
jackd_start_failure() {
  if grep -q "Too many servers already active" "$1" 2> /dev/null; then
    taken=$(grep -ao 'jack-[0-9]*:[^:]*:' /dev/shm/jack-shm-registry 2> /dev/null | cut -d: -f2 | sort -u |
      tr '\n' ' ')
    echo "jackd did not start: JACK's machine-wide registry of 8 servers is full (\"Too many servers" \
      "already active\"). Servers that were killed keep their entries until a server of the same name" \
      "starts again; the entries are held by: ${taken:-(unreadable)}. If those servers no longer run," \
      "end every JACK server (pgrep -a jackd lists them) and remove /dev/shm/jack-shm-registry: JACK makes" \
      "a new one at its next start."
  else
    echo "jackd did not start (its log follows)"
  fi
}
