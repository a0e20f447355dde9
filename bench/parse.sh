#!/usr/bin/env bash
# Parsing a generated list of 100,000 proxies (countries looked up, duplicates refused)
# against grep -oE extracting the same matches; also checks growth to 200,000 proxies.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake --build "$BUILD_DIR" --target parse_bench -j "${JOBS:-2}" >/dev/null
work="$BUILD_DIR/cache/parse"
mkdir -p "$work"
"$BUILD_DIR/bench/parse/parse_bench" "$work" "${ROUNDS:-7}"
