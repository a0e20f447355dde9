#!/usr/bin/env bash
# Time to first byte of small requests through the relay (direct route) against straight to
# the origin, taken in turns by one client over real sockets. Each request opens its own
# connection and is timed from the connect, as a browser's first request to a site is; the
# same figures over kept connections follow for information. Microseconds.
set -euo pipefail
COUNT=${RELAY_LATENCY_REQUESTS:-2000}
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/background.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/relay-peers.sh"
probe=$(find "$BUILD_DIR" -name latency_probe -type f -perm -u+x | head -1)

start origin "$support/fixture_origin"
start relay "$relay_bin"

# Prints "direct MEDIAN P99" and "relay MEDIAN P99".
"$probe" "$origin" "$relay" "$COUNT" --keep-alive >"$work/kept"
"$probe" "$origin" "$relay" "$COUNT" >"$work/fresh"
field() { awk -v side="$1" -v column="$2" '$1 == side { print $column }' "$3"; }
for run in kept fresh; do
  for side in direct relay; do
    echo "relay-latency $run connections, $side: median $(field "$side" 2 "$work/$run") p99 $(field "$side" 3 "$work/$run") us"
  done
done
direct=$(field direct 2 "$work/fresh"); relay=$(field relay 2 "$work/fresh")
echo "relay-latency: ratio $(ratio "$direct" "$relay") (goal 0.67) ours $relay peer $direct us"
