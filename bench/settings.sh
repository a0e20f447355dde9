#!/usr/bin/env bash
# Settings file: save + load of 10,000 records against zlib level 9 on the same bytes.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake --build "$BUILD_DIR" --target settings_bench -j "${JOBS:-2}" >/dev/null
"$BUILD_DIR/bench/settings/settings_bench"
