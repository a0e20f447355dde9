#!/usr/bin/env bash
# tvn-service against nginx serving the same reply bytes as a static file: list requests
# with the default filter over a 100,000-proxy file, wrk with 32 keep-alive connections,
# alternating rounds, medians. Prints one result line.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
COUNT=${SERVICE_BENCH_PROXIES:-100000}
ROUNDS=${SERVICE_BENCH_ROUNDS:-3}
SECONDS_EACH=${SERVICE_BENCH_SECONDS:-3}
service=$(find "$BUILD_DIR" -name tvn-service -type f -perm -u+x | head -1)
nginx=$(command -v nginx || echo /usr/sbin/nginx)
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/background.sh"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_port() {
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return
    sleep 0.05
  done
  echo "service bench: nothing listens on $1" >&2; exit 1
}

# Proxies spread over countries, ports, types and qualities, so the filter has work to do.
awk -v n="$COUNT" 'BEGIN {
  split("US DE FR NL GB JP BR IN", cc, " "); split("80 3128 8080 8118 1080", port, " ");
  split("e a t ae", type, " ");
  for (i = 0; i < n; i++)
    printf "10.%d.%d.%d:%s|%s|Country %s|%d|%s|%s|%s|%d|%.1f|%d\n", int(i / 65536) % 256,
      int(i / 256) % 256, i % 256, port[i % 5 + 1], cc[i % 8 + 1], cc[i % 8 + 1], i % 11,
      type[i % 4 + 1], (i % 2 ? "y" : "n"), (i % 3 ? "y" : "n"), i % 200, (i % 30) / 2.0, 50 + i % 51
}' >"$work/proxies.txt"

# The default filter as the program sends it.
boundary=------------------------tollvanebench
{
  for f in lang=english cc= ssl=any speed=10 port= ping=15 type=23 post=any uptime=70 \
    uptimeinhours=0 interval=15; do
    printf -- '--%s\r\nContent-Disposition: form-data; name="%s"\r\n\r\n%s\r\n' \
      "$boundary" "${f%%=*}" "${f#*=}"
  done
  printf -- '--%s--\r\n' "$boundary"
} >"$work/body"

ours=$(free_port)
"$service" --proxies "$work/proxies.txt" --listen "127.0.0.1:$ours" --quiet >/dev/null &
pids+=($!)
wait_port "$ours"

# nginx answers the same bytes from a file; a POST to a static file needs the 405 detour.
mkdir -p "$work/www/engine" "$work/tmp"
curl -s --fail -o "$work/www/engine/index2.php" -H "Content-Type: multipart/form-data; boundary=$boundary" \
  --data-binary "@$work/body" "http://127.0.0.1:$ours/engine/index2.php?proxylist="
chmod -R a+rX "$work"
peer=$(free_port)
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes auto;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log crit;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  keepalive_requests 1000000;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$peer;
    root $work/www;
    location / { error_page 405 =200 \$uri; }
  }
}
CONF
"$nginx" -p "$work" -c "$work/nginx.conf" >/dev/null 2>&1 &
pids+=($!)
wait_port "$peer"
cmp -s "$work/www/engine/index2.php" <(curl -s -H "Content-Type: multipart/form-data; boundary=$boundary" \
  --data-binary "@$work/body" "http://127.0.0.1:$peer/engine/index2.php?proxylist=") ||
  { echo "service bench: nginx does not answer the same bytes" >&2; exit 1; }

cat >"$work/post.lua" <<LUA
local f = io.open("$work/body", "rb")
wrk.method = "POST"
wrk.body = f:read("*a")
f:close()
wrk.headers["Content-Type"] = "multipart/form-data; boundary=$boundary"
LUA
rps() {
  wrk -t2 -c32 -d"${SECONDS_EACH}s" -s "$work/post.lua" "http://127.0.0.1:$1/engine/index2.php?proxylist=" |
    awk '/Requests\/sec/ { print $2 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: >"$work/ours" ; : >"$work/peer"
for _ in $(seq "$ROUNDS"); do
  rps "$ours" >>"$work/ours"
  rps "$peer" >>"$work/peer"
done
o=$(median <"$work/ours"); p=$(median <"$work/peer")
ratio=$(awk -v a="$o" -v b="$p" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "service: ratio $ratio (goal 0.5) ours $o peer $p req/s"
