#!/usr/bin/env bash
# The relay on the gateway route against tinyproxy in its place (same upstream proxy and
# origin, all on 127.0.0.1): a 1 GiB download (also against no relay at all) and wrk with
# 64 keep-alive connections for small responses. Prints three result lines.
set -euo pipefail
SIZE=${RELAY_BENCH_BYTES:-1073741824}
ROUNDS=${RELAY_BENCH_ROUNDS:-3}
WRK_SECONDS=${RELAY_BENCH_WRK_SECONDS:-3}
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/relay-peers.sh"

start origin "$support/fixture_origin"
start upstream "$support/fixture_upstream"
start relay "$relay_bin" --gateway "127.0.0.1:$upstream"
start_tinyproxy "$upstream" 256

url="http://127.0.0.1:$origin"
# Bytes per second of one download through the given proxy port.
download() {
  curl -s -o /dev/null --max-time 120 -x "http://127.0.0.1:$1" -w '%{speed_download}' "$url/bytes/$SIZE"
}

: >"$work/ours" ; : >"$work/peer" ; : >"$work/none"
for _ in $(seq "$ROUNDS"); do
  download "$upstream" >>"$work/none"; echo >>"$work/none"
  download "$relay" >>"$work/ours"; echo >>"$work/ours"
  download "$peer" >>"$work/peer"; echo >>"$work/peer"
done
ours=$(median <"$work/ours"); peerv=$(median <"$work/peer"); none=$(median <"$work/none")
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
echo "relay-download: ratio $(ratio "$ours" "$peerv") (goal 1.0) ours $(mb "$ours") peer $(mb "$peerv") MiB/s"
echo "relay-download-vs-no-relay: ratio $(ratio "$ours" "$none") (goal 0.5) ours $(mb "$ours") peer $(mb "$none") MiB/s"

: >"$work/wrk-ours" ; : >"$work/wrk-peer"
for _ in 1 2; do
  rps "$relay" 64 "$WRK_SECONDS" >>"$work/wrk-ours"
  rps "$peer" 64 "$WRK_SECONDS" >>"$work/wrk-peer"
done
ours=$(median <"$work/wrk-ours"); peerv=$(median <"$work/wrk-peer")
echo "relay-wrk: ratio $(ratio "$ours" "$peerv") (goal 1.0) ours $ours peer $peerv req/s"
