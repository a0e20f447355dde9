#!/usr/bin/env bash
# A checker job over 1,000 fixture proxies on 127.0.0.1 with 100 workers (alive test only)
# against `xargs -P 100 curl -x` making the same requests, alternating, median of rounds.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
PROXIES=${CHECKER_BENCH_PROXIES:-1000}
WORKERS=${CHECKER_BENCH_WORKERS:-100}
ROUNDS=${CHECKER_BENCH_ROUNDS:-3}
cmake --build "$BUILD_DIR" --target checker_bench fixture_checker -j "${JOBS:-2}" >/dev/null
bench=$(find "$BUILD_DIR" -name checker_bench -type f -perm -u+x | head -1)
fixtures=$(find "$BUILD_DIR" -name fixture_checker -type f -perm -u+x | head -1)
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$fixtures" --proxies "$PROXIES" >"$work/fixtures.out" 2>&1 &
pid=$!
for _ in $(seq 600); do
  grep -q 'listening on' "$work/fixtures.out" && break
  sleep 0.05
done
grep -q 'listening on' "$work/fixtures.out" || { echo "checker bench: fixtures did not start" >&2; exit 1; }
origin=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/fixtures.out")
type_url=$(sed -n 's/^type //p' "$work/fixtures.out")
sed -n 's/^proxy //p' "$work/fixtures.out" >"$work/proxies"
sed 's|^|-x http://|' "$work/proxies" >"$work/curl-args"
url="http://127.0.0.1:$origin/alive"

ours_round() {
  "$bench" "$work/proxies" "$url" "$type_url" "$WORKERS" | tee -a "$work/ours-lines" |
    awk '{ print $2 }'
}
peer_round() {
  local start end
  start=$(date +%s.%N)
  xargs -P "$WORKERS" -L 1 curl -s -o /dev/null -H 'Connection: close' "$url" <"$work/curl-args"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/ours"; : >"$work/peer"; : >"$work/ours-lines"
for _ in $(seq "$ROUNDS"); do
  ours_round >>"$work/ours"
  peer_round >>"$work/peer"
done
ours=$(median <"$work/ours"); peer=$(median <"$work/peer")
peak=$(awk '{ print $6 }' "$work/ours-lines" | sort -g | tail -1)
awk -v k="$peak" 'BEGIN { printf "checker-memory: peak resident %.1f MiB for the job\n", k / 1024 }'
ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')
echo "checker: ratio $ratio (goal 2.0) ours $ours peer $peer s"
