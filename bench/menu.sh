#!/usr/bin/env bash
# Skinned menu: showing a submenu of 10,000 proxies with flags and rating bars, offscreen,
# against a plain QMenu with the same actions and icons; also the work of one page scroll.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake --build "$BUILD_DIR" --target menu_bench -j "${JOBS:-2}" >/dev/null
"$BUILD_DIR/bench/menu/menu_bench"
