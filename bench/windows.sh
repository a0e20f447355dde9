#!/usr/bin/env bash
# Checker window: filling its table with 10,000 records and applying a country filter,
# offscreen, against a plain QTableWidget filled with the same rows and filtered by hiding.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake --build "$BUILD_DIR" --target windows_bench -j "${JOBS:-2}" >/dev/null
"$BUILD_DIR/bench/windows/windows_bench"
