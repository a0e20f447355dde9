# Sourced by the relay benchmarks: finds the programs, starts them on 127.0.0.1 and waits until
# they listen. Every process joins $pids (background.sh), so it ends with the script.
source "$(dirname "${BASH_SOURCE[0]}")/background.sh"
BUILD_DIR=${BUILD_DIR:-build-bench}
relay_bin=$(find "$BUILD_DIR" -name relay_demo -type f -perm -u+x | head -1)
support=$(dirname "$(find "$BUILD_DIR" -name fixture_origin -type f -perm -u+x | head -1)")
tinyproxy=$(command -v tinyproxy || echo /usr/sbin/tinyproxy)

# Starts a program that prints "... listening on 127.0.0.1:PORT"; its port goes to $name.
start() {
  local name=$1; shift
  "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
  printf -v "${name}_pid" '%s' "$!"
  for _ in $(seq 100); do
    # -s: the background program may not have opened its output file yet.
    if grep -qs 'listening on' "$work/$name.out"; then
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

# Starts tinyproxy in our relay's place, forwarding to the upstream proxy on port $1 and
# serving up to $2 clients at once; its port goes to $peer and its process id to $peer_pid.
start_tinyproxy() {
  peer=$(free_port)
  cat >"$work/tinyproxy.conf" <<CONF
Port $peer
Listen 127.0.0.1
Allow 127.0.0.1
LogFile "$work/tinyproxy.log"
LogLevel Critical
MaxClients $2
Timeout 60
DisableViaHeader Yes
Upstream http 127.0.0.1:$1
CONF
  "$tinyproxy" -d -c "$work/tinyproxy.conf" >/dev/null 2>&1 &
  pids+=($!)
  peer_pid=$!
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$peer") 2>/dev/null && return
    sleep 0.05
  done
  echo "relay bench: tinyproxy did not start" >&2; exit 1
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# Requests per second of wrk asking for the origin's small reply through the proxy on port $1,
# with $2 keep-alive connections for $3 seconds. The origin's port is in $origin; wrk's whole
# report is kept in $work/wrk-$1.out.
rps() {
  cat >"$work/absolute.lua" <<LUA
wrk.path = "http://127.0.0.1:$origin/small"
wrk.headers["Host"] = "127.0.0.1:$origin"
LUA
  wrk -t2 -c"$2" -d"$3s" -s "$work/absolute.lua" "http://127.0.0.1:$1/" | tee "$work/wrk-$1.out" |
    awk '/Requests\/sec/ { print $2 }'
}
