#!/usr/bin/env bash
# Time to first byte of small requests through the relay (direct route) against straight to
# the origin, taken in turns by one client over real sockets. Each request opens its own
# connection and is timed from the connect, as a browser's first request to a site is; the
# same over kept connections follows for information. Several rounds; the middle one of each
# figure counts. Microseconds.
set -euo pipefail
COUNT=${RELAY_LATENCY_REQUESTS:-1000}
ROUNDS=${RELAY_LATENCY_ROUNDS:-5}
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/relay-peers.sh"
probe=$(find "$BUILD_DIR" -name latency_probe -type f -perm -u+x | head -1)

start origin "$support/fixture_origin"
start relay "$relay_bin"

# Each probe prints "direct MEDIAN P99" and "relay MEDIAN P99".
: >"$work/kept" ; : >"$work/fresh"
for _ in $(seq "$ROUNDS"); do
  "$probe" "$origin" "$relay" "$COUNT" --keep-alive >>"$work/kept"
  "$probe" "$origin" "$relay" "$COUNT" >>"$work/fresh"
done
figure() { awk -v side="$1" -v column="$2" '$1 == side { print $column }' "$3" | median; }
for run in kept fresh; do
  for side in direct relay; do
    echo "relay-latency $run connections, $side: median $(figure "$side" 2 "$work/$run") p99 $(figure "$side" 3 "$work/$run") us"
  done
done
direct=$(figure direct 2 "$work/fresh"); relay=$(figure relay 2 "$work/fresh")
echo "relay-latency: ratio $(ratio "$direct" "$relay") (goal 0.67) ours $relay peer $direct us"
