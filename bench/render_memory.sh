#!/bin/sh
# Memory of the offline renderer against the length of its input: renders stereo 44.1 kHz noise of each
# length given and prints the renderer's peak resident memory (and page faults, and wall time) for each.
# Needs sox. Usage: bench/render_memory.sh <path of tarragon-render> [minutes ..., default 1 10]
# See bench/README.md.
set -eu
RENDER=$1
shift
[ $# -gt 0 ] || set -- 1 10
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

printf '%-8s %-14s %-14s %-10s\n' minutes "max RSS (KiB)" "minor faults" "wall (s)"
for minutes in "$@"; do
  sox -n -r 44100 -c 2 -b 24 "$WORK/in.wav" synth "$((minutes * 60))" pinknoise vol 0.3
  /usr/bin/time -f '%M %R %e' -o "$WORK/time.txt" "$RENDER" "$WORK/in.wav" "$WORK/out.wav" FLAVOR=ACID CUTOFF=800 \
    --note 1:60:100:2
  read -r rss faults wall < "$WORK/time.txt"
  printf '%-8s %-14s %-14s %-10s\n' "$minutes" "$rss" "$faults" "$wall"
  rm -f "$WORK/in.wav" "$WORK/out.wav"
done
