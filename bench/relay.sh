#!/usr/bin/env bash
# The relay on the gateway route against tinyproxy in its place (same upstream proxy and
# origin, all on 127.0.0.1): a 1 GiB download (also against no relay at all) and wrk with
# 64 keep-alive connections for small responses. Prints three result lines.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
SIZE=${RELAY_BENCH_BYTES:-1073741824}
ROUNDS=${RELAY_BENCH_ROUNDS:-3}
WRK_SECONDS=${RELAY_BENCH_WRK_SECONDS:-3}
bin=$(find "$BUILD_DIR" -name relay_demo -type f -perm -u+x | head -1)
support=$(dirname "$(find "$BUILD_DIR" -name fixture_origin -type f -perm -u+x | head -1)")
tinyproxy=$(command -v tinyproxy || echo /usr/sbin/tinyproxy)
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/background.sh"

# Starts a program that prints "... listening on 127.0.0.1:PORT"; its port goes to $name.
start() {
  local name=$1; shift
  "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    if grep -q 'listening on' "$work/$name.out"; then
      printf -v "$name" '%s' "$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/$name.out")"
      return
    fi
    sleep 0.05
  done
  echo "relay bench: $name did not start" >&2; cat "$work/$name.out" >&2; exit 1
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start origin "$support/fixture_origin"
start upstream "$support/fixture_upstream"
start relay "$bin" --gateway "127.0.0.1:$upstream"
peer=$(free_port)
cat >"$work/tinyproxy.conf" <<CONF
Port $peer
Listen 127.0.0.1
Allow 127.0.0.1
LogFile "$work/tinyproxy.log"
LogLevel Critical
MaxClients 256
Timeout 60
DisableViaHeader Yes
Upstream http 127.0.0.1:$upstream
CONF
"$tinyproxy" -d -c "$work/tinyproxy.conf" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$peer") 2>/dev/null && break
  sleep 0.05
done

url="http://127.0.0.1:$origin"
# Bytes per second of one download through the given proxy port.
download() {
  curl -s -o /dev/null --max-time 120 -x "http://127.0.0.1:$1" -w '%{speed_download}' "$url/bytes/$SIZE"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/ours" ; : >"$work/peer" ; : >"$work/none"
for _ in $(seq "$ROUNDS"); do
  download "$upstream" >>"$work/none"; echo >>"$work/none"
  download "$relay" >>"$work/ours"; echo >>"$work/ours"
  download "$peer" >>"$work/peer"; echo >>"$work/peer"
done
ours=$(median <"$work/ours"); peerv=$(median <"$work/peer"); none=$(median <"$work/none")
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "relay-download: ratio $(ratio "$ours" "$peerv") (goal 1.0) ours $(mb "$ours") peer $(mb "$peerv") MiB/s"
echo "relay-download-vs-no-relay: ratio $(ratio "$ours" "$none") (goal 0.5) ours $(mb "$ours") peer $(mb "$none") MiB/s"

cat >"$work/absolute.lua" <<LUA
wrk.path = "$url/small"
wrk.headers["Host"] = "127.0.0.1:$origin"
LUA
# Requests per second through the given proxy port.
rps() {
  wrk -t2 -c64 -d"${WRK_SECONDS}s" -s "$work/absolute.lua" "http://127.0.0.1:$1/" |
    awk '/Requests\/sec/ { print $2 }'
}
: >"$work/wrk-ours" ; : >"$work/wrk-peer"
for _ in 1 2; do
  rps "$relay" >>"$work/wrk-ours"
  rps "$peer" >>"$work/wrk-peer"
done
ours=$(median <"$work/wrk-ours"); peerv=$(median <"$work/wrk-peer")
echo "relay-wrk: ratio $(ratio "$ours" "$peerv") (goal 1.0) ours $ours peer $peerv req/s"
