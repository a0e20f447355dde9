#!/usr/bin/env bash
# wrk with 1,000 keep-alive connections for small responses through the relay on the gateway
# route, against tinyproxy in its place (same upstream proxy and origin, all on 127.0.0.1),
# alternating over several rounds. Also prints both programs' peak memory; ours may use at
# most four times tinyproxy's.
set -euo pipefail
CONNECTIONS=${RELAY_LOAD_CONNECTIONS:-1000}
SECONDS_EACH=${RELAY_LOAD_SECONDS:-5}
ROUNDS=${RELAY_LOAD_ROUNDS:-3}
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/relay-peers.sh"

# Every connection costs the relay (and tinyproxy, and the upstream fixture) two descriptors.
# Without them the benchmark says so and lets the others run.
needed=$((CONNECTIONS * 2 + 64))
ulimit -n "$(ulimit -Hn)"
if [ "$(ulimit -n)" != unlimited ] && [ "$(ulimit -n)" -lt "$needed" ]; then
  echo "relay-load: skipped, needs $needed descriptors a process and ulimit -Hn allows $(ulimit -n)"
  exit 0
fi

start origin "$support/fixture_origin"
start upstream "$support/fixture_upstream"
start relay "$relay_bin" --gateway "127.0.0.1:$upstream"
start_tinyproxy "$upstream" $((CONNECTIONS + 24))

: >"$work/ours" ; : >"$work/peer"
for _ in $(seq "$ROUNDS"); do
  rps "$relay" "$CONNECTIONS" "$SECONDS_EACH" >>"$work/ours"
  rps "$peer" "$CONNECTIONS" "$SECONDS_EACH" >>"$work/peer"
done
ours=$(median <"$work/ours"); peerv=$(median <"$work/peer")

# Socket errors and non-2xx replies of the last round; wrk counts a connection the proxy
# closed after its reply as a read error.
problems() {
  local found
  found=$(grep -E 'Socket errors|Non-2xx' "$work/wrk-$1.out" | tr -s ' ' | paste -sd';' || true)
  echo "${found:- none}"
}
echo "relay-load problems, ours: $(problems "$relay")"
echo "relay-load problems, tinyproxy: $(problems "$peer")"

peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
ours_rss=$(peak_kib "$relay_pid"); peer_rss=$(peak_kib "$peer_pid")
echo "relay-load peak RSS: ours $ours_rss KiB, tinyproxy $peer_rss KiB (ours may be at most 4 times it)"
# R >= 1 while ours stays within four times tinyproxy's.
memory=$(ratio "$((peer_rss * 4))" "$ours_rss")
echo "relay-load-memory: ratio $memory (goal 1.0) ours $((ours_rss / 1024)) peer $((peer_rss / 1024)) MiB"
echo "relay-load: ratio $(ratio "$ours" "$peerv") (goal 1.0) ours $ours peer $peerv req/s"
